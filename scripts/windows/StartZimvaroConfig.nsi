; The target of the installed program's shortcuts: starts ZimvaroConfig.exe (beside it) in the user's own
; folder %APPDATA%\Zimvaro, made here when missing. The program reads and writes ZimvaroConfig.conf in the
; folder it is started in, Program Files is not writable for a shop's user, and a shortcut whose working
; folder does not exist does not start at all; so every user of the machine gets the folder the first time
; they start the program, not only the one who installed it. Arguments are passed on; shows nothing itself
; unless the folder cannot be made or the program cannot be started.
;
; Built by scripts/windows.sh (installer step):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.4 -DICON=app.ico -DOUTFILE=StartZimvaroConfig.exe StartZimvaroConfig.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SilentInstall silent
RequestExecutionLevel user
ManifestDPIAware true

!include FileFunc.nsh
!include LogicLib.nsh

Name "Zimvaro - Конфигуратор"
OutFile "${OUTFILE}"
Icon "${ICON}"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"

!pragma warning disable 9100 ; the version information has no copyright line: the product states none
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "ZimvaroConfig"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "Zimvaro"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Zimvaro - Конфигуратор: запуск в папке настроек пользователя"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "OriginalFilename" "StartZimvaroConfig.exe"

Section
    SetShellVarContext current
    StrCpy $1 "$APPDATA\Zimvaro"
    ClearErrors
    CreateDirectory $1
    ${IfNot} ${FileExists} "$1\*.*"
        MessageBox MB_ICONSTOP "Не удалось создать папку настроек$\r$\n$1" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    SetOutPath $1 ; Exec starts the program in $OUTDIR
    ${GetParameters} $0
    ClearErrors
    Exec '"$EXEDIR\ZimvaroConfig.exe" $0'
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "Не удалось запустить программу$\r$\n$EXEDIR\ZimvaroConfig.exe" /SD IDOK
        SetErrorLevel 2
    ${EndIf}
SectionEnd
