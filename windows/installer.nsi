; The Windows installer: makensis -DVERSION=X.Y.Z -DPROGRAMS=DIR -DDOCS=DIR -DOUTFILE=FILE
; PROGRAMS holds the four .exe files, DOCS README.txt and LICENSE.txt.
;
; Installs for the current user (no administrator rights) unless /AllUsers is given or chosen;
; /ADDTOPATH (or the component) puts the console tools on that user's or the system's PATH.
; Associations only add "Open with" entries: the program that opens a type by default stays.
; A 64-bit installer for 64-bit programs: it also runs where Wine has no 32-bit side.
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sectorscope"
!define SETTINGS_KEY "Software\Sectorscope"
!define USER_ENVIRONMENT "Environment"
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Sectorscope"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

Name "Sectorscope and Headwarden ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Sectorscope ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Sectorscope and Headwarden"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Sectorscope and Headwarden installer"
VIAddVersionKey "LegalCopyright" "Copyright (c) the Sectorscope developers; MIT licence"
VIAddVersionKey "CompanyName" "the Sectorscope developers"

!insertmacro MUI_PAGE_LICENSE "${DOCS}/LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
; The description under the list rather than beside it: the component names get the page's
; whole width instead of hiding behind the list's scroll bar.
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

; The Applications key names the program for "Open with", the ProgID gives its verb and icon;
; the type's own default value (its default program) is left alone.
!macro OpenWith EXE NAME PROGID DESCRIPTION
  WriteRegStr SHCTX "Software\Classes\Applications\${EXE}" "FriendlyAppName" "${NAME}"
  WriteRegStr SHCTX "Software\Classes\Applications\${EXE}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
!macroend
!macro OfferType EXE EXTENSION PROGID
  WriteRegStr SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\Applications\${EXE}\SupportedTypes" "${EXTENSION}" ""
!macroend

; Our value goes; the extension's key only when nothing else is left in it.
!macro RemoveType EXTENSION PROGID
  DeleteRegValue SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXTENSION}"
!macroend

Section "Programs" SectionPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}/sectorscope.exe"
  File "${PROGRAMS}/sectorscope-cli.exe"
  File "${PROGRAMS}/headwarden.exe"
  File "${PROGRAMS}/headwarden-cli.exe"
  File "${DOCS}/README.txt"
  File "${DOCS}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Sectorscope.lnk" "$INSTDIR\sectorscope.exe"
  CreateShortcut "$SMPROGRAMS\Headwarden.lnk" "$INSTDIR\headwarden.exe"

  ; SHCTX: HKCU for the current user, HKLM for all users (MultiUser sets the context).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Sectorscope and Headwarden"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "the Sectorscope developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sectorscope.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

  !insertmacro OpenWith "sectorscope.exe" "Sectorscope" "Sectorscope.DiskImage" "Floppy-disk image"
  !insertmacro OfferType "sectorscope.exe" ".fdi" "Sectorscope.DiskImage"
  !insertmacro OfferType "sectorscope.exe" ".td0" "Sectorscope.DiskImage"
  !insertmacro OfferType "sectorscope.exe" ".dsk" "Sectorscope.DiskImage"
  !insertmacro OpenWith "headwarden.exe" "Headwarden" "Headwarden.KorvetImage" "Korvet CP/M disk image"
  !insertmacro OfferType "headwarden.exe" ".kdi" "Headwarden.KorvetImage"
  ; Explorer reads the new entries at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section /o "Console tools on PATH" SectionPath
  Call PathKey
  Pop $2
  ReadRegStr $0 SHCTX "$2" "Path"
  ; Already there (an earlier install): nothing to add, and nothing to take away later.
  ClearErrors
  ${WordFind} ";$0;" ";$INSTDIR;" "E+1" $1
  ${If} ${Errors}
    ${If} $0 == ""
      StrCpy $0 "$INSTDIR"
    ${Else}
      StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
    WriteRegExpandStr SHCTX "$2" "Path" "$0"
    WriteRegDWORD SHCTX "${SETTINGS_KEY}" "AddedToPath" 1
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
SectionEnd

LangString DESC_Programs ${LANG_ENGLISH} "The two windows, the two console tools, their README and licence, Start-menu and Open-with entries."
LangString DESC_Programs ${LANG_RUSSIAN} "Два окна, две консольные программы, README и лицензия, ярлыки в меню Пуск и пункты «Открыть с помощью»."
LangString DESC_Path ${LANG_ENGLISH} "Lets cmd and PowerShell find sectorscope-cli.exe and headwarden-cli.exe by name."
LangString DESC_Path ${LANG_RUSSIAN} "Позволяет cmd и PowerShell находить sectorscope-cli.exe и headwarden-cli.exe по имени."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPrograms} $(DESC_Programs)
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} $(DESC_Path)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The environment key whose Path the install mode changes, on the stack.
!macro PathKeyFunction PREFIX
Function ${PREFIX}PathKey
  ${If} $MultiUser.InstallMode == "AllUsers"
    Push "${SYSTEM_ENVIRONMENT}"
  ${Else}
    Push "${USER_ENVIRONMENT}"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro PathKeyFunction ""
!insertmacro PathKeyFunction "un."

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; Started without /AllUsers or /CurrentUser (by hand): the install it belongs to decides.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${If} ${Errors}
    ClearErrors
    ${GetOptions} $0 "/CurrentUser" $1
    ${If} ${Errors}
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $1 == $INSTDIR
        Call un.MultiUser.InstallMode.AllUsers
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $0 SHCTX "${SETTINGS_KEY}" "AddedToPath"
  ${If} $0 == 1
    Call un.PathKey
    Pop $2
    ReadRegStr $0 SHCTX "$2" "Path"
    ${WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $0
    ; Take off the separators the replacement left at either end.
    StrCpy $0 $0 "" 1
    StrCpy $0 $0 -1
    ${If} $0 == ""
      DeleteRegValue SHCTX "$2" "Path"
    ${Else}
      WriteRegExpandStr SHCTX "$2" "Path" "$0"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
  DeleteRegKey SHCTX "${SETTINGS_KEY}"

  !insertmacro RemoveType ".fdi" "Sectorscope.DiskImage"
  !insertmacro RemoveType ".td0" "Sectorscope.DiskImage"
  !insertmacro RemoveType ".dsk" "Sectorscope.DiskImage"
  !insertmacro RemoveType ".kdi" "Headwarden.KorvetImage"
  DeleteRegKey SHCTX "Software\Classes\Sectorscope.DiskImage"
  DeleteRegKey SHCTX "Software\Classes\Headwarden.KorvetImage"
  DeleteRegKey SHCTX "Software\Classes\Applications\sectorscope.exe"
  DeleteRegKey SHCTX "Software\Classes\Applications\headwarden.exe"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$SMPROGRAMS\Sectorscope.lnk"
  Delete "$SMPROGRAMS\Headwarden.lnk"
  Delete "$INSTDIR\sectorscope.exe"
  Delete "$INSTDIR\sectorscope-cli.exe"
  Delete "$INSTDIR\headwarden.exe"
  Delete "$INSTDIR\headwarden-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

