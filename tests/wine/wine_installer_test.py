"""Setup and the uninstaller under Wine: from a fresh prefix (Installer) and over the copy that
the WineFixtures.InstalledCopy fixture installed with setup /S (InstalledCopy)."""

import os
import re
import select
import shutil
import subprocess

from harness import until as wait_until
from harness.cannot_run import cannot_run, require_programs
from wine_case import WineCase

# Owned by Administrators; SYSTEM and Administrators in full control, Users read and execute;
# protected from what the folder above would pass on.
PROGRAM_FILES_SDDL = "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
# OWNER, DACL and PROTECTED_DACL (0x80000005), as Wine's trace prints it: a signed number.
OWNER_DACL_PROTECTED = "1 -2147483643"
# Setup's and the uninstaller's exit codes beyond 0 (done) and 1 (cancelled), as
# res/windows/installer.nsi and docs/PACKAGING.md state them. No administrator rights (4) cannot
# be had under Wine, which runs every program as an administrator.
FAILED, RUNNING, OLD_WINDOWS, FOLDER, NEWER_INSTALLED = 2, 3, 5, 6, 7
# Wine traces what setup and the programs it starts ask of Windows's security functions, and
# which files they open.
TRACE = {"WINEDEBUG": "trace+advapi,trace+security,trace+file"}


def set_rights(trace):
    return [line for line in trace if ":SetNamedSecurityInfoW " in line]


class InstallerCase(WineCase):
    def run_setup(self, step, *args, exe=None, bound=120):
        """setup (or exe) with args; its exit code."""
        return self.prefix.wine(step, exe or self.setup, *args, bound=bound).returncode

    def traced_setup(self, step, *args):
        """setup with args, Wine's trace of it kept: its exit code and the trace's lines."""
        done = self.prefix.wine(step, self.setup, *args, bound=120, env=TRACE)
        return done.returncode, done.stderr.decode(errors="replace").split("\n")

    def rights_set_first(self, trace, folder):
        """By trace, setup gave folder (Windows) the rights of Program Files before it opened any
        file under it for writing: an SDDL of exactly these rights, then SetNamedSecurityInfoW
        for folder with OWNER, DACL and PROTECTED_DACL. Wine keeps no rights of files (it maps
        them onto the Unix mode bits and reads back a DACL made up from those), so what setup
        asks Windows for is what can be checked here."""
        quoted = 'L"' + folder.replace("\\", "\\\\")
        set_at = written_at = None
        sddl = asked = ""
        for number, line in enumerate(trace, 1):
            if ":ConvertStringSecurityDescriptorToSecurityDescriptorW " in line:
                asked = line
            if set_at is None and f':SetNamedSecurityInfoW {quoted}" {OWNER_DACL_PROTECTED} ' in line:
                set_at, sddl = number, asked
            if (written_at is None and f":CreateFileW {quoted}\\\\" in line
                    and "GENERIC_WRITE" in line and " creation 3 " not in line):
                written_at = number
        self.assertIsNotNone(set_at, f"setup did not set the rights of {folder} (no "
                             "SetNamedSecurityInfoW for it in Wine's trace)")
        self.assertIn(f'L"{PROGRAM_FILES_SDDL}"', sddl,
                      f"setup set the rights of {folder} from another SDDL")
        self.assertTrue(written_at is None or written_at > set_at,
                        f"setup wrote a file under {folder} before it set the folder's rights")

    def make_setup(self, version, stage, files, outfile):
        """Builds a setup of another release, of version, from the stage folder and the
        installed-files list files, as scripts/windows/package.sh would build it."""
        b = self.setting
        source = b('source_dir')
        update = f"{b('maker_site')}/XiaZai/?cls=12&qq={b('product_word')}{b('version_text')}"
        made = subprocess.run(
            ["makensis", "-V1", "-INPUTCHARSET", "UTF8", f"-DPRODUCT={self.product}",
             f"-DPUBLISHER={b('developer_name')}", f"-DMAKER={b('maker_name')}",
             f"-DCOPYRIGHT={b('copyright')}", f"-DSITE={b('maker_site')}", f"-DUPDATE_URL={update}",
             f"-DVERSION={version}", f"-DSTAGE={stage}",
             f"-DICON={source}/res/windows/tandrel.ico", f"-DOUTFILE={outfile}",
             f"-DFILES={files}", f"-DDIRS={self.dist}/installed-dirs.nsh",
             "-DSIZE_KB=1", f"{source}/res/windows/installer.nsi"],
            capture_output=True, text=True, timeout=300)
        self.assertEqual(made.returncode, 0,
                         f"could not build the setup of {version}: {made.stdout}{made.stderr}")

    def tree(self, folder):
        """Every file and folder under folder, and the files' sums."""
        paths = ["."]
        for root, dirs, files in os.walk(folder):
            paths += ["./" + os.path.relpath(os.path.join(root, n), folder) for n in dirs + files]
        return sorted(paths), self.sums(folder)

    def installed_like_zip(self, folder, what):
        self.assertEqual(self.files_in(folder), self.zip_files(),
                         f"{what}: the installed files against the zip's")

    def no_entry(self, what):
        self.assertIsNone(self.entry(), f"{what}, yet wrote the uninstall entry")

    def uninstall(self, folder_win, folder):
        """The uninstaller in folder removes the files, the shortcut and the uninstall entry."""
        step = f"Uninstall.exe /S in {folder_win}"
        if self.run_setup(step, "/S", exe=f"{folder_win}\\Uninstall.exe"):
            self.fail_at(step, "the uninstaller failed")
        # The uninstaller runs on from a copy of itself; wait for it. The checks below say what
        # it left.
        try:
            wait_until(f"{folder} to go", lambda: not os.path.exists(folder), 30)
        except AssertionError:
            pass
        self.prefix.idle("Uninstall.exe /S")
        self.assertFalse(os.path.exists(folder), f"left behind in {folder_win}: "
                         f"{self.files_in(folder, but=None)[:5]}")
        self.assertFalse(os.path.exists(self.link), "the shortcut is left behind")
        self.assertIsNone(self.entry(), "the uninstall entry is left behind")

    # hold_file.exe holds a file open with no sharing, as a running program holds its own
    # file, until a line comes on its standard input; it closes the file before it says so.
    def hold(self, file_win):
        held = self.prefix.start(f"hold_file.exe {file_win}", self.setting("hold_file"), file_win,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        out = held.process.stdout
        said = []

        def said_something():
            if select.select([out], [], [], 0)[0]:
                said.append(out.readline().decode())
                return True
            return False

        wait_until(f"hold_file.exe to hold {file_win}", said_something, 30)
        self.assertTrue(said[0].startswith("held"), f"hold_file.exe did not hold {file_win}")
        return held

    def release(self, held):
        out = held.communicate(b"\n", 30, "the release of hold_file.exe").decode()
        self.assertTrue(out.startswith("released"), f"hold_file.exe did not release: {out}")

    # --- setup's own windows ----------------------------------------------------------------
    def next_page(self, page, what):
        """Presses Enter on setup's page and waits until the page shows something else."""
        shown = self.look(page)
        self.keys(page, "Return")
        wait_until(f"Enter on {what} to go on", lambda: self.look(page) not in ("", shown), 10)


class Installer(InstallerCase):
    """Cases that start from a prefix with nothing installed."""

    ctest_prefix = "WineInstaller"

    def test_silent_install(self):
        """Setup /S installs the zip's files, the Start-menu shortcut and the uninstall entry,
        which names the maker's site for information and help, and the page the window's update
        link opens for updates."""
        if self.run_setup("setup /S", "/S"):
            self.fail_at("setup /S", "the installer failed")
        self.prefix.idle("setup /S")
        for f in ("tandrel.exe", "platforms/qwindows.dll", "Uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(self.dir, f)),
                            f"the installer did not put {f} under Program Files")
        self.installed_like_zip(self.dir, "setup /S")
        self.assertTrue(os.path.isfile(self.link), f"no Start-menu shortcut {self.link}")
        self.assertIsNotNone(self.entry("/v", "UninstallString"), f"no uninstall entry {self.key}")
        b = self.setting
        update = f"{b('maker_site')}/XiaZai/?cls=12&qq={b('product_word')}{b('version_text')}"
        for value, want in (("URLInfoAbout", b('maker_site')), ("HelpLink", b('maker_site')),
                            ("URLUpdateInfo", update)):
            self.assertRegex(self.entry("/v", value) or "",
                             rf"(?m)^ *{value} +REG_SZ +{re.escape(want)}\r?$",
                             f"the uninstall entry's {value} is not {want}")
        self.say(f"installed silently: {len(self.files_in(self.dir))} files, the shortcut and "
                 "the uninstall entry with its addresses")

    def test_install_into_user_folder(self):
        """Setup /D= installs into a folder outside Program Files, which it gives the rights of
        Program Files before it writes a file there, as it does the folder above that it created
        for it. The next setup without /D= goes there too, and Add/Remove Programs still lists
        one entry; but not while the folder holds a file of the user's: then it exits with the
        folder's code and changes nothing."""
        other_win = f"C:\\Apps\\{self.product}"
        other = self.prefix.drive_c("Apps", self.product)
        status, trace = self.traced_setup("setup /S /D=", "/S", f"/D={other_win}")
        self.assertEqual(status, 0, f"setup /S /D={other_win}: exit code")
        self.prefix.idle("setup /S /D=")
        self.assertTrue(os.path.isfile(os.path.join(other, "tandrel.exe")),
                        f"setup /D= did not install into {other_win}")
        self.rights_set_first(trace, "C:\\Apps")
        self.rights_set_first(trace, other_win)
        notes = os.path.join(other, "licenses", "notes.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("mine\r\n")
        before = self.sums(other)
        self.assertEqual(self.run_setup("setup /S over a copy holding a file of the user's", "/S"),
                         FOLDER, "setup /S over a copy holding a file of the user's: exit code")
        self.assertEqual(self.sums(other), before, f"setup /S refused, yet changed {other_win}")
        os.remove(notes)
        self.assertEqual(self.run_setup("the second setup /S", "/S"), 0,
                         "the second setup /S: exit code")
        self.prefix.idle("the second setup /S")
        self.assertFalse(os.path.exists(self.dir),
                         f"the second setup went to Program Files, not to {other_win}")
        self.installed_like_zip(other, "the second setup")
        self.assertIn(other_win, self.entry("/v", "InstallLocation") or "",
                      f"the uninstall entry does not name {other_win}")
        entries = self.prefix.reg_query(
            "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/s") or ""
        named = re.findall(rf"DisplayName +REG_SZ +{re.escape(self.product)}$", entries, re.M)
        self.assertEqual(len(named), 1, f"uninstall entries named {self.product}")
        self.uninstall(other_win, other)
        self.say(f"setup /D={other_win} set its rights and those of C:\\Apps it created before "
                 "writing a file")
        self.say(f"a file of the user's there made the next setup exit {FOLDER}, nothing changed; "
                 "without it the next setup went there, one entry; uninstalled")

    def test_existing_folder_outside_program_files(self):
        """Outside Program Files, setup takes the rights of no folder holding things of the
        user's: /D= a folder with a file of the user's in a subfolder exits with the folder's
        code, sets no rights,
        installs nothing and leaves the folder as it was. /D= an empty folder that was there
        already is taken, given its rights before a file is written, and uninstalled again."""
        foreign = self.prefix.drive_c("Apps", "Tools")
        os.makedirs(os.path.join(foreign, "notes"))
        with open(os.path.join(foreign, "notes", "list.txt"), "w", encoding="utf-8") as f:
            f.write("mine\r\n")
        before = self.tree(foreign)
        status, trace = self.traced_setup("setup /S /D= a folder of the user's", "/S",
                                          "/D=C:\\Apps\\Tools")
        self.prefix.idle("setup /S /D= a folder of the user's")
        self.assertEqual(status, FOLDER,
                         "setup /S /D= a folder holding a file of the user's: exit code")
        self.assertEqual(self.tree(foreign), before,
                         "setup /S refused C:\\Apps\\Tools, yet changed what it holds")
        self.assertEqual(set_rights(trace), [], "setup refused C:\\Apps\\Tools, yet set rights")
        self.no_entry("setup refused C:\\Apps\\Tools")
        self.say(f"setup /S /D=C:\\Apps\\Tools, which holds notes\\list.txt, exits {FOLDER}: no rights "
                 "set, nothing installed")

        empty = self.prefix.drive_c("Apps", "Empty")
        os.makedirs(empty)
        status, trace = self.traced_setup("setup /S /D= an empty folder", "/S",
                                          "/D=C:\\Apps\\Empty")
        self.assertEqual(status, 0, "setup /S /D= an empty folder that was there: exit code")
        self.prefix.idle("setup /S /D= an empty folder")
        self.rights_set_first(trace, "C:\\Apps\\Empty")
        self.assertFalse([line for line in trace
                          if ':SetNamedSecurityInfoW L"C:\\\\Apps" ' in line],
                         "setup set the rights of C:\\Apps, which it did not create")
        self.uninstall("C:\\Apps\\Empty", empty)
        self.say("setup /S /D=C:\\Apps\\Empty, there and empty, set its rights before writing a "
                 "file; uninstalled")

    def test_directory_page_refuses_foreign_folder(self):
        """On setup's directory page, a folder outside Program Files that holds a file of the
        user's is refused in a box of its own, and setup stays on that page: cancelling it there
        (Esc, then Yes) ends setup as a cancel does (1), not as a refused folder (6), with
        nothing changed."""
        notes = self.prefix.drive_c("Apps", "Notes")
        os.makedirs(notes)
        with open(os.path.join(notes, "list.txt"), "w", encoding="utf-8") as f:
            f.write("mine\r\n")
        setup = self.prefix.start("setup /D=C:\\Apps\\Notes", self.setup, "/D=C:\\Apps\\Notes",
                                  env={"LC_ALL": "zh_CN.UTF-8"})
        page = wait_until("setup's first page", self.setup_box, 30)
        wait_until("setup's first page to be drawn", lambda: self.painted(page), 10)
        # The welcome page, the licence (我接受), then the directory page's 安装.
        self.next_page(page, "the welcome page")
        self.next_page(page, "the licence page")
        self.keys(page, "Return")
        refusal = wait_until("a box on 安装 with C:\\Apps\\Notes",
                             lambda: self.setup_box(page), 30)
        wait_until("setup's refusal to be drawn", lambda: self.painted(refusal), 10)
        self.shot_screen("wine-setup-foreign-folder")
        self.keys(refusal, "Return")
        wait_until("the refusal to close on Enter", lambda: self.window_gone(refusal), 10)
        # Esc asks whether to quit, as on any page before the installation; Enter there is Yes.
        self.keys(page, "Escape")
        sure = wait_until("a question on Esc after the refusal (setup still on the directory "
                          "page)", lambda: self.setup_box(page), 30)
        self.keys(sure, "Return")
        self.assertEqual(setup.wait(30, "the cancel after the refusal"), 1,
                         "setup cancelled on the directory page: exit code")
        self.assertEqual(self.tree(notes)[0], [".", "./list.txt"], "setup changed C:\\Apps\\Notes")
        self.no_entry("setup refused C:\\Apps\\Notes on its page")
        self.say("the directory page refuses C:\\Apps\\Notes, which holds list.txt, and stays "
                 f"({self.dist}/wine-setup-foreign-folder.png); cancelled there, setup exits 1, "
                 "nothing changed")

    def test_upgrade_over_older_release(self):
        """Setup over an older release that shipped a file this one does not removes that file
        too, and the entry names the new version."""
        b = self.setting
        old = os.path.join(self.tmp, "old")
        old_stage = os.path.join(old, self.product)
        shutil.copytree(os.path.join(self.dist, "stage", self.product), old_stage, symlinks=True)
        with open(os.path.join(old_stage, "licenses", "dropped.txt"), "w",
                  encoding="utf-8") as f:
            f.write("dropped\r\n")
        with open(os.path.join(self.dist, "installed-files.nsh"), encoding="utf-8") as f:
            files = f.read()
        with open(os.path.join(old, "files.nsh"), "w", encoding="utf-8") as f:
            f.write(files + '    !insertmacro INSTALLED_FILE "licenses\\dropped.txt"\n')
        self.make_setup("0.9.0", old_stage, f"{old}/files.nsh", f"{old}/setup.exe")
        self.assertEqual(self.run_setup("the older release's setup /S", "/S",
                                        exe=os.path.join(old, "setup.exe")), 0,
                         "the older release's setup: exit code")
        self.prefix.idle("the older release's setup /S")
        dropped = os.path.join(self.dir, "licenses", "dropped.txt")
        self.assertTrue(os.path.isfile(dropped), "the older release did not install its extra file")
        self.assertEqual(self.run_setup("setup /S", "/S"), 0,
                         "setup over the older release: exit code")
        self.prefix.idle("setup /S")
        self.assertFalse(os.path.exists(dropped), "the older release's dropped file stayed behind")
        self.installed_like_zip(self.dir, "setup over the older release")
        self.assertRegex(self.entry("/v", "DisplayVersion") or "",
                         rf"(?m)REG_SZ +{re.escape(b('release'))}$",
                         f"the uninstall entry does not name {b('release')} after the upgrade")
        self.uninstall(self.dir_win, self.dir)
        self.say(f"setup over an older release removed the file it had dropped; the entry names "
                 f"{b('release')}")

    def test_signed_setup(self):
        """A setup signed with Authenticode (TANDREL_SIGN_CERT and TANDREL_SIGN_KEY, as CI signs
        with a throw-away certificate whose root TANDREL_SIGN_CA names) installs silently, and
        what it installs, the window, the tool and the uninstaller, carries signatures that
        verify against that root, as setup's own does; then the signed uninstaller removes it
        all."""
        ca = os.environ.get("TANDREL_SIGN_CA", "")
        if not ca or not os.path.isdir(os.path.join(self.dist, "signatures")):
            cannot_run("the build is not signed: package it with TANDREL_SIGN_CERT and "
                       "TANDREL_SIGN_KEY set, and TANDREL_SIGN_CA naming their root")
        require_programs({"osslsigncode": "osslsigncode"})

        def verify(path, what):
            done = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", path],
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0,
                             f"the signature of {what} does not verify: {done.stdout}{done.stderr}")

        verify(self.setup, "setup")
        self.assertEqual(self.run_setup("signed setup /S", "/S"), 0, "signed setup /S: exit code")
        self.prefix.idle("signed setup /S")
        self.installed_like_zip(self.dir, "signed setup /S")
        for name in ("tandrel.exe", "tandrel-lookup.exe", "Uninstall.exe"):
            verify(os.path.join(self.dir, name), f"the installed {name}")
        self.uninstall(self.dir_win, self.dir)
        self.say("the signed setup installed signed programs and a signed uninstaller, which "
                 "removed them")

    def test_newer_installed_copy(self):
        """Over a newer release, setup /S exits with a code of its own and changes nothing; on
        a Chinese system setup asks first whether to replace it, and No (the default) exits 1,
        nothing changed."""
        newer = os.path.join(self.tmp, "newer")
        os.makedirs(newer)
        self.make_setup("9.0.0", os.path.join(self.dist, "stage", self.product),
                        os.path.join(self.dist, "installed-files.nsh"),
                        os.path.join(newer, "setup.exe"))
        self.assertEqual(self.run_setup("setup /S of 9.0.0", "/S",
                                        exe=os.path.join(newer, "setup.exe")), 0,
                         "the newer release's setup /S: exit code")
        self.prefix.idle("setup /S of 9.0.0")
        before = self.sums(self.dir)

        def unchanged(what):
            self.assertEqual(self.sums(self.dir), before, f"{what} changed the installed files")
            self.assertRegex(self.entry("/v", "DisplayVersion") or "",
                             r"(?m)DisplayVersion +REG_SZ +9\.0\.0$",
                             f"{what}: the uninstall entry no longer names 9.0.0")

        self.assertEqual(self.run_setup("setup /S over 9.0.0", "/S"), NEWER_INSTALLED,
                         "setup /S over a newer release: exit code")
        self.prefix.idle("setup /S over 9.0.0")
        unchanged("setup /S over a newer release")
        self.say(f"setup /S over 9.0.0 exits {NEWER_INSTALLED}, nothing changed")

        setup = self.prefix.start("setup over 9.0.0", self.setup, env={"LC_ALL": "zh_CN.UTF-8"})
        question = wait_until("setup's question over a newer release", self.setup_box, 30)
        wait_until("setup's question to be drawn", lambda: self.painted(question), 10)
        self.shot_screen("wine-setup-newer-installed")
        self.keys(question, "Return")
        self.assertEqual(setup.wait(30, "No to replacing 9.0.0"), 1,
                         "setup's exit code on No over a newer release")
        self.prefix.idle("setup over 9.0.0")
        unchanged("setup answered No over a newer release")
        self.say(f"setup over 9.0.0 asks ({self.dist}/wine-setup-newer-installed.png); No exits 1, "
                 "nothing changed")

    def test_refused_on_windows7(self):
        """On a Windows older than 10 version 1809 setup /S exits with the code of its own
        and installs nothing."""
        self.prefix.windows_version("win7")
        status = self.run_setup("setup /S on Windows 7", "/S")
        self.prefix.idle("setup /S on Windows 7")
        self.assertEqual(status, OLD_WINDOWS, "setup /S on Windows 7: exit code")
        self.assertFalse(os.path.exists(self.dir), "setup /S on Windows 7 installed files")
        self.no_entry("setup /S on Windows 7")
        self.say(f"setup /S with Wine set to Windows 7 exits {OLD_WINDOWS} and installs nothing")


class InstalledCopy(InstallerCase):
    """Cases that start from the copy that setup /S installed, no copy of it running."""

    ctest_prefix = "WineInstalledCopy"

    template = "installed"

    def unchanged(self, before, what):
        """The installed files and the entry are as they were."""
        self.assertEqual(self.sums(self.dir), before, f"{what} changed the installed files")
        self.assertIsNotNone(self.entry("/v", "UninstallString"),
                             f"{what} removed the uninstall entry")

    def uninstall_in_place(self, step):
        """Uninstall.exe /S in place (_?=), which gives the exit code. NSIS reads _?= only
        unquoted, so the folder goes as two words that Wine joins with a space."""
        head, tail = self.dir_win.split(" ", 1)
        return self.run_setup(step, "/S", f"_?={head}", tail, exe=f"{self.dir_win}\\Uninstall.exe")

    def test_setup_over_installed_copy(self):
        """With the program ended, setup /S over the installed copy, which goes first, leaves the
        zip's files."""
        self.assertEqual(self.run_setup("setup /S", "/S"), 0,
                         f"setup /S over the installed copy, {self.product} ended: exit code")
        self.prefix.idle("setup /S")
        self.installed_like_zip(self.dir, "setup over the installed copy")
        self.say(f"with {self.product} ended, setup /S over the installed copy succeeds")

    def test_uninstaller_removes_all(self):
        """The uninstaller removes the files, the shortcut and the uninstall entry."""
        self.uninstall(self.dir_win, self.dir)
        self.say("the uninstaller removed the files, the shortcut and the entry")

    def test_product_name_from_cmake(self):
        """The installer is named by CMake, as the program is: makensis without PRODUCT stops;
        the uninstall entry bears the product's name (and the install folder, the shortcut and
        the entry's key are named by the setting); and a copy of the program run from the zip,
        which only the mutex named after the product tells setup of (its files are not the
        install folder's), makes setup /S exit with the running copy's code, nothing changed."""
        made = subprocess.run(["makensis", "-V1", "-INPUTCHARSET", "UTF8",
                               f"{self.setting('source_dir')}/res/windows/installer.nsi"],
                              capture_output=True, text=True, timeout=300)
        self.assertNotEqual(made.returncode, 0, "makensis built an installer without PRODUCT")
        self.assertIn("PRODUCT is not given", made.stdout + made.stderr,
                      "makensis without PRODUCT failed, not saying why")
        self.assertRegex(self.entry("/v", "DisplayName") or "",
                         rf"(?m)DisplayName +REG_SZ +{re.escape(self.product)}$",
                         f"the uninstall entry is not named {self.product}")
        self.say(f"makensis without PRODUCT stops; the uninstall entry is {self.product}, as "
                 "CMake names the product")

        started, window = self.start_window(os.path.join(self.app, "tandrel.exe"),
                                            "tandrel.exe from the zip")
        before = self.sums(self.dir)
        self.assertEqual(self.run_setup("setup /S while the zip's copy runs", "/S"), RUNNING,
                         "setup /S while the zip's copy runs: exit code")
        self.unchanged(before, "setup /S while the zip's copy runs")
        # The window opens with the focus on its tab strip: back past 正品行货 and the version
        # field to 退出.
        self.keys(window, "shift+Tab", "shift+Tab", "shift+Tab", "space")
        started.wait(30, "退出 in the zip's tandrel.exe")
        self.say(f"while a copy runs from the zip, setup /S exits {RUNNING} (the mutex "
                 f"{self.product}), "
                 "nothing changed")

    def test_rights_left_alone_under_program_files(self):
        """Under Program Files, setup sets no rights, so the folder keeps those it inherits, and
        leaves a file of the user's there in place: setup /S over the installed copy holding one
        exits 0."""
        notes = os.path.join(self.dir, "notes.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("mine\r\n")
        status, trace = self.traced_setup("setup /S over the installed copy", "/S")
        self.assertEqual(status, 0, "setup /S over the installed copy: exit code")
        self.prefix.idle("setup /S over the installed copy")
        self.assertEqual(set_rights(trace), [], "setup set rights under Program Files")
        self.assertTrue(os.path.isfile(notes),
                        "setup removed a file under Program Files that it had not installed")
        os.remove(notes)
        self.installed_like_zip(self.dir, "setup over the installed copy")
        self.say("under Program Files setup sets no rights and leaves a file of the user's")

    def test_setup_and_uninstall_while_running(self):
        """While the installed tandrel.exe runs, setup /S and Uninstall.exe /S change nothing;
        in place they exit with the running copy's code. The uninstaller's usual form (the one Add/Remove Programs starts)
        hands over to a copy of itself in the temporary folder and exits 0 at once, so its result
        is the files and the entry afterwards."""
        self.start_window(f"{self.dir_win}\\tandrel.exe", "the installed tandrel.exe")
        before = self.sums(self.dir)
        self.assertEqual(self.run_setup("setup /S", "/S"), RUNNING,
                         f"setup /S while {self.product} runs: exit code")
        self.unchanged(before, f"setup /S while {self.product} runs")
        self.assertEqual(self.uninstall_in_place("Uninstall.exe /S _?="), RUNNING,
                         f"Uninstall.exe /S _?= while {self.product} runs: exit code")
        self.unchanged(before, f"Uninstall.exe /S _?= while {self.product} runs")
        copies_before = self.copy_folders()
        self.run_setup("Uninstall.exe /S", "/S", exe=f"{self.dir_win}\\Uninstall.exe")
        # The copy runs from a folder ~nsuN.tmp of its own in the temporary folder, which stays
        # there after it ends: one more such folder says that a copy was started.
        wait_until("Uninstall.exe /S to start a copy of itself",
                   lambda: self.copy_folders() > copies_before, 30)
        wait_until("the uninstaller's copy to end",
                   lambda: not self.prefix.pids(r"nsu[0-9A-F]*\.tmp.Un\.exe"), 30)
        self.unchanged(before, f"Uninstall.exe /S while {self.product} runs")
        self.say(f"while {self.product} runs, setup /S and Uninstall.exe /S exit {RUNNING} (in place) "
                 "and "
                 "change nothing")

    def copy_folders(self):
        found = 0
        for root, dirs, _ in os.walk(self.prefix.drive_c("users")):
            found += sum(1 for d in dirs if re.fullmatch(r"~nsu.*\.tmp", d))
        return found

    def test_setup_asks_in_chinese(self):
        """On a Chinese system, setup asks in Chinese to close the program: Cancel exits 1; Retry
        once it has ended goes on to its first page; cancelling there changes nothing."""
        started, _ = self.start_window(f"{self.dir_win}\\tandrel.exe",
                                       "the installed tandrel.exe")
        before = self.sums(self.dir)
        # Wine's message box gives its text to no tool here (Ctrl+C copies nothing), so the
        # caption shows the language it speaks and a screenshot shows the question.
        setup, question = self.ask_setup("the first time")
        caption = self.xdotool("getwindowname", question).strip()
        self.assertEqual(caption, f"{self.product} 安装", "the caption of setup's question")
        wait_until("setup's question to be drawn", lambda: self.painted(question), 10)
        self.shot_screen("wine-setup-while-running")
        self.keys(question, "Escape")
        self.assertEqual(setup.wait(30, "Cancel"), 1, "setup's exit code on Cancel")
        self.unchanged(before, f"setup cancelled while {self.product} runs")
        self.say(f"setup on a Chinese system asks in a box captioned {caption} "
                 f"({self.dist}/wine-setup-while-running.png); Cancel exits 1, nothing changed")

        # Asked again, the user ends it and chooses Retry (the default button): setup goes on to
        # its first page, a window of its own; cancelling that (Esc, then Yes) ends it with
        # nothing changed.
        setup, question = self.ask_setup("the second time")
        # A click on 退出, where UIA puts it: with setup's box in front, Wine 10 keeps the
        # keyboard on the box, whatever window is given the focus.
        self.click("退出")
        self.assertEqual(started.wait(30, "退出 in the installed tandrel.exe"), 0,
                         "the installed tandrel.exe's exit code")
        self.say("the installed tandrel.exe starts and ends on 退出")
        self.keys(question, "Return")
        page = wait_until(f"setup's first page on Retry with {self.product} ended",
                          lambda: self.setup_box(question), 30)
        wait_until("setup's first page to be drawn", lambda: self.painted(page), 10)
        self.shot_screen("wine-setup-after-retry")
        # Esc asks whether to quit setup, in a box of its own; Enter there is Yes.
        self.keys(page, "Escape")
        sure = wait_until("a question on Esc on setup's first page", lambda: self.setup_box(page),
                          30)
        sure_caption = self.xdotool("getwindowname", sure).strip()
        self.keys(sure, "Return")
        setup.wait(30, "the cancel on setup's first page")
        self.unchanged(before, "setup cancelled on its first page")
        self.say(f"Retry once {self.product} has ended goes on to setup's first page "
                 f"({self.dist}/wine-setup-after-retry.png)")
        self.say(f"Esc there asks in a box captioned {sure_caption}; Enter (Yes) ends setup, "
                 "nothing changed")

    def ask_setup(self, when):
        """Starts setup on a Chinese system while the program runs; it and its question, once
        asked."""
        setup = self.prefix.start(f"setup {when}", self.setup, env={"LC_ALL": "zh_CN.UTF-8"})
        question = wait_until(f"setup's question while {self.product} runs, {when}",
                              self.setup_box, 30)
        return setup, question

    def test_files_in_use_block_setup_and_uninstall(self):
        """A copy in another user's session is out of the mutex's reach, but not the files it
        runs from. While tandrel.exe or tandrel-lookup.exe in the install folder is held open
        with no sharing, as a running program holds its own file (here by hold_file.exe, which
        holds no mutex), setup /S, setup /S into another folder, and the uninstaller in place
        exit with the running copy's code and change nothing."""
        elsewhere = self.prefix.drive_c("Apps", "Elsewhere")
        for held_name in ("tandrel.exe", "tandrel-lookup.exe"):
            with self.subTest(held_name):
                held = self.hold(f"{self.dir_win}\\{held_name}")
                before = self.sums(self.dir)
                self.assertEqual(self.run_setup(f"setup /S, {held_name} held", "/S"), RUNNING,
                                 f"setup /S while {held_name} is held: exit code")
                self.unchanged(before, f"setup /S while {held_name} is held")
                self.assertEqual(self.run_setup(f"setup /S /D=, {held_name} held", "/S",
                                                "/D=C:\\Apps\\Elsewhere"), RUNNING,
                                 f"setup /S /D= elsewhere while {held_name} is held: exit code")
                self.unchanged(before, f"setup /S /D= elsewhere while {held_name} is held")
                self.assertFalse(os.path.exists(elsewhere), f"setup /S /D= elsewhere while "
                                 f"{held_name} is held made that folder")
                self.assertEqual(self.uninstall_in_place(f"Uninstall.exe /S _?=, {held_name} held"),
                                 RUNNING,
                                 f"Uninstall.exe /S _?= while {held_name} is held: exit code")
                self.unchanged(before, f"Uninstall.exe /S _?= while {held_name} is held")
                self.release(held)
                self.say(f"while {held_name} is held open, setup /S, setup /S /D= elsewhere and "
                         f"Uninstall.exe /S _?= exit {RUNNING}, nothing changed")

    def test_uninstall_keeps_shortcut_while_files_stay(self):
        """An uninstaller that cannot remove every file (here Qt6Core.dll, held open by
        hold_file.exe as another program might hold it) exits 2 and keeps what starts the
        program and what removes it: the Start-menu shortcut, the uninstall entry and
        Uninstall.exe. Setup /S afterwards installs the whole copy again."""
        held = self.hold(f"{self.dir_win}\\Qt6Core.dll")
        status = self.uninstall_in_place("Uninstall.exe /S _?=, Qt6Core.dll held")
        self.release(held)
        self.assertEqual(status, FAILED, "Uninstall.exe /S _?= with Qt6Core.dll held: exit code")
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "Qt6Core.dll")),
                        "the held Qt6Core.dll is gone")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "tandrel.exe")),
                         "the uninstaller did not remove the files it could")
        self.assertTrue(os.path.isfile(self.link),
                        "the Start-menu shortcut went while Qt6Core.dll stayed")
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "Uninstall.exe")),
                        "Uninstall.exe went while Qt6Core.dll stayed")
        self.assertIsNotNone(self.entry("/v", "UninstallString"),
                             "the uninstall entry went while Qt6Core.dll stayed")
        self.say("with Qt6Core.dll held, Uninstall.exe /S _?= exits 2; the shortcut, the entry "
                 "and Uninstall.exe stay")
        self.assertEqual(self.run_setup("setup /S over what is left", "/S"), 0,
                         "setup /S over what the uninstaller left: exit code")
        self.prefix.idle("setup /S over what is left")
        self.installed_like_zip(self.dir, "setup /S over what the uninstaller left")
        self.assertTrue(os.path.isfile(self.link),
                        "no Start-menu shortcut after setup /S over what the uninstaller left")
        self.say("setup /S over what is left installs the whole copy again")

