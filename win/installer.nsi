; Tipsograph's installer: for the current user only (no administrator), into
; the user's own programs folder, with a Start menu entry and an uninstaller
; that removes all of it and leaves the user's values under
; HKCU\Software\Morvel\Tipsograph. Both close a running Tipsograph first,
; the way its close button does, so that it keeps its list; one that will
; not close stops them with nothing changed.
;   makensis -DVERSION=x.y.z -DSOURCE=folder-with-the-files -DOUTPUT=setup.exe
;            -DICON=tipsograph.ico -DMAKER=maker -DCOPYRIGHT=line installer.nsi

; A 64-bit installer for the 64-bit program.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include LogicLib.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tipsograph"
; The program's window, as the program's frame names it.
!define WINDOW_CLASS "Tipsograph WndCls"
!define WINDOW_TITLE "Tipsograph"
; How long a running copy has to save and end once asked.
!define CLOSE_WAIT_MS 10000
; WaitForSingleObject's access right on a process.
!define SYNCHRONIZE 0x00100000

Name "Tipsograph"
OutFile "${OUTPUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Tipsograph"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tipsograph"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Tipsograph installer"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Asks every running Tipsograph to close, one at a time, and waits for its
; process to end; aborts (exit code 2 when silent) if one is still running
; after CLOSE_WAIT_MS or the user would rather keep it open.
!macro CLOSE_RUNNING_COPIES un WHAT
Function ${un}CloseRunningCopies
  FindWindow $0 "${WINDOW_CLASS}" "${WINDOW_TITLE}"
  ${If} $0 = 0
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
    "Tipsograph is running. It will be closed first; its list of drinks is kept." \
    /SD IDOK IDOK close
  Abort "Tipsograph is still running: nothing was ${WHAT}."
close:
  ${DoUntil} $0 = 0
    DetailPrint "Closing Tipsograph"
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2'
    System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)'
    ; Not WAIT_OBJECT_0 (0): still running, or no handle to wait on.
    System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r3'
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $3 <> 0
      MessageBox MB_OK|MB_ICONSTOP \
        "Tipsograph is still running and did not close when asked. Close it yourself, then try again. Nothing was ${WHAT}." \
        /SD IDOK
      Abort "Tipsograph did not close: nothing was ${WHAT}."
    ${EndIf}
    FindWindow $0 "${WINDOW_CLASS}" "${WINDOW_TITLE}"
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_COPIES "" "installed"
!insertmacro CLOSE_RUNNING_COPIES "un." "removed"

Section "Tipsograph"
  SetShellVarContext current
  Call CloseRunningCopies
  SetOutPath "$INSTDIR"
  File "${SOURCE}/tipsograph.exe"
  File "${SOURCE}/README.txt"
  File "${SOURCE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Tipsograph.lnk" "$INSTDIR\tipsograph.exe" "" "$INSTDIR\tipsograph.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tipsograph"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tipsograph.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The program goes first: while it cannot, nothing else goes. The uninstall
; entry goes last, once every file has, so that a failure leaves a way to
; try again. Run in place (uninstall.exe _?=FOLDER) the uninstaller cannot
; remove itself: that file is its caller's, as for every such uninstaller.
Section "Uninstall"
  SetShellVarContext current
  Call un.CloseRunningCopies
  Delete "$INSTDIR\tipsograph.exe"
  ${If} ${FileExists} "$INSTDIR\tipsograph.exe"
    MessageBox MB_OK|MB_ICONSTOP \
      "$INSTDIR\tipsograph.exe cannot be removed: is Tipsograph still running? Nothing was removed." \
      /SD IDOK
    Abort "Tipsograph cannot be removed: nothing was removed."
  ${EndIf}
  Delete "$SMPROGRAMS\Tipsograph.lnk"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  StrCpy $0 ""
  ${If} ${FileExists} "$SMPROGRAMS\Tipsograph.lnk"
    StrCpy $0 "$0$\r$\n$SMPROGRAMS\Tipsograph.lnk"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\README.txt"
    StrCpy $0 "$0$\r$\n$INSTDIR\README.txt"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\LICENSE.txt"
    StrCpy $0 "$0$\r$\n$INSTDIR\LICENSE.txt"
  ${EndIf}
  ${If} $0 == ""
  ${AndIf} $EXEDIR != $INSTDIR
    ; Run from its copy in the temporary folder, the uninstaller was started
    ; by the one in the program's folder, which may not have ended yet: its
    ; file can be removed once it has, a moment later.
    StrCpy $1 0
    ${Do}
      Delete "$INSTDIR\uninstall.exe"
      ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
        ${Break}
      ${EndIf}
      IntOp $1 $1 + 1
      ${If} $1 >= 100
        ${Break}
      ${EndIf}
      Sleep 100
    ${Loop}
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
      StrCpy $0 "$\r$\n$INSTDIR\uninstall.exe"
    ${EndIf}
  ${EndIf}
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP \
      "These files could not be removed:$0$\r$\n$\r$\nRun the uninstaller again to remove them." \
      /SD IDOK
    Abort "Some files could not be removed."
  ${EndIf}
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
