; SPDX-License-Identifier: GPL-3.0-or-later
; The installer of the program for Windows, for every user of the computer, with an entry in the
; Start menu and an uninstaller registered with Windows. A school's deployment tools run both
; silently: setup.exe /S and uninstall.exe /S.
; makensis gets VERSION (the package version), FILE_VERSION (its four numbers), PRODUCT, VENDOR,
; PROGRAM (the .exe), ICON, OUTFILE, LICENCES_DIR (the folder of licences installed beside the
; program), LICENCE (the program's own, shown before installing) and UPGRADE_CODE (the Windows
; Installer package's, by which it is found installed).
; Whatever it cannot do, it says so by its exit code, which is all a silent run reports: 0 only
; when the new program is in place (the program's own, a test open in it, is moved aside and
; goes at the next restart), 2 when it is refused or fails.
; A 64-bit installer, as the program is: it writes to the 64-bit Program Files and registry.
Target amd64-unicode
ManifestDPIAware true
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
InstallDir "$PROGRAMFILES64\mechanics-test"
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
!searchparse "${FILE_VERSION}" "" MAJOR "." MINOR "." PATCH "." BUILD
; The file version as GetDllVersion gives it: the first two numbers, and the last two.
!define /math HIGH_A ${MAJOR} << 16
!define /math VERSION_HIGH ${HIGH_A} | ${MINOR}
!define /math LOW_A ${PATCH} << 16
!define /math VERSION_LOW ${LOW_A} | ${BUILD}

LicenseData "${LICENCE}"
Page license
Page directory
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

; Refused: the reason, in a window unless silent, and exit code 2.
!macro REFUSE text
  MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

Function .onInit
  SetShellVarContext all
  SetRegView 64
  ; One program, one entry: not beside the Windows Installer package of it.
  System::Call 'msi::MsiEnumRelatedProductsW(w "{${UPGRADE_CODE}}", i 0, i 0, w .r1) i .r0'
  ${If} "$0" S== "0"
    !insertmacro REFUSE "Программа «${PRODUCT}» уже установлена из пакета Windows Installer \
(MSI). Чтобы установить её этой программой установки, сначала удалите установленную."
  ${EndIf}
  ; No older version over a newer one: the installed program's file version says which it is.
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
      !insertmacro REFUSE "Уже установлена более новая версия программы «${PRODUCT}». Чтобы \
установить эту, сначала удалите установленную."
    ${EndIf}
    StrCpy $INSTDIR $1
  ${EndIf}
  ; The space the files need, in megabytes with one decimal after a comma.
  SectionGetSize 0 $0
  IntOp $1 $0 / 1024
  IntOp $2 $0 % 1024
  IntOp $2 $2 * 10
  IntOp $2 $2 / 1024
  StrCpy $R9 "$1,$2"
FunctionEnd

; The installer's failures reported as the exit code: the page shows the reason, a silent run
; ends with 2.
Function .onInstFailed
  SetErrorLevel 2
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

; The program written beside the installed one, then put in its place. The installed one may be
; running a student's test: it cannot be overwritten then, but it can be moved aside, to go at the
; next restart. Where neither can be done the installation fails, and says so.
!macro FAIL_UNLESS_DONE text
  ${If} ${Errors}
    DetailPrint "${text}"
    Abort "${text}"
  ${EndIf}
!macroend

Section
  SetOutPath "$INSTDIR"
  ClearErrors
  Delete "$INSTDIR\mechanics-test.exe.new"
  File "/oname=mechanics-test.exe.new" "${PROGRAM}"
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
  SetOutPath "$INSTDIR\licences"
  File /r "${LICENCES_DIR}\*"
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
  ; self: cmd deletes it and the folder after it, and ends with 0 only if all is gone.
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$SYSDIR\cmd.exe" /d /c ""$INSTDIR\uninstall.exe" \
/S _?=$INSTDIR&& del "$INSTDIR\uninstall.exe" && rmdir "$INSTDIR""'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; A program running now goes at the next restart, as do those an upgrade moved aside.
  Delete /REBOOTOK "$INSTDIR\mechanics-test.exe"
  Delete /REBOOTOK "$INSTDIR\ns*.tmp"
  Delete "$INSTDIR\mechanics-test.exe.new"
  RMDir /r "$INSTDIR\licences"
  ; Run in place (_?=) it cannot delete its running self: the quiet command does, and the folder,
  ; after it.
  ${If} $EXEPATH != "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${KEY}"
SectionEnd
