; The Windows installer: per machine under Program Files, a Start-menu shortcut, and an
; uninstaller registered with Add/Remove Programs that removes exactly what was installed.
; Built by scripts/windows/package.sh, which passes:
;   PRODUCT   the product's name, TANDREL_PRODUCT_NAME of CMakeLists.txt
;   PUBLISHER who makes it, TANDREL_DEVELOPER_NAME of CMakeLists.txt
;   VERSION   the release, three numbers     STAGE     the folder PRODUCT/ of the zip
;   OUTFILE   the installer to write         ICON      res/windows/tandrel.ico
;   FILES / DIRS  include files listing what STAGE holds (INSTALLED_FILE and INSTALLED_DIR lines)
;   SIZE_KB   what STAGE holds, for Add/Remove Programs
;   MAKER     the maker's name, TANDREL_MAKER_NAME, the version block's CompanyName
;   COPYRIGHT the copyright line, TANDREL_COPYRIGHT       SITE  the maker's site, TANDREL_MAKER_SITE
;   UPDATE_URL the page of newer releases, the address the window's update link opens
;   SIGN      (optional) scripts/windows/sign.sh, which signs the uninstaller as it is written
;             into the installer, and the installer itself once written
; Both the installer and the uninstaller take /S for a silent run. Either refuses, before it
; changes anything: without administrator rights, and while Tandrel runs (Windows will not
; replace or delete a running program and the DLLs it has loaded): interactively it asks to close
; it (Cancel exits with 1), silently it exits with EXIT_RUNNING. The installer also refuses a
; Windows older than Qt 6 runs on, a folder outside Program Files that holds other things than
; Tandrel's or whose rights cannot be set, and, silently, a newer Tandrel installed (it asks
; when not silent). Each refusal has an exit code of its own, below.

; Exit codes (docs/PACKAGING.md): 0 installed or removed, 1 cancelled by the user; then
!define EXIT_FAILED 2           ; a file could not be written or removed, or the old copy's uninstaller failed
!define EXIT_RUNNING 3          ; Tandrel runs, or its files in the folder are in use
!define EXIT_NO_ADMIN 4         ; no administrator rights
!define EXIT_OLD_WINDOWS 5      ; Windows older than 10 version 1809
!define EXIT_FOLDER 6           ; a folder refused: holds other things, or no rights on its drive
!define EXIT_NEWER_INSTALLED 7  ; silent, over a newer installed Tandrel

; A 64-bit installer for a 64-bit program: it cannot start on 32-bit Windows at all, and it
; writes the 64-bit registry and Program Files without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
; A dictionary larger than everything installed (8 MB by default): 2 % smaller.
SetCompressorDictSize 64
RequestExecutionLevel admin
ManifestDPIAware true
; A file that cannot be written ends the installation (with EXIT_FAILED) instead of being
; skipped, which would leave an old program under the new version's entry.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include FileFunc.nsh
!include WordFunc.nsh

; The name comes from CMake alone: it is also the single-instance mutex that the program claims
; (src/app/main.cpp passes the same setting), so a name spelt here could drift from the program's
; and setup would no longer see a running copy by it.
!ifndef PRODUCT
    !error "PRODUCT is not given: build the installer with scripts/windows/package.sh, which passes TANDREL_PRODUCT_NAME"
!endif
!ifndef PUBLISHER
    !error "PUBLISHER is not given: build the installer with scripts/windows/package.sh, which passes TANDREL_DEVELOPER_NAME"
!endif
!ifdef MAKER & COPYRIGHT & SITE & UPDATE_URL
!else
    !error "MAKER, COPYRIGHT, SITE or UPDATE_URL is not given: build the installer with scripts/windows/package.sh"
!endif
!define MUTEX "${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

; The rights Program Files gives what is installed under it, for a folder elsewhere: owned by
; Administrators; SYSTEM and Administrators in full control, Users may read and run; nothing
; inherited from the folder above (P), whose rights may let every signed-in user create and
; change files there, as C:\ does. Well-known SIDs, so no account names, which Windows translates.
!define FOLDER_SDDL "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"

; Win32 constants for the System::Call lines below.
!define GENERIC_WRITE 0x40000000
!define OPEN_EXISTING 3
!define ERROR_ACCESS_DENIED 5
!define ERROR_SHARING_VIOLATION 32
!define SYNCHRONIZE 0x00100000
!define SDDL_REVISION_1 1
!define SE_FILE_OBJECT 1
; OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
!define OWNER_AND_PROTECTED_DACL 0x80000005
!define FILE_PERSISTENT_ACLS 8
!define WinBuiltinAdministratorsSid 26
!define SECURITY_MAX_SID_SIZE 68

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!ifdef SIGN
    ; makensis stops when either fails.
    !uninstfinalize '"${SIGN}" Uninstall.exe "%1"' = 0
    !finalize '"${SIGN}" "${PRODUCT}-${VERSION}-setup.exe" "%1"' = 0
!endif
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An upgrade goes where the installed copy is, unless /D= or the directory page says otherwise.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=0 "OriginalFilename" "${PRODUCT}-${VERSION}-setup.exe"

; The first thing in the chosen folder that Tandrel does not install, for the refusal's message.
Var Foreign
; The highest folder this setup created for $INSTDIR, "" while it created none: what it removes
; again when it stops before installing.
Var CreatedTop

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the system's is neither.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString RUNNING ${LANG_SIMPCHINESE} "${PRODUCT} 正在运行，可能是这台电脑上另一位已登录的用户在使用。请关闭所有正在运行的 ${PRODUCT}，然后点“重试”；点“取消”退出。"
LangString RUNNING ${LANG_ENGLISH} "${PRODUCT} is running, perhaps for another user signed in to this computer. Close every running ${PRODUCT}, then choose Retry; Cancel quits."
LangString NOT_ADMIN ${LANG_SIMPCHINESE} "安装 ${PRODUCT} 需要管理员权限。请以管理员身份重新运行安装程序。"
LangString NOT_ADMIN ${LANG_ENGLISH} "Installing ${PRODUCT} needs administrator rights. Run setup again as an administrator."
LangString UN_NOT_ADMIN ${LANG_SIMPCHINESE} "卸载 ${PRODUCT} 需要管理员权限。请以管理员身份重新运行卸载程序。"
LangString UN_NOT_ADMIN ${LANG_ENGLISH} "Removing ${PRODUCT} needs administrator rights. Run the uninstaller again as an administrator."
LangString OLD_WINDOWS ${LANG_SIMPCHINESE} "${PRODUCT} 需要 Windows 10 版本 1809 或更新的 Windows。这台电脑的 Windows 版本太旧，无法运行 ${PRODUCT}。"
LangString OLD_WINDOWS ${LANG_ENGLISH} "${PRODUCT} needs Windows 10 version 1809 or later. This computer's Windows is too old to run ${PRODUCT}."
LangString FOREIGN_FOLDER ${LANG_SIMPCHINESE} "文件夹“$INSTDIR”中有不属于 ${PRODUCT} 的内容：$Foreign$\r$\n$\r$\n安装在 Program Files 以外时，安装程序会把 ${PRODUCT} 的文件夹设为只有管理员可以更改，这也会改变其中其他内容的权限。请选择一个空文件夹或新文件夹。"
LangString FOREIGN_FOLDER ${LANG_ENGLISH} "The folder $INSTDIR holds something that is not ${PRODUCT}'s: $Foreign$\r$\n$\r$\nOutside Program Files, setup lets only administrators change ${PRODUCT}'s folder, which would change the rights of everything else in it too. Choose an empty or a new folder."
LangString NO_RIGHTS_DRIVE ${LANG_SIMPCHINESE} "文件夹“$INSTDIR”所在的磁盘不保存文件权限（例如 FAT32 或 exFAT 磁盘），任何用户都可以更改其中的 ${PRODUCT}。请选择 Program Files 中的文件夹，或 NTFS 磁盘上的文件夹。"
LangString NO_RIGHTS_DRIVE ${LANG_ENGLISH} "The drive of the folder $INSTDIR keeps no rights of files (a FAT32 or exFAT drive, say), so any user could change ${PRODUCT} there. Choose a folder under Program Files or on an NTFS drive."
LangString NO_RIGHTS ${LANG_SIMPCHINESE} "无法设置文件夹“$0”的权限（错误 $1）。请选择 Program Files 中的文件夹。"
LangString NO_RIGHTS ${LANG_ENGLISH} "The rights of the folder $0 could not be set (error $1). Choose a folder under Program Files."
LangString OLD_COPY ${LANG_SIMPCHINESE} "无法删除已安装的旧版 ${PRODUCT}（$0）。"
LangString OLD_COPY ${LANG_ENGLISH} "The installed older ${PRODUCT} could not be removed ($0)."
LangString NEWER_INSTALLED ${LANG_SIMPCHINESE} "这台电脑上已安装更新的 ${PRODUCT} $0。要用较旧的 ${VERSION} 替换它吗？"
LangString NEWER_INSTALLED ${LANG_ENGLISH} "A newer ${PRODUCT}, $0, is installed on this computer. Replace it with the older ${VERSION}?"
LangString LEFT_BEHIND ${LANG_SIMPCHINESE} "有些文件无法删除，${PRODUCT} 仍保留在“添加或删除程序”中。请关闭使用这些文件的程序后再卸载。"
LangString LEFT_BEHIND ${LANG_ENGLISH} "Some files could not be removed, so ${PRODUCT} stays in Add/Remove Programs. Close the programs using them and uninstall again."

; --- administrator rights ----------------------------------------------------------------------
; RequestExecutionLevel admin only asks: with UAC off, or started by a service, setup runs with
; the rights it was given, and a standard user's would fail halfway with write errors. A member
; of Administrators whose token is not elevated is refused too (the group is deny-only there).
!macro REFUSE_WITHOUT_ADMIN message
    StrCpy $2 0
    System::Call '*(&i${SECURITY_MAX_SID_SIZE}) p .r1'
    System::Call 'advapi32::CreateWellKnownSid(i ${WinBuiltinAdministratorsSid}, p 0, p r1, *i ${SECURITY_MAX_SID_SIZE}) i .r0'
    ${If} $0 <> 0
        System::Call 'advapi32::CheckTokenMembership(p 0, p r1, *i .r2) i .r0'
        ${If} $0 = 0
            StrCpy $2 0
        ${EndIf}
    ${EndIf}
    System::Free $1
    ${If} $2 = 0
        MessageBox MB_OK|MB_ICONSTOP "${message}" /SD IDOK
        SetErrorLevel ${EXIT_NO_ADMIN}
        Quit
    ${EndIf}
!macroend

; --- a running Tandrel -----------------------------------------------------------------------------
; Two looks, for setup and the uninstaller alike (un = "" or "un."):
; - The mutex Tandrel holds while it runs, named after the product. The program creates it in
;   its own session's namespace, so this finds a copy in setup's session only; there it drives
;   the friendly question. "Access denied" means a copy of another user holds it.
; - The files a copy runs from: Windows lets no one open a running program's file for writing
;   while it runs, in any session. Opened with no sharing, tandrel.exe or tandrel-lookup.exe in
;   the folder answers "sharing violation" while any process runs from it or holds it open. A copy
;   started from another folder, in another session, holds neither and stays unseen.
!macro RUNNING_CHECKS un
; Pushes 1 while the program or the lookup tool in the folder on the stack is in use, else 0.
Function ${un}FolderInUse
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    StrCpy $3 0
    ${If} $0 != ""
        !insertmacro _FILE_IN_USE "$0\tandrel.exe"
        !insertmacro _FILE_IN_USE "$0\tandrel-lookup.exe"
    ${EndIf}
    StrCpy $0 $3
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; Pushes 1 while a Tandrel runs that this setup (or uninstaller) would stumble on, else 0.
Function ${un}IsRunning
    Push $0
    Push $1
    Push $2
    StrCpy $2 "${MUTEX}"
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w r2) p .r0 ?e'
    StrCpy $2 0
    Pop $1
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        StrCpy $2 1
    ${ElseIf} $1 = ${ERROR_ACCESS_DENIED}
        StrCpy $2 1
    ${EndIf}
    ${If} $2 = 0
        Push $INSTDIR
        Call ${un}FolderInUse
        Pop $2
    ${EndIf}
    !if "${un}" == ""
        ; Setup also removes the installed copy, wherever it is.
        ${If} $2 = 0
            ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
            Push $0
            Call FolderInUse
            Pop $2
        ${EndIf}
    !endif
    StrCpy $0 $2
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; Returns once no Tandrel runs. Otherwise, silently, it exits with EXIT_RUNNING; interactively
; it asks to close Tandrel: Retry looks again, Cancel exits with 1. Nothing has changed by then but folders
; this setup created, which go again.
Function ${un}WaitUntilNotRunning
    Push $0
    check:
        Call ${un}IsRunning
        Pop $0
        ${If} $0 = 0
            Goto not_running
        ${EndIf}
        !if "${un}" == ""
            Call RemoveCreatedFolders
        !endif
        ${If} ${Silent}
            SetErrorLevel ${EXIT_RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RUNNING)" IDRETRY check
        SetErrorLevel 1
        Quit
    not_running:
    Pop $0
FunctionEnd
!macroend

; Sets $3 to 1 when the file at path is in use (see RUNNING_CHECKS); uses $1, $2 and $4.
!macro _FILE_IN_USE path
    StrCpy $4 "${path}"
    System::Call 'kernel32::CreateFileW(w r4, i ${GENERIC_WRITE}, i 0, p 0, i ${OPEN_EXISTING}, i 0, p 0) p .r1 ?e'
    Pop $2
    ${If} $1 P<> -1
        System::Call 'kernel32::CloseHandle(p r1)'
    ${ElseIf} $2 = ${ERROR_SHARING_VIOLATION}
        StrCpy $3 1
    ${EndIf}
!macroend

; --- what the install folder holds -----------------------------------------------------------------
; Sets $R6 to "file" or "dir" when $R5 (a path in $INSTDIR) is one Tandrel installs, else to "".
!macro INSTALLED_FILE name
    ${If} $R5 == "$INSTDIR\${name}"
        StrCpy $R6 file
    ${EndIf}
!macroend
!macro INSTALLED_DIR name
    ${If} $R5 == "$INSTDIR\${name}"
        StrCpy $R6 dir
    ${EndIf}
!macroend
Function KnownEntry
    StrCpy $R6 ""
    !insertmacro INSTALLED_FILE "Uninstall.exe"
    !include "${FILES}"
    !include "${DIRS}"
FunctionEnd
!macroundef INSTALLED_FILE
!macroundef INSTALLED_DIR

; Pushes 1 when $INSTDIR lies outside Program Files, else 0. Only Program Files (either) keeps
; what it holds from non-administrators by the rights its folders inherit.
Function IsOutsideProgramFiles
    Push $0
    Push $1
    Push $2
    ; With any ".." resolved, which would otherwise lead out from under it.
    GetFullPathName $0 "$INSTDIR"
    StrCpy $2 1
    StrLen $1 "$PROGRAMFILES64\"
    StrCpy $1 $0 $1
    ${If} $1 == "$PROGRAMFILES64\"
        StrCpy $2 0
    ${EndIf}
    StrLen $1 "$PROGRAMFILES32\"
    StrCpy $1 $0 $1
    ${If} $1 == "$PROGRAMFILES32\"
        StrCpy $2 0
    ${EndIf}
    StrCpy $0 $2
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; Sets $Foreign to the first thing in $INSTDIR that is not Tandrel's (one of the files it
; installs, their folders, or Uninstall.exe), or to "" when there is none, the folder does not
; exist, or it lies under Program Files. Setup gives a folder outside Program Files rights of its
; own, and must not take them from the user's other things by that.
Function ForeignEntry
    Push $R4
    Push $R5
    Push $R6
    Push $R7
    Push $R8
    StrCpy $Foreign ""
    Call IsOutsideProgramFiles
    Pop $R4
    ${If} $R4 = 1
    ${AndIf} ${FileExists} "$INSTDIR\*.*"
        ; The folders still to look through, on the stack above a mark no path can be.
        Push "|"
        Push "$INSTDIR"
        ${Do}
            Pop $R4
            ${If} $R4 == "|"
                ${ExitDo}
            ${EndIf}
            ClearErrors
            FindFirst $R7 $R8 "$R4\*.*"
            ; A folder that cannot be looked through may hold anything.
            ${If} ${Errors}
                StrCpy $Foreign $R4
            ${EndIf}
            ${DoWhile} $R8 != ""
                ${If} $R8 != "."
                ${AndIf} $R8 != ".."
                    StrCpy $R5 "$R4\$R8"
                    Call KnownEntry
                    ${If} $R6 == "dir"
                    ${AndIf} ${FileExists} "$R5\*.*"
                        Push $R5
                    ${ElseIf} $R6 == "file"
                    ${AndIfNot} ${FileExists} "$R5\*.*"
                    ${Else}
                        StrCpy $Foreign $R5
                        ${ExitDo}
                    ${EndIf}
                ${EndIf}
                FindNext $R7 $R8
            ${Loop}
            FindClose $R7
            ${If} $Foreign != ""
                ; Drop the folders still to look through, down to the mark.
                ${Do}
                    Pop $R4
                ${LoopUntil} $R4 == "|"
                ${ExitDo}
            ${EndIf}
        ${Loop}
    ${EndIf}
    Pop $R8
    Pop $R7
    Pop $R6
    Pop $R5
    Pop $R4
FunctionEnd

; Pushes 1 when the drive of $INSTDIR keeps rights of files (NTFS, ReFS), else 0. FAT32 and
; exFAT keep none, and Windows takes rights for their files without a word.
Function DriveKeepsRights
    Push $0
    Push $1
    Push $2
    StrCpy $2 $INSTDIR
    System::Call 'kernel32::GetVolumePathNameW(w r2, w .r0, i ${NSIS_MAX_STRLEN}) i .r1'
    ${If} $1 <> 0
        System::Call 'kernel32::GetVolumeInformationW(w r0, p 0, i 0, p 0, p 0, *i .r2, p 0, i 0) i .r1'
        ${If} $1 <> 0
            IntOp $1 $2 & ${FILE_PERSISTENT_ACLS}
            ${If} $1 <> 0
                StrCpy $1 1
            ${EndIf}
        ${EndIf}
    ${EndIf}
    StrCpy $0 $1
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; The directory page lets no folder through that setup would refuse: the user is asked for
; another.
Function DirectoryLeave
    Push $0
    Call IsOutsideProgramFiles
    Pop $0
    ${If} $0 = 1
        Call DriveKeepsRights
        Pop $0
        ${If} $0 = 0
            MessageBox MB_OK|MB_ICONEXCLAMATION "$(NO_RIGHTS_DRIVE)"
            Pop $0
            Abort
        ${EndIf}
    ${EndIf}
    Pop $0
    Call ForeignEntry
    ${If} $Foreign != ""
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(FOREIGN_FOLDER)"
        Abort
    ${EndIf}
FunctionEnd

; For /S and /D=, which pass no page, and for a folder that changed since its page.
Function RefuseForeignFolder
    Call ForeignEntry
    ${If} $Foreign != ""
        Call RemoveCreatedFolders
        MessageBox MB_OK|MB_ICONSTOP "$(FOREIGN_FOLDER)" /SD IDOK
        SetErrorLevel ${EXIT_FOLDER}
        Abort
    ${EndIf}
FunctionEnd

; --- the install folder's rights ---------------------------------------------------------------
; Gives the folder on the stack the rights of FOLDER_SDDL; Windows passes them on to what it
; holds. Pushes 0, or the Win32 error that stopped it.
Function ProtectFolder
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_SDDL}", i ${SDDL_REVISION_1}, *p .r1, p 0) i .r2 ?e'
    Pop $4
    ${If} $2 <> 0
        ; Both point into the descriptor, which a constant string made well-formed.
        System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r3, *i .r2)'
        System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r5, *i .r2)'
        System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i ${SE_FILE_OBJECT}, i ${OWNER_AND_PROTECTED_DACL}, p r3, p 0, p r5, p 0) i .r4'
        System::Call 'kernel32::LocalFree(p r1)'
    ${ElseIf} $4 = 0
        StrCpy $4 1
    ${EndIf}
    StrCpy $0 $4
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; Creates $INSTDIR. Outside Program Files it gets rights of its own, as does the highest folder
; created on the way (so that no one can move the path's new folders aside and put others in
; their place); a folder that was there before setup keeps its rights. Stops setup (EXIT_FOLDER)
; on a drive that keeps no rights, and when they cannot be set, with what it created removed.
Function MakeInstDir
    Push $0
    Push $1
    Call IsOutsideProgramFiles
    Pop $1
    ${If} $1 = 1
        Call DriveKeepsRights
        Pop $1
        ${If} $1 = 0
            MessageBox MB_OK|MB_ICONSTOP "$(NO_RIGHTS_DRIVE)" /SD IDOK
            SetErrorLevel ${EXIT_FOLDER}
            Abort
        ${EndIf}
    ${EndIf}
    ${If} $CreatedTop == ""
        StrCpy $0 $INSTDIR
        ${DoUntil} ${FileExists} "$0\*.*"
            StrCpy $CreatedTop $0
            ${GetParent} $0 $0
            ${If} $0 == ""
                ${ExitDo}
            ${EndIf}
        ${Loop}
    ${EndIf}
    CreateDirectory "$INSTDIR"
    Call IsOutsideProgramFiles
    Pop $1
    ${If} $1 = 1
        StrCpy $1 0
        ${If} $CreatedTop != ""
        ${AndIf} $CreatedTop != $INSTDIR
            StrCpy $0 $CreatedTop
            Push $0
            Call ProtectFolder
            Pop $1
        ${EndIf}
        ${If} $1 = 0
            StrCpy $0 $INSTDIR
            Push $0
            Call ProtectFolder
            Pop $1
        ${EndIf}
        ${If} $1 <> 0
            Call RemoveCreatedFolders
            MessageBox MB_OK|MB_ICONSTOP "$(NO_RIGHTS)" /SD IDOK
            SetErrorLevel ${EXIT_FOLDER}
            Abort
        ${EndIf}
    ${EndIf}
    Pop $1
    Pop $0
FunctionEnd

; Removes the folders MakeInstDir created, when setup stops before installing; only empty ones.
Function RemoveCreatedFolders
    Push $0
    ${If} $CreatedTop != ""
        StrCpy $0 $INSTDIR
        ${Do}
            RMDir "$0"
            ${If} $0 == $CreatedTop
                ${ExitDo}
            ${EndIf}
            ${GetParent} $0 $0
        ${LoopUntil} $0 == ""
        StrCpy $CreatedTop ""
    ${EndIf}
    Pop $0
FunctionEnd

!insertmacro RUNNING_CHECKS ""
!insertmacro RUNNING_CHECKS "un."

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; Qt 6 needs Windows 10 version 1809 (build 17763); earlier the program would not start.
    ${IfNot} ${AtLeastBuild} 17763
        MessageBox MB_OK|MB_ICONSTOP "$(OLD_WINDOWS)" /SD IDOK
        SetErrorLevel ${EXIT_OLD_WINDOWS}
        Quit
    ${EndIf}
    !insertmacro REFUSE_WITHOUT_ADMIN "$(NOT_ADMIN)"
    ; Over a newer release, which the user may not mean to replace with an older one: asked,
    ; or silently refused, so that a package manager can tell its user why.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "$0" "${VERSION}" $1
        ${If} $1 = 1
            ${If} ${Silent}
                SetErrorLevel ${EXIT_NEWER_INSTALLED}
                Quit
            ${EndIf}
            MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(NEWER_INSTALLED)" IDYES downgrade
            SetErrorLevel 1
            Quit
            downgrade:
        ${EndIf}
    ${EndIf}
    Call WaitUntilNotRunning
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    !insertmacro REFUSE_WITHOUT_ADMIN "$(UN_NOT_ADMIN)"
    Call un.WaitUntilNotRunning
FunctionEnd

Section "${PRODUCT}"
    ; Again: a copy may have started while the pages waited.
    Call WaitUntilNotRunning
    Call RefuseForeignFolder
    Call MakeInstDir

    ; An installed copy, this release or another, is removed first by its own uninstaller, so
    ; that no file a later release dropped stays behind and Add/Remove Programs lists one entry.
    ; Run in place (_?=) so that ExecWait waits for it; it cannot delete itself there, so that
    ; file and its folder are removed here.
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
    ${AndIf} ${FileExists} "$R0\Uninstall.exe"
        ; The uninstaller of an older release may not look for a running copy at all: it would
        ; remove its entry and what files it can, and leave a mix. It starts only once none runs.
        Call WaitUntilNotRunning
        ClearErrors
        ExecWait '"$R0\Uninstall.exe" /S _?=$R0' $0
        ${If} ${Errors}
        ${OrIf} $0 <> 0
            Call RemoveCreatedFolders
            MessageBox MB_OK|MB_ICONSTOP "$(OLD_COPY)" /SD IDOK
            SetErrorLevel ${EXIT_FAILED}
            Abort
        ${EndIf}
        Delete "$R0\Uninstall.exe"
        ; Not when it is the install folder, whose rights are set: gone, it could be made again
        ; by anyone allowed to in the folder above, before setup.
        GetFullPathName /SHORT $1 "$R0"
        GetFullPathName /SHORT $2 "$INSTDIR"
        ${If} $1 != $2
            RMDir "$R0"
        ${EndIf}
    ${EndIf}
    ; Should it have gone all the same (the same folder by another path), it is made again.
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        Call MakeInstDir
        Call RefuseForeignFolder
    ${EndIf}

    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tandrel.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${SITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${SITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLUpdateInfo" "${UPDATE_URL}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tandrel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Deletes one installed file and notes in $R1 when it is still there.
!macro INSTALLED_FILE name
    Delete "$INSTDIR\${name}"
    ${If} ${FileExists} "$INSTDIR\${name}"
        DetailPrint "$(^CantWrite)$INSTDIR\${name}"
        StrCpy $R1 1
    ${EndIf}
!macroend
!macro INSTALLED_DIR name
    RMDir "$INSTDIR\${name}"
!macroend

; File by file rather than a recursive delete: the user may have chosen a folder that holds
; other things, and those must stay. The Start-menu shortcut, the entry in Add/Remove Programs,
; and the uninstaller it starts, go only once the files are gone; otherwise they stay, to start
; what is there and to try again.
Section "Uninstall"
    Call un.WaitUntilNotRunning
    StrCpy $R1 0
    !include "${FILES}"
    ${If} $R1 <> 0
        MessageBox MB_OK|MB_ICONSTOP "$(LEFT_BEHIND)" /SD IDOK
        SetErrorLevel ${EXIT_FAILED}
        Abort
    ${EndIf}
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ; Run from a copy of itself (the usual form, not in place), the uninstaller that started the
    ; copy ends only after it: until then its file cannot go, so the delete waits for that.
    GetFullPathName /SHORT $1 "$EXEDIR"
    GetFullPathName /SHORT $2 "$INSTDIR"
    StrCpy $R2 0
    ${Do}
        Delete "$INSTDIR\Uninstall.exe"
        ${If} $1 == $2
        ${OrIfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
        ${OrIf} $R2 >= 100
            ${ExitDo}
        ${EndIf}
        Sleep 100
        IntOp $R2 $R2 + 1
    ${Loop}
    !include "${DIRS}"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
