; SPDX-License-Identifier: GPL-3.0-or-later
; The installer of the program for Windows, for every user of the computer, with an entry in the
; Start menu and an uninstaller registered with Windows. A school's deployment tools run both
; silently: setup.exe /S and uninstall.exe /S.
; makensis gets VERSION (the package version), FILE_VERSION (its four numbers), PRODUCT, VENDOR,
; PROGRAM (the .exe), ICON, OUTFILE, LICENCES_DIR (the folder of licences installed beside the
; program) and LICENCE (the program's own, shown before installing).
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
VIAddVersionKey /LANG=1049 "FileDescription" "${PRODUCT}: установка"
VIAddVersionKey /LANG=1049 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "${VENDOR}; GNU GPL 3"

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
LicenseText "Перед установкой программы «${PRODUCT}» прочтите лицензионное соглашение. Если вы \
принимаете его условия, нажмите кнопку «Принимаю»."
DirText "Программа «${PRODUCT}» будет установлена в эту папку. Чтобы установить её в другую, \
нажмите кнопку «Обзор» и выберите папку. $_CLICK" "" "" \
"Выберите папку для установки программы «${PRODUCT}»:"
UninstallText "Программа «${PRODUCT}» будет удалена с этого компьютера. $_CLICK"
LangString ^ClickInstall ${LANG_RUSSIAN} "Нажмите кнопку «Установить», чтобы установить программу."
LangString ^ClickUninstall ${LANG_RUSSIAN} "Нажмите кнопку «Удалить», чтобы удалить программу."

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=mechanics-test.exe" "${PROGRAM}"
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
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\mechanics-test.exe"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
