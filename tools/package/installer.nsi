; The Windows installer of MyZumvoce, built on Linux by tools/package/installer.sh with makensis.
; It puts the 64-bit and 32-bit VST 2.4 DLLs into folders the user chooses (or /VST64= and /VST32=
; on the command line), the VST3 bundle and the CLAP module (when built) into the common folders
; every host scans, the guide and the factory bank into the program folder, and registers an
; uninstaller that removes all of it. /S installs silently, /D= sets the program folder.
; Defines given by installer.sh: VERSION, STAGE (the staged files), OUTFILE, and HAVE_VST3 and
; HAVE_CLAP when those formats are in the stage.

Unicode true
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MyZumvoce"
!define SETTINGS_KEY "Software\Velmor\MyZumvoce"

Name "MyZumvoce ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\MyZumvoce"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "MyZumvoce"
VIAddVersionKey "CompanyName" "Velmor"
VIAddVersionKey "FileDescription" "MyZumvoce ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Velmor"

Var Vst64Dir
Var Vst32Dir

Page directory
PageEx directory
  DirText "The 64-bit VST 2.4 plug-in (MyZumvoce.dll for 64-bit hosts) goes into this folder. Choose the folder your 64-bit hosts scan." "VST 2.4 folder for 64-bit hosts"
  DirVar $Vst64Dir
PageExEnd
PageEx directory
  DirText "The 32-bit VST 2.4 plug-in (MyZumvoce.dll for 32-bit hosts) goes into this folder. Choose the folder your 32-bit hosts scan." "VST 2.4 folder for 32-bit hosts"
  DirVar $Vst32Dir
PageExEnd
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  StrCpy $Vst64Dir "$PROGRAMFILES64\VSTPlugins"
  StrCpy $Vst32Dir "$PROGRAMFILES32\VSTPlugins"
  ; A new version goes where the last one went.
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst64Dir"
  ${IfThen} $0 != "" ${|} StrCpy $Vst64Dir $0 ${|}
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst32Dir"
  ${IfThen} $0 != "" ${|} StrCpy $Vst32Dir $0 ${|}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/VST64=" $0
  ${IfNot} ${Errors}
    StrCpy $Vst64Dir $0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/VST32=" $0
  ${IfNot} ${Errors}
    StrCpy $Vst32Dir $0
  ${EndIf}
FunctionEnd

Section "MyZumvoce"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\user-guide.html"
  File "${STAGE}\user-guide.md"
  File "${STAGE}\*.png"
  File "${STAGE}\MyZumvoce Factory.fxb"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$Vst64Dir"
  File "${STAGE}\win64\MyZumvoce.dll"
  SetOutPath "$Vst32Dir"
  File "${STAGE}\win32\MyZumvoce.dll"
!ifdef HAVE_VST3
  SetOutPath "$COMMONFILES64\VST3"
  File /r "${STAGE}\MyZumvoce.vst3"
!endif
!ifdef HAVE_CLAP
  SetOutPath "$COMMONFILES64\CLAP"
  File "${STAGE}\MyZumvoce.clap"
!endif

  CreateShortCut "$SMPROGRAMS\MyZumvoce User Guide.lnk" "$INSTDIR\user-guide.html"

  WriteRegStr HKLM "${SETTINGS_KEY}" "Vst64Dir" "$Vst64Dir"
  WriteRegStr HKLM "${SETTINGS_KEY}" "Vst32Dir" "$Vst32Dir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "MyZumvoce ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velmor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $Vst64Dir HKLM "${SETTINGS_KEY}" "Vst64Dir"
  ReadRegStr $Vst32Dir HKLM "${SETTINGS_KEY}" "Vst32Dir"
  ; The INI file of controller assignments is the plug-in's own file beside each DLL.
  ${If} $Vst64Dir != ""
    Delete "$Vst64Dir\MyZumvoce.dll"
    Delete "$Vst64Dir\MyZumvoce.ini"
    RMDir "$Vst64Dir"
  ${EndIf}
  ${If} $Vst32Dir != ""
    Delete "$Vst32Dir\MyZumvoce.dll"
    Delete "$Vst32Dir\MyZumvoce.ini"
    RMDir "$Vst32Dir"
  ${EndIf}
!ifdef HAVE_VST3
  RMDir /r "$COMMONFILES64\VST3\MyZumvoce.vst3"
  RMDir "$COMMONFILES64\VST3"
!endif
!ifdef HAVE_CLAP
  Delete "$COMMONFILES64\CLAP\MyZumvoce.clap"
  Delete "$COMMONFILES64\CLAP\MyZumvoce.ini"
  RMDir "$COMMONFILES64\CLAP"
!endif
  Delete "$SMPROGRAMS\MyZumvoce User Guide.lnk"
  Delete "$INSTDIR\user-guide.html"
  Delete "$INSTDIR\user-guide.md"
  Delete "$INSTDIR\*.png"
  Delete "$INSTDIR\MyZumvoce Factory.fxb"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Velmor"
SectionEnd
