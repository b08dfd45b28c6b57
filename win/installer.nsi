; Tipsograph's installer: for the current user only (no administrator), into
; the user's own programs folder, with a Start menu entry and an uninstaller
; that removes all of it and leaves the user's values under
; HKCU\Software\Morvel\Tipsograph.
;   makensis -DVERSION=x.y.z -DSOURCE=folder-with-the-files -DOUTPUT=setup.exe installer.nsi

; A 64-bit installer for the 64-bit program.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tipsograph"

Name "Tipsograph"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Tipsograph"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tipsograph"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Tipsograph installer"
VIAddVersionKey "LegalCopyright" "Copyright 2026 the Tipsograph developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tipsograph"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}/tipsograph.exe"
  File "${SOURCE}/README.txt"
  File "${SOURCE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Tipsograph.lnk" "$INSTDIR\tipsograph.exe" "" "$INSTDIR\tipsograph.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tipsograph"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Tipsograph developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tipsograph.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Tipsograph.lnk"
  Delete "$INSTDIR\tipsograph.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
