#!/bin/sh
# Checks that what the Windows build ships is hardened as cmake/MinGWHardening.cmake means it to
# be, with MinGW's objdump and nm:
#   - every shipped .exe and .dll (the zip's folder) asks Windows for ASLR with 64-bit addresses
#     and for DEP: DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT in its PE header;
#   - every C++ file of the build was compiled with -fstack-protector-strong and
#     -D_FORTIFY_SOURCE=3 (compile_commands.json);
#   - tandrel.exe and tandrel-lookup.exe, as linked (the shipped ones are stripped of symbols),
#     hold the stack protector's __stack_chk_fail and code that reads __stack_chk_guard, and
#     import no libssp-0.dll; tandrel.exe holds fortified functions (__*_chk). The lookup tool
#     makes no call that fortifying can check (no copy into a buffer of a size known when it is
#     compiled), so it has none, as hardening-check would say of such a Linux program.
#   scripts/windows/check-hardening.sh      after scripts/windows/package.sh
# Installs what it needs (as root, or with sudo).
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/build-settings.sh
. scripts/lib/presets.sh
build=$(preset_dir windows)
triplet=x86_64-w64-mingw32
fail() { echo "check-hardening: $*" >&2; exit 1; }
scripts/ensure-packages.sh --for windows-package >/dev/null

product=$(build_setting "$build" TANDREL_PRODUCT_NAME)
stage=$build/dist/stage/$product
[ -f "$stage/tandrel.exe" ] || fail "no $stage/tandrel.exe: run scripts/windows/package.sh first"

bad=$(find "$stage" \( -name '*.exe' -o -name '*.dll' \) | sort | while read -r f; do
    flags=$("$triplet-objdump" -p "$f" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
    for want in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        echo "$flags" | grep -qw "$want" || echo "${f#"$stage"/} lacks $want"
    done
done)
[ -z "$bad" ] || fail "$bad"
echo "check-hardening: $(find "$stage" \( -name '*.exe' -o -name '*.dll' \) | wc -l) shipped programs and DLLs ask for DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT"

python3 - "$build/compile_commands.json" <<'EOF'
import json, sys
entries = [e for e in json.load(open(sys.argv[1])) if e["file"].endswith(".cpp")]
if not entries:
    sys.exit("check-hardening: no C++ file in " + sys.argv[1])
for want in ("-fstack-protector-strong", "-D_FORTIFY_SOURCE=3"):
    missing = [e["file"] for e in entries if want not in e["command"].split()]
    if missing:
        sys.exit(f"check-hardening: compiled without {want}: " + ", ".join(missing))
print(f"check-hardening: all {len(entries)} C++ files compiled with -fstack-protector-strong and -D_FORTIFY_SOURCE=3")
EOF

for program in tandrel tandrel-lookup; do
    exe=$build/bin/$program.exe
    symbols=$("$triplet-nm" "$exe")
    echo "$symbols" | grep -q ' T __stack_chk_fail$' || fail "$program.exe has no __stack_chk_fail"
    echo "$symbols" | grep -q ' R \.refptr\.__stack_chk_guard$' ||
        fail "$program.exe has no code that reads __stack_chk_guard"
    ! "$triplet-objdump" -p "$exe" | grep -q 'DLL Name: libssp' || fail "$program.exe imports libssp"
    checked=$(echo "$symbols" | sed -n 's/^[0-9a-f]* T \(__[a-z]*_chk\)$/\1/p' | sort -u | tr '\n' ' ')
    echo "check-hardening: $program.exe: stack protector in; fortified functions: ${checked:-none}"
done
"$triplet-nm" "$build/bin/tandrel.exe" | grep -q ' T __[a-z]*_chk$' ||
    fail "tandrel.exe holds no fortified function (__*_chk)"
