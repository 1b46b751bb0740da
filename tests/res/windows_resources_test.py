"""The Windows resources, checked on Linux with MinGW's windres: the resource scripts the build
writes from res/windows/*.rc.in compile, and read back they hold what Windows shows in a file's
properties (the icons, the version block in the build's words) and the manifests, which must ask
for no elevation and name Windows 10 and 11, the window's also common controls 6."""

import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import harness

WINDRES = "x86_64-w64-mingw32-windres"

# What each program's version block describes it as, in which language and code page: the
# window's in Chinese (PRC), in UTF-16, the tool's in English (United States), Windows Latin-1.
PROGRAMS = {
    "tandrel": ("080404B0", "0x804, 1200", "{product} 食物热量查询"),
    "tandrel-lookup": ("040904E4", "0x409, 1252", "{product} food energy lookup (command line)"),
}


def unquote(value):
    """A windres string as text: it writes L"..." with \\xHHHH and octal escapes for what is
    not ASCII."""
    wide = value.startswith("L")
    body = value[2 if wide else 1:-1].replace('""', '"')
    return re.sub(r"\\x([0-9a-fA-F]{4})|\\([0-7]{1,3})",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else chr(int(m.group(2), 8)),
                  body)


class WindowsResources(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_programs({WINDRES: "binutils-mingw-w64-x86-64",
                                  # windres preprocesses with MinGW's C compiler.
                                  "x86_64-w64-mingw32-gcc": "gcc-mingw-w64-x86-64-posix"})
        folder = tempfile.TemporaryDirectory(prefix="tandrel-resources.")
        cls.addClassCleanup(folder.cleanup)
        source = cls.setting("source_dir")
        cls.scripts = {}
        for name in PROGRAMS:
            rc = os.path.join(cls.setting("binary_dir"), "res", "windows", f"{name}.rc")
            coff = os.path.join(folder.name, f"{name}.o")
            # Compiled, then read back as a script: what the linker puts into the program.
            for command in ([WINDRES, "-I", "res/windows", rc, "-O", "coff", "-o", coff],
                            [WINDRES, "-J", "coff", "-i", coff, "-O", "rc"]):
                done = subprocess.run(command, cwd=source, capture_output=True, text=True,
                                      timeout=60)
                if done.returncode != 0:
                    raise AssertionError(f"{' '.join(command)} failed: {done.stderr}")
            cls.scripts[name] = done.stdout
        cls.version = cls.setting("version")
        cls.assert_four_numbers(cls.version)

    @staticmethod
    def assert_four_numbers(version):
        if not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", version):
            raise AssertionError(f"the build's version {version!r} is not four numbers")

    def assert_holds(self, name, patterns):
        missing = [p for p in patterns if not re.search(p, self.scripts[name], re.M)]
        self.assertEqual(missing, [], f"{name}'s resources lack these; they hold:\n"
                         f"{self.scripts[name][:3000]}")

    def test_window_holds_its_icons_version_and_manifest(self):
        commas = self.version.replace(".", ", ")
        self.assert_holds("tandrel", [
            r'"MAINICON" 14 /\* RT_GROUP_ICON \*/', "Has 10 elements",
            rf"^ *FILEVERSION {commas}$", rf"^ *PRODUCTVERSION {commas}$",
            r"^1 24 /\* RT_MANIFEST \*/"])

    def test_lookup_holds_its_own_version_and_manifest(self):
        commas = self.version.replace(".", ", ")
        self.assert_holds("tandrel-lookup", [
            rf"^ *FILEVERSION {commas}$", rf"^ *PRODUCTVERSION {commas}$",
            r"^1 24 /\* RT_MANIFEST \*/"])

    def test_version_blocks_say_who_made_what(self):
        product = self.setting("product_name")
        for name, (block, translation, description) in PROGRAMS.items():
            with self.subTest(name):
                text = self.scripts[name]
                blocks = re.findall(r'BLOCK "([0-9A-Fa-f]{8})"\s*BEGIN(.*?)END', text, re.S)
                self.assertEqual([b[0] for b in blocks], [block], "the string blocks")
                values = {k: unquote(v) for k, v in
                          re.findall(r'VALUE "(\w+)", (L?"(?:[^"]|"")*")', blocks[0][1])}
                self.assertEqual(values, {
                    "CompanyName": self.setting("maker_name"),
                    "FileDescription": description.format(product=product),
                    "FileVersion": self.version, "InternalName": name,
                    "LegalCopyright": self.setting("copyright"),
                    "OriginalFilename": name + ".exe", "ProductName": product,
                    "ProductVersion": self.version})
                self.assertRegex(text, re.compile(
                    rf'VALUE "Translation", {re.escape(translation)}\s*$', re.M))

    def test_manifests_ask_for_no_elevation_on_windows_10_and_11(self):
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "c": "urn:schemas-microsoft-com:compatibility.v1"}
        controls = [("Microsoft.Windows.Common-Controls", "6.0.0.0", "*", "6595b64144ccf1df",
                     "*")]
        # The console tool has no controls to ask for.
        for name, dependencies in (("tandrel", controls), ("tandrel-lookup", [])):
            with self.subTest(name):
                root = ET.parse(os.path.join(self.setting("source_dir"), "res", "windows",
                                             f"{name}.manifest")).getroot()
                ids = [(i.get("name"), i.get("version"), i.get("processorArchitecture"),
                        i.get("publicKeyToken"), i.get("language")) for i in root.findall(
                            "v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)]
                self.assertEqual(ids, dependencies, "the assemblies it depends on")
                levels = [(e.get("level"), e.get("uiAccess")) for e in root.findall(
                    "v3:trustInfo/v3:security/v3:requestedPrivileges/"
                    "v3:requestedExecutionLevel", ns)]
                self.assertEqual(levels, [("asInvoker", "false")], "the rights it asks for")
                # Windows 10 and 11 share one id; without it Windows treats the program as
                # written for Windows 8.
                oses = [e.get("Id") for e in root.findall(
                    "c:compatibility/c:application/c:supportedOS", ns)]
                self.assertEqual(oses, ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"],
                                 "the systems it names")
