"""tandrel-lookup.exe under Wine."""

import os
import re
import subprocess

from harness.wine import windows_path
from wine_case import WineCase

# What tandrel-lookup.exe may import: the C run-time (msvcrt, or the UCRT and its api-ms-win
# sets) and system DLLs, all part of Windows.
WINDOWS_DLL = r"(kernel32|user32|advapi32|shell32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll"
RUN_TIMES = ("libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll")


def lines(output):
    return output.count(b"\n")


class LookupTool(WineCase):
    ctest_prefix = "WineLookup"

    def lookup(self, what, keys, cwd=None, env=None):
        exe = "tandrel-lookup.exe" if cwd else os.path.join(self.app, "tandrel-lookup.exe")
        return self.prefix.wine(f"tandrel-lookup.exe {what}", exe, *keys, cwd=cwd, env=env)

    def test_lookup_tool(self):
        """tandrel-lookup.exe prints what the Linux build prints, byte for byte, and its exit
        codes. It carries its own C++ run-time and imports Windows' DLLs only, so it also answers
        copied alone into an empty folder, and there loads no other program's libstdc++-6.dll
        first on PATH."""
        cases = [("苹果", 0, ["苹果"]), ("a key in another case (vc)", 0, ["vc"]),
                 ("a key without match", 1, ["没有这种食物"]), ("without a key", 2, [])]
        for what, want, keys in cases:
            with self.subTest(what):
                done = self.lookup(what, keys)
                self.assertEqual(done.returncode, want, f"tandrel-lookup.exe {what}: exit code")
                if want == 2:
                    self.assertEqual(done.stdout, b"",
                                     f"tandrel-lookup.exe {what} printed on standard output")
                else:
                    self.assertEqual(done.stdout, self.linux_lookup(*keys),
                                     f"tandrel-lookup.exe {what} printed other bytes than the "
                                     "Linux build")
                if keys == ["苹果"]:
                    self.assertEqual(lines(done.stdout), 17, "苹果 gave other than 17 lines")
                self.say(f"tandrel-lookup.exe {what}: exit {done.returncode}, "
                         f"{lines(done.stdout)} lines")
        self.imports_only_windows()
        self.alone()

    def imports_only_windows(self):
        listing = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                                  os.path.join(self.app, "tandrel-lookup.exe")],
                                 capture_output=True, text=True, timeout=60).stdout
        imports = [line.split("DLL Name: ", 1)[1].strip().lower()
                   for line in listing.split("\n") if line.startswith("\tDLL Name: ")]
        self.assertTrue(imports, "objdump lists no DLL that tandrel-lookup.exe imports")
        others = [dll for dll in imports if not re.fullmatch(WINDOWS_DLL, dll)]
        self.assertEqual(others, [], "tandrel-lookup.exe imports DLLs that are not Windows'")
        self.say(f"tandrel-lookup.exe imports {' '.join(imports)} and nothing else")

    def alone(self):
        """Copied alone into an empty folder and started there, with nothing on PATH and then
        with a folder of junk under the run-times' names first on PATH, as another program's
        would be (a program that imports them stops at the junk: Wine reports the bad image and
        ends it)."""
        alone = os.path.join(self.tmp, "alone")
        foreign = os.path.join(self.tmp, "foreign")
        os.makedirs(alone)
        os.makedirs(foreign)
        subprocess.run(["cp", os.path.join(self.app, "tandrel-lookup.exe"), alone], check=True)
        for dll in RUN_TIMES:
            with open(os.path.join(foreign, dll), "wb") as f:
                f.write(b"not a DLL\r\n")
        junk = windows_path(foreign)
        # WINEPATH goes before the rest of the Windows PATH: the junk is met first.
        path = self.prefix.wine("PATH with WINEPATH", "cmd", "/c", "echo %PATH%", cwd=alone,
                                env={"WINEPATH": junk}).stdout.decode(errors="replace")
        self.assertTrue(path.replace("\r", "").startswith(junk + ";"),
                        f"WINEPATH does not put {junk} first on the Windows PATH: {path}")
        want = self.linux_lookup("苹果")
        for first in ("", junk):
            what = "alone in an empty folder" + (", junk run-times first on PATH" if first else "")
            done = self.lookup(what, ["苹果"], cwd=alone, env={"WINEPATH": first})
            self.assertEqual(done.returncode, 0, f"tandrel-lookup.exe {what}: exit code")
            self.assertEqual(done.stdout, want,
                             f"tandrel-lookup.exe {what} printed other bytes than the Linux build")
            self.say(f"tandrel-lookup.exe {what}: exit 0, {lines(done.stdout)} lines")
