; The Windows installer, ZimvaroConfig-<version>-setup.exe: the program with its Qt and MinGW files into
; Program Files for every user of the machine, a Start-menu shortcut, a desktop shortcut if chosen, and an
; uninstaller in the system's list of programs. The shortcuts start StartZimvaroConfig.exe, which starts the
; program in the user's settings folder %APPDATA%\Zimvaro (made on its first start); the uninstaller keeps
; that folder unless asked to remove it.
;
; Silent, for shops that deploy by script:
;   ZimvaroConfig-1.0.4-setup.exe /S [/DESKTOPSHORTCUT] [/D=C:\folder]   (/D= last, without quotes)
;   "C:\Program Files\ZimvaroConfig\Uninstall.exe" /S [/REMOVESETTINGS]
; /REMOVESETTINGS removes the settings folder of the user who runs the uninstaller (other users' stay).
;
; Built by scripts/windows.sh (installer step) from the package step's folder:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.4 -DFILES=<dir> -DICON=app.ico -DOUTFILE=setup.exe ZimvaroConfig.nsi
; where <dir> holds StartZimvaroConfig.exe and the generated install-files.nsh (SetOutPath and File for each
; file of the package) and uninstall-files.nsh (Delete for each of them, RMDir for each folder, deepest
; first): the uninstaller removes what was installed and nothing else, even from a folder chosen by the user.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define NAME "Zimvaro - Конфигуратор"
!define PUBLISHER "Zimvaro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZimvaroConfig"
!define SHORTCUT "${NAME}.lnk"
!define COMMENT "Настройка касс и операторов кассового сервиса Zimvaro"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\ZimvaroConfig"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

!pragma warning disable 9100 ; the version information has no copyright line: the product states none
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "ZimvaroConfig"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"

Section "!${NAME}" SecProgram
    SectionIn RO
    SetShellVarContext all
    SetRegView 64
    !include "${FILES}/install-files.nsh"
    SetOutPath "$INSTDIR\bin"
    File "${FILES}/StartZimvaroConfig.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ; The shortcut's own working folder does not matter: the starter goes to the user's settings folder.
    CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\bin\StartZimvaroConfig.exe" "" \
        "$INSTDIR\bin\ZimvaroConfig.exe" 0 SW_SHOWNORMAL "" "${COMMENT}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\ZimvaroConfig.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Ярлык на рабочем столе" SecDesktop
    SetShellVarContext all
    CreateShortCut "$DESKTOP\${SHORTCUT}" "$INSTDIR\bin\StartZimvaroConfig.exe" "" \
        "$INSTDIR\bin\ZimvaroConfig.exe" 0 SW_SHOWNORMAL "" "${COMMENT}"
SectionEnd

Function .onInit
    SetRegView 64
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/DESKTOPSHORTCUT" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecDesktop} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

Section "un.${NAME}" UnSecProgram
    SectionIn RO
    SetShellVarContext all
    SetRegView 64
    Delete "$SMPROGRAMS\${SHORTCUT}"
    Delete "$DESKTOP\${SHORTCUT}"
    Delete "$INSTDIR\bin\StartZimvaroConfig.exe"
    !include "${FILES}/uninstall-files.nsh"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR" ; only when empty: what else is there stays
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Настройки пользователя" UnSecSettings
    SetShellVarContext current
    RMDir /r "$APPDATA\Zimvaro"
SectionEnd

Function un.onInit
    SetRegView 64
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${UnSecSettings} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Программа с её файлами Qt и ярлык в меню «Пуск»."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "Ярлык программы на рабочем столе всех пользователей."
!insertmacro MUI_FUNCTION_DESCRIPTION_END
!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${UnSecProgram} "Программа, её ярлыки и запись в списке программ."
    !insertmacro MUI_DESCRIPTION_TEXT ${UnSecSettings} "Папка %APPDATA%\Zimvaro с файлом настроек ZimvaroConfig.conf. Без отметки она остаётся."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
