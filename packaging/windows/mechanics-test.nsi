; SPDX-License-Identifier: GPL-3.0-or-later
; The installer of the program for Windows, for every user of the computer, with an entry in the
; Start menu and an uninstaller registered with Windows. A school's deployment tools run both
; silently: setup.exe /S and uninstall.exe /S.
; makensis gets VERSION (the package version), FILE_VERSION (its four numbers), PRODUCT, VENDOR,
; PROGRAM_X64 and PROGRAM_X86 (the two programs), ICON, OUTFILE, LICENCES_X64_DIR and
; LICENCES_X86_DIR (the folder of licences installed beside each program), LICENCE (the
; program's own, shown before installing) and UPGRADE_CODE (the Windows Installer package's, by
; which it is found installed).
; It carries both programs and puts on each computer the one it runs: the x64 program (Qt 6) on
; 64-bit x64 Windows 10 1809 and later, into the 64-bit Program Files; the 32-bit one (Qt 5.15)
; on every other Windows from 7 SP1 on, into the 32-bit Program Files (Program Files (x86) on a
; 64-bit Windows). Below Windows 7 SP1 it refuses. Either way the entry in the list of programs
; is the one key of the native (on a 64-bit Windows the 64-bit) registry, where the MSI looks.
; Whatever it cannot do, it says so by its exit code, which is all a silent run reports: 0 only
; when the new program is in place (the program's own, a test open in it, is moved aside and
; goes at the next restart), 1 when the administrator cancels, 2 when it is refused or fails.
; The reason of a refusal is shown in a window, and is also written as a line to standard error
; where a script has redirected it.
; SIGN, when given, is the command that signs a file in place (tools/windows/sign): makensis runs
; it on the uninstaller before packing it and on the installer once written, and fails where it
; fails.
; A 32-bit installer, so that every Windows starts it and hears why it is refused where it is.
Target x86-unicode
ManifestDPIAware true
; Every Windows listed as supported, so that Windows 8.1 and later give their own version and
; build (a program without the listing is told 6.2, build 9200).
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\mechanics-test"

; The name is a title, «Тест по механике», which Russian does not decline: the phrases put it
; after "программа" in the case the phrase needs, and the second name, $(^NameDA), is that
; genitive for the phrases of NSIS's Russian that go "Перед установкой $(^NameDA)…".
Name "${PRODUCT}" "программы «${PRODUCT}»"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif
; The folder of the program chosen (.onInit), unless /D= names one.
InstallDir "$PROGRAMFILES32\mechanics-test"
; The name alone: the line beside the buttons holds no more, and the version is in the file's
; name and in Windows' list of programs.
BrandingText "${PRODUCT}"
VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
; The installer and the uninstaller it writes carry one version resource: the description names
; both.
VIAddVersionKey /LANG=1049 "FileDescription" "${PRODUCT}: установка и удаление"
VIAddVersionKey /LANG=1049 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "${VENDOR}; GNU GPL 3"

!include LogicLib.nsh
!include WinVer.nsh
!include x64.nsh
!searchparse "${FILE_VERSION}" "" MAJOR "." MINOR "." PATCH "." BUILD
; The file version as GetDllVersion gives it: the first two numbers, and the last two.
!define /math HIGH_A ${MAJOR} << 16
!define /math VERSION_HIGH ${HIGH_A} | ${MINOR}
!define /math LOW_A ${PATCH} << 16
!define /math VERSION_LOW ${LOW_A} | ${BUILD}

LicenseData "${LICENCE}"
Page license
Page directory SkipTheFolderOnUpgrade
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"

; The pages' texts where NSIS's Russian sets the bare name into the sentence, and its straight
; quotes around the buttons' names as «».
Caption "Установка программы «${PRODUCT}»"
UninstallCaption "Удаление программы «${PRODUCT}»"
; The licence is the GNU GPL in its English original, the only one that is the licence: the page
; says so in Russian.
LicenseText "Перед установкой программы «${PRODUCT}» прочтите лицензию: GNU GPL версии 3, \
официальный текст на английском. Если вы принимаете её условия, нажмите кнопку «Принимаю»."
; NSIS's own line of the space needed writes its number with a point: the space is said in the
; page's text instead, with a comma, as Russian writes it ($R9, from .onInit).
SpaceTexts none
DirText "Программа «${PRODUCT}» будет установлена в эту папку. Чтобы установить её в другую, \
нажмите кнопку «Обзор…» и выберите папку. Требуется на диске: $R9 МБ. $_CLICK" "" "Обзор…" \
"Выберите папку для установки программы «${PRODUCT}»:"
UninstallText "Программа «${PRODUCT}» будет удалена с этого компьютера. $_CLICK"
LangString ^ClickInstall ${LANG_RUSSIAN} "Нажмите кнопку «Установить», чтобы установить программу."
LangString ^ClickUninstall ${LANG_RUSSIAN} "Нажмите кнопку «Удалить», чтобы удалить программу."

; Refused: the reason, in a window unless silent and on standard error where it leads somewhere,
; and exit code 2.
!macro REFUSE text
  StrCpy $R0 "${text}"
  Call WriteToStandardError
  MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

; $R0 as one line of UTF-8 on standard error. A program with windows has one only where whoever
; started it gave it one (a redirection in a script, a deployment tool's log); elsewhere the
; write fails, and nothing is lost that the window does not show.
Function WriteToStandardError
  System::Call 'kernel32::GetStdHandle(i -12) p .r8'
  ${If} $8 P<> 0
  ${AndIf} $8 P<> -1
    StrCpy $R0 "setup.exe: $R0$\r$\n"
    ; The bytes of the text in UTF-8 (code page 65001), without the closing zero.
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p 0, i 0, p 0, p 0) i .r9'
    ${If} $9 > 1
      System::Alloc $9
      Pop $7
      System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p r7, i r9, p 0, p 0)'
      IntOp $9 $9 - 1
      System::Call 'kernel32::WriteFile(p r8, p r7, i r9, *i 0, p 0)'
      System::Free $7
    ${EndIf}
  ${EndIf}
FunctionEnd

; Whether /D= is on the command line ($R1 1 or 0). NSIS takes the folder from it into $INSTDIR
; before .onInit, and cuts it from $CMDLINE: the process's own command line still has it.
Function FolderGiven
  System::Call 'kernel32::GetCommandLineW() w .R2'
  StrCpy $R1 0
  StrLen $R3 $R2
  StrCpy $R4 0
  ${DoWhile} $R4 < $R3
    StrCpy $R5 $R2 4 $R4
    ${If} $R5 S== " /D="
      StrCpy $R1 1
      ${Break}
    ${EndIf}
    IntOp $R4 $R4 + 1
  ${Loop}
FunctionEnd

; An upgrade goes into the folder where the program is: its page is not shown.
Var UPGRADE
Function SkipTheFolderOnUpgrade
  ${If} $UPGRADE == 1
    Abort
  ${EndIf}
FunctionEnd

; The default folder of the program chosen for this computer, and the other program's: on a
; 32-bit Windows the two are one.
Var FOLDER
Var OTHER_FOLDER
; The folder of the other program that an upgrade across leaves, removed once this one is in.
Var LEFT_FOLDER

; The installer's failures reported as the exit code: the page shows the reason, a silent run
; ends with 2.
Function .onInstFailed
  SetErrorLevel 2
FunctionEnd

; The uninstaller removes the program from the folder it is in, either program, and the entry
; from the native view, where the installer wrote it.
Function un.onInit
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

; Where something cannot be done the installation fails, and says so.
!macro FAIL_UNLESS_DONE text
  ${If} ${Errors}
    DetailPrint "${text}"
    Abort "${text}"
  ${EndIf}
!macroend

; The program written beside the installed one, then put in its place. The installed one may be
; running a student's test: it cannot be overwritten then, but it can be moved aside, to go at the
; next restart. The licences are replaced whole: the other program's (its Qt's) are not left
; beside this one.
!macro INSTALL_PROGRAM program licences
  SetOutPath "$INSTDIR"
  ClearErrors
  Delete "$INSTDIR\mechanics-test.exe.new"
  File "/oname=mechanics-test.exe.new" "${program}"
  !insertmacro FAIL_UNLESS_DONE "Не удалось записать файл $INSTDIR\mechanics-test.exe.new."
  ${If} ${FileExists} "$INSTDIR\mechanics-test.exe"
    GetTempFileName $0 "$INSTDIR"
    Delete $0
    Rename "$INSTDIR\mechanics-test.exe" $0
    ${If} ${Errors}
      ; Nothing of the new version is left beside the old one.
      Delete "$INSTDIR\mechanics-test.exe.new"
      SetErrors
    ${EndIf}
    !insertmacro FAIL_UNLESS_DONE "Не удалось заменить программу $INSTDIR\mechanics-test.exe: \
закройте её и запустите установку снова."
    Delete /REBOOTOK $0
    ClearErrors
  ${EndIf}
  Rename "$INSTDIR\mechanics-test.exe.new" "$INSTDIR\mechanics-test.exe"
  !insertmacro FAIL_UNLESS_DONE "Не удалось записать программу $INSTDIR\mechanics-test.exe."
  ; Every file of the licences folder, as it is.
  RMDir /r "$INSTDIR\licences"
  SetOutPath "$INSTDIR\licences"
  File /r "${licences}\*"
!macroend

; The program's files in a folder, but the uninstaller: a program running now goes at the next
; restart, as do those an upgrade moved aside.
!macro REMOVE_PROGRAM folder
  Delete /REBOOTOK "${folder}\mechanics-test.exe"
  Delete /REBOOTOK "${folder}\ns*.tmp"
  Delete "${folder}\mechanics-test.exe.new"
  RMDir /r "${folder}\licences"
!macroend

; One of the two sections, as .onInit chose.
Section "-x64" SECTION_X64
  !insertmacro INSTALL_PROGRAM "${PROGRAM_X64}" "${LICENCES_X64_DIR}"
SectionEnd

Section "-x86" SECTION_X86
  !insertmacro INSTALL_PROGRAM "${PROGRAM_X86}" "${LICENCES_X86_DIR}"
SectionEnd

Section "-" SECTION_COMMON
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\mechanics-test.exe"

  WriteRegStr HKLM "${KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\mechanics-test.exe"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; The quiet removal returns once the folder is gone, for the scripts that remove and install
  ; again. Started as it is, the uninstaller starts a copy of itself elsewhere and returns at
  ; once; with _?= it runs where it is and returns when done, but cannot delete its running
  ; self: cmd deletes it and the folder after it, and ends with 0 only if all is gone. Where
  ; the folder is left (a program open in it, to go at the next restart), it ends with 145,
  ; "the folder is not empty": rmdir itself sets no exit code when it fails.
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$SYSDIR\cmd.exe" /d /c ""$INSTDIR\uninstall.exe" \
/S _?=$INSTDIR&& (del "$INSTDIR\uninstall.exe" & rmdir "$INSTDIR" & if exist "$INSTDIR\" exit 145)"'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
  ; Upgraded across: the other program's folder goes, the program in it at the next restart if
  ; it runs now (the folder with it). What cannot go is said, and the new program stays.
  ${If} $LEFT_FOLDER != ""
    ClearErrors
    !insertmacro REMOVE_PROGRAM "$LEFT_FOLDER"
    Delete "$LEFT_FOLDER\uninstall.exe"
    RMDir /REBOOTOK "$LEFT_FOLDER"
    ${If} ${Errors}
      DetailPrint "Не удалось удалить папку $LEFT_FOLDER прежней программы."
    ${EndIf}
  ${EndIf}
SectionEnd

; Neither program runs below Windows 7 SP1: refused there, saying which Windows this is.
Function RefuseBelowWindows7SP1
  ${If} ${AtLeastWin7}
    ${If} ${AtLeastWin8}
    ${OrIf} ${AtLeastServicePack} 1
      Return
    ${EndIf}
  ${EndIf}
  ${WinVerGetMajor} $0
  ${WinVerGetMinor} $1
  ${WinVerGetBuild} $2
  ${WinVerGetServicePackLevel} $3
  StrCpy $4 ""
  ${If} $3 > 0
    StrCpy $4 ", пакет обновления $3"
  ${EndIf}
  !insertmacro REFUSE "Программа «${PRODUCT}» работает в Windows 7 с пакетом обновления 1 \
(SP1) и в более новых Windows; на этом компьютере Windows более старая: версия $0.$1, сборка \
$2$4. Установите на него Windows 7 SP1 или более новую Windows."
FunctionEnd

; The program for this computer: the x64 one where Windows is x64 and at least Windows 10 1809
; (build 17763), the oldest Windows that its Qt 6 runs on; the 32-bit one elsewhere (an ARM
; Windows runs it too). The other program's section is left out; $R8 is the chosen one's size.
Function ChooseTheProgram
  ${If} ${IsNativeAMD64}
  ${AndIf} ${AtLeastBuild} 17763
    SectionSetFlags ${SECTION_X86} 0
    SectionGetSize ${SECTION_X64} $R8
    StrCpy $FOLDER "$PROGRAMFILES64\mechanics-test"
    StrCpy $OTHER_FOLDER "$PROGRAMFILES32\mechanics-test"
  ${Else}
    SectionSetFlags ${SECTION_X64} 0
    SectionGetSize ${SECTION_X86} $R8
    StrCpy $FOLDER "$PROGRAMFILES32\mechanics-test"
    StrCpy $OTHER_FOLDER "$PROGRAMFILES64\mechanics-test"
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext all
  Call RefuseBelowWindows7SP1
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  Call ChooseTheProgram
  ; One program, one entry: not beside the Windows Installer package of it.
  System::Call 'msi::MsiEnumRelatedProductsW(w "{${UPGRADE_CODE}}", i 0, i 0, w .r1) i .r0'
  ${If} "$0" S== "0"
    !insertmacro REFUSE "Программа «${PRODUCT}» уже установлена из пакета Windows Installer \
(MSI). Чтобы установить её этой программой установки, сначала удалите установленную."
  ${EndIf}
  Call FolderGiven
  ; No older version over a newer one: the installed program's file version says which it is,
  ; whichever of the two programs it is.
  ReadRegStr $1 HKLM "${KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\mechanics-test.exe"
    GetDllVersion "$1\mechanics-test.exe" $2 $3
    StrCpy $4 0
    ${If} $2 U> ${VERSION_HIGH}
      StrCpy $4 1
    ${ElseIf} $2 = ${VERSION_HIGH}
    ${AndIf} $3 U> ${VERSION_LOW}
      StrCpy $4 1
    ${EndIf}
    ${If} $4 = 1
      ; The installed version as its entry in the list of programs names it, else as the file's.
      ReadRegStr $5 HKLM "${KEY}" "DisplayVersion"
      ${If} $5 == ""
        IntOp $6 $2 >> 16
        IntOp $7 $2 & 0xFFFF
        IntOp $8 $3 >> 16
        IntOp $9 $3 & 0xFFFF
        StrCpy $5 "$6.$7.$8.$9"
      ${EndIf}
      !insertmacro REFUSE "Уже установлена более новая версия программы «${PRODUCT}»: $5. Эта \
программа установки ставит версию ${VERSION}. Чтобы установить её, сначала удалите установленную."
    ${EndIf}
    ; Another folder asked for with /D=: the program is not moved, nor installed a second time.
    ${If} $R1 = 1
    ${AndIf} $INSTDIR != $1
      !insertmacro REFUSE "Программа «${PRODUCT}» уже установлена в папку $1, а установка в \
другую (/D=$INSTDIR) не переносит её. Чтобы установить программу в другую папку, сначала удалите \
установленную; чтобы обновить её на месте, запустите установку без /D=."
    ${EndIf}
    ; The upgrade goes where the program is. But where that is the other program's default
    ; folder (a computer moved from Windows 7 to 10 has the 32-bit program in Program Files
    ; (x86), and is now given the x64 one), this one goes into its own default folder, and the
    ; old one is removed after: Program Files holds the 64-bit programs and Program Files (x86)
    ; the 32-bit ones. A folder the administrator chose (/D=) is kept, whichever program goes
    ; into it, as the scripts and the shortcuts of the school may name it; /D= naming the
    ; installed folder is an upgrade as without /D=.
    ${If} $1 == $OTHER_FOLDER
    ${AndIf} $OTHER_FOLDER != $FOLDER
      StrCpy $LEFT_FOLDER $1
      StrCpy $INSTDIR $FOLDER
    ${Else}
      StrCpy $INSTDIR $1
    ${EndIf}
    StrCpy $UPGRADE 1
  ${ElseIf} $R1 = 0
    StrCpy $INSTDIR $FOLDER
  ${EndIf}
  ; The space the files need, in megabytes with one decimal after a comma: the program chosen,
  ; its licences and the rest.
  SectionGetSize ${SECTION_COMMON} $0
  IntOp $0 $0 + $R8
  IntOp $1 $0 / 1024
  IntOp $2 $0 % 1024
  IntOp $2 $2 * 10
  IntOp $2 $2 / 1024
  StrCpy $R9 "$1,$2"
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro REMOVE_PROGRAM "$INSTDIR"
  ; Run in place (_?=) it cannot delete its running self: the quiet command does, and the folder,
  ; after it. A program left for the restart takes the folder with it then.
  ${If} $EXEPATH != "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$INSTDIR"
  ${ElseIf} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${KEY}"
SectionEnd
