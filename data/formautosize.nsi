; The Windows installer: the program for the user who runs it, under the
; user's own programs folder, with a Start-menu entry and an uninstaller.
; A user installs it without administrator rights, as the program keeps
; everything it writes in the user's own registry hive.
;   makensis -DARCH=x86_64|i686 -DEXE=path -DVERSION=x.y.z -DOUTFILE=path -DICON=path formautosize.nsi
Unicode true
!if "${ARCH}" == "x86_64"
    Target amd64-unicode
!else if "${ARCH}" == "i686"
    Target x86-unicode
!else
    !error "ARCH is x86_64 or i686"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FormAutoSize"

Name "FormAutoSize"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\FormAutoSize"
SetCompressor /SOLID lzma
ManifestDPIAware true
Icon "${ICON}"
UninstallIcon "${ICON}"

; What the file's properties show.
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "FormAutoSize"
VIAddVersionKey /LANG=0 "CompanyName" "FormAutoSize developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) FormAutoSize developers"
VIAddVersionKey /LANG=0 "FileDescription" "FormAutoSize installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

; A running copy holds its executable open: it can be neither replaced nor
; removed, and removing the rest around it (its shortcut, its uninstall
; entry, its records) would leave it stranded. The user is asked to close
; it; a silent run changes nothing and ends with exit code 2, and one the
; user cancels with exit code 1.
!macro NOT_WHILE_RUNNING un
Function ${un}NotWhileRunning
    check:
    IfFileExists "$INSTDIR\formautosize.exe" 0 free
    ClearErrors
    FileOpen $0 "$INSTDIR\formautosize.exe" a
    IfErrors running
    FileClose $0
    Goto free
    running:
    IfSilent 0 ask
    SetErrorLevel 2
    Quit
    ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "FormAutoSize is running from $INSTDIR.$\r$\nClose it, then choose Retry." IDRETRY check
    SetErrorLevel 1
    Quit
    free:
FunctionEnd
!macroend
!insertmacro NOT_WHILE_RUNNING ""
!insertmacro NOT_WHILE_RUNNING "un."

Function un.onInit
    Call un.NotWhileRunning
FunctionEnd

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    ; The folder is known only now, once the user has chosen it.
    Call NotWhileRunning
    SetOutPath "$INSTDIR"
    File "/oname=formautosize.exe" "${EXE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\FormAutoSize.lnk" "$INSTDIR\formautosize.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "FormAutoSize"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "FormAutoSize developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\formautosize.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\FormAutoSize.lnk"
    Delete "$INSTDIR\formautosize.exe"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: whatever else the user put there stays.
    RMDir "$INSTDIR"
    ; The program writes its layout records afresh at every start, so they
    ; hold nothing the user made; they go with the program rather than stay
    ; behind in the registry. Only the uninstalling user's hive is reached.
    DeleteRegKey HKCU "FormAutoSize"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
