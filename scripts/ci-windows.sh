#!/bin/sh
# The Windows resources, checked on Linux with MinGW's windres:
#   - the resource script the build writes from res/windows/tandrel.rc.in compiles, and read back
#     it holds one icon group of ten images, the manifest, and a version block with the project's
#     configured version;
#   - tandrel-lookup.rc likewise holds the tool's own version block and its manifest;
#   - both manifests are well-formed XML asking for no elevation and naming Windows 10 and 11 as
#     supported, the window's also for common controls 6.
# The Windows program itself, its single-instance claim across processes and its shell hand-over
# are built and run under Wine by scripts/windows/test-under-wine.sh.
# Uses the build directory of scripts/dev.sh (build/), configured again here so it follows the
# CMake files. Installs what it needs (as root, or with sudo). Prints the time each step took.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/build-settings.sh
build=build

WINDRES=x86_64-w64-mingw32-windres

start=$(date +%s.%N)
step() {
    now=$(date +%s.%N)
    awk -v what="$1" -v a="$start" -v b="$now" \
        'BEGIN { printf "ci-windows: %-40s %6.1f s\n", what, b - a }'
    start=$now
}

# What configuring the Linux build below needs.
scripts/dev.sh configure >/dev/null
scripts/ensure-packages.sh --for windows-resources
step "packages, configure build/"

out=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-windows.XXXXXX")
trap 'rm -rf "$out"' EXIT HUP INT TERM

# The version as configured, in the four numbers of the version blocks.
version=$(build_setting "$build" TANDREL_VERSION)
product=$(build_setting "$build" TANDREL_PRODUCT_NAME)
case "$version" in
*.*.*.*) ;;
*) echo "ci-windows: no four-number version in $build/tandrel-settings.txt: '$version'" >&2; exit 1 ;;
esac
step "version read back ($version)"

# Compiles a resource script, reads the object back as a script and fails on any pattern missing
# from it.
check_resources() { # NAME RC PATTERN...
    name=$1 rc=$2
    shift 2
    "$WINDRES" -I res/windows "$rc" -O coff -o "$out/$name.o"
    "$WINDRES" -J coff -i "$out/$name.o" -O rc >"$out/$name.rc"
    for want in "$@"; do
        grep -q "$want" "$out/$name.rc" || { echo "ci-windows: $name resources lack: $want" >&2; exit 1; }
    done
}
commas=$(echo "$version" | sed 's/\./, /g')
# The window: one icon group of ten images, the version block, the manifest.
check_resources tandrel "$build/res/windows/tandrel.rc" \
    '"MAINICON" 14 /\* RT_GROUP_ICON \*/' 'Has 10 elements' \
    "^ *FILEVERSION $commas\$" "^ *PRODUCTVERSION $commas\$" \
    '^1 24 /\* RT_MANIFEST \*/'
# tandrel-lookup.exe has a version block of its own, naming it, and its own manifest.
check_resources tandrel-lookup "$build/res/windows/tandrel-lookup.rc" \
    "^ *FILEVERSION $commas\$" "^ *PRODUCTVERSION $commas\$" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
    'VALUE "OriginalFilename", "tandrel-lookup.exe"' "VALUE \"ProductName\", \"$product\"" \
    'VALUE "Translation", 0x409, 1252' '^1 24 /\* RT_MANIFEST \*/'
# Both version blocks say who made the file and what it is, in the settings' words: the window's
# in Chinese, in a Chinese (PRC) block of UTF-16 text, the tool's in English.
maker=$(build_setting "$build" TANDREL_MAKER_NAME)
copyright=$(build_setting "$build" TANDREL_COPYRIGHT)
for block in "tandrel 080404B0 0x804,1200 $product 食物热量查询" \
    "tandrel-lookup 040904E4 0x409,1252 $product food energy lookup (command line)"; do
python3 - "$out/${block%% *}.rc" "$block" "$maker" "$copyright" "$version" "$product" <<'EOF'
import re
import sys

rc, block, maker, copyright, version, product = sys.argv[1:]
name, lang, translation, description = block.split(" ", 3)
text = open(rc, encoding="utf-8").read()


def unquote(value):
    # windres writes L"..." with \xHHHH and octal escapes for what is not ASCII
    wide = value.startswith("L")
    body = value[2 if wide else 1:-1].replace('""', '"')
    return re.sub(r"\\x([0-9a-fA-F]{4})|\\([0-7]{1,3})",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else chr(int(m.group(2), 8)),
                  body)


blocks = re.findall(r'BLOCK "([0-9A-Fa-f]{8})"\s*BEGIN(.*?)END', text, re.S)
if [b[0] for b in blocks] != [lang]:
    sys.exit(f"ci-windows: {name} has the string blocks {[b[0] for b in blocks]}, not {lang}")
values = {k: unquote(v) for k, v in re.findall(r'VALUE "(\w+)", (L?"(?:[^"]|"")*")', blocks[0][1])}
want = {"CompanyName": maker, "FileDescription": description, "FileVersion": version,
        "InternalName": name, "LegalCopyright": copyright, "OriginalFilename": name + ".exe",
        "ProductName": product, "ProductVersion": version}
if values != want:
    sys.exit(f"ci-windows: {name}'s version block holds {values}, not {want}")
if not re.search(r'VALUE "Translation", ' + translation.replace(",", r", ") + r"\s*$", text, re.M):
    sys.exit(f"ci-windows: {name}'s translation is not {translation}")
EOF
done
step "resources and version blocks (windres)"
# The window's manifest asks for common controls 6; the console tool's has no controls to ask for.
for manifest in tandrel:controls tandrel-lookup:; do
python3 - "res/windows/${manifest%:*}.manifest" "${manifest#*:}" <<'EOF'
import sys
import xml.etree.ElementTree as ET

ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "c": "urn:schemas-microsoft-com:compatibility.v1"}
root = ET.parse(sys.argv[1]).getroot()
ids = [(i.get("name"), i.get("version"), i.get("processorArchitecture"),
        i.get("publicKeyToken"), i.get("language"))
       for i in root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)]
want = [("Microsoft.Windows.Common-Controls", "6.0.0.0", "*", "6595b64144ccf1df", "*")]
if ids != (want if sys.argv[2] == "controls" else []):
    sys.exit(f"ci-windows: {sys.argv[1]} depends on {ids}")
levels = [(e.get("level"), e.get("uiAccess")) for e in root.findall(
    "v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)]
if levels != [("asInvoker", "false")]:
    sys.exit(f"ci-windows: {sys.argv[1]} asks for {levels}")
# Windows 10 and 11 have one id; without it Windows treats the program as written for 8.
oses = [e.get("Id") for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)]
if oses != ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]:
    sys.exit(f"ci-windows: {sys.argv[1]} names the systems {oses}, not Windows 10 and 11")
EOF
done
step "manifests"
