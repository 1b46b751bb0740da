#!/bin/sh
# Builds the Windows program (scripts/windows/build.sh) and packs it into the build's dist/:
#   PRODUCT-<version>-win64.zip   a folder PRODUCT/ that runs where it is unpacked
#   PRODUCT-<version>-setup.exe   an installer (NSIS), per machine, with an uninstaller
#   winget/                       the winget manifest of both (scripts/windows/winget-manifest.py)
# PRODUCT being the product's name the build was configured with.
#   scripts/windows/package.sh
# Installs what it needs (as root, or with sudo). Prints what it wrote and the sizes.
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/build-settings.sh
root=$(pwd)
. scripts/lib/presets.sh
build=$(preset_dir windows)
triplet=x86_64-w64-mingw32
fail() { echo "package: $*" >&2; exit 1; }
# The same commit packs into the same bytes: every time in the packages (the PE headers that the
# linker and strip write, the files' times in the zip and the installer) is SOURCE_DATE_EPOCH,
# the commit's time where git knows it; the zip's local times are UTC, lists sort bytewise.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=$(date +%s)
fi
export SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=UTC
umask 022

scripts/ensure-packages.sh --for windows-package
# Signed when a certificate and key are given, or signatures to attach (scripts/windows/sign.sh).
sign=
if [ -n "${TANDREL_SIGN_CERT:-}${TANDREL_SIGN_KEY:-}${TANDREL_SIGNATURES:-}" ]; then
    sign=$root/scripts/windows/sign.sh
    scripts/ensure-packages.sh --for windows-sign
    case ${TANDREL_SIGNATURES:-} in
    '' | /*) ;;
    *) TANDREL_SIGNATURES=$root/$TANDREL_SIGNATURES ;;
    esac
    export TANDREL_SIGNATURES
fi
qt=$(scripts/windows/build.sh | tail -n 1)
version=$(build_setting "$build" TANDREL_RELEASE)
# The installer's name for the product, and the single-instance mutex it looks for, are the
# program's own.
product=$(build_setting "$build" TANDREL_PRODUCT_NAME)
publisher=$(build_setting "$build" TANDREL_DEVELOPER_NAME)
maker=$(build_setting "$build" TANDREL_MAKER_NAME)
copyright=$(build_setting "$build" TANDREL_COPYRIGHT)
site=$(build_setting "$build" TANDREL_MAKER_SITE)
# Add/Remove Programs' "update information" is the page the window's update link opens for the
# version it starts with.
update_url="$site/XiaZai/?cls=12&qq=$(build_setting "$build" TANDREL_PRODUCT_WORD)$(build_setting "$build" TANDREL_VERSION_TEXT)"

dist=$build/dist
stage=$dist/stage/$product
rm -rf "$dist"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licenses/Qt" "$stage/licenses/GCC" \
    "$stage/licenses/MinGW-w64"

cp "$build/bin/tandrel.exe" "$build/bin/tandrel-lookup.exe" "$stage/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
# Qt 6.4 names its Windows style plugin qwindowsvistastyle.dll, Qt 6.8 qmodernwindowsstyle.dll
# (with the Windows 11 style beside Vista's); either draws the window when the skin steps aside.
for style in qwindowsvistastyle qmodernwindowsstyle; do
    if [ -f "$qt/plugins/styles/$style.dll" ]; then cp "$qt/plugins/styles/$style.dll" "$stage/styles/"; fi
done
[ -n "$(ls "$stage/styles")" ] || fail "no Windows style plugin in $qt/plugins/styles"
# The C++ and thread run-times the MinGW compiler links against.
gcc_dir=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" "/usr/$triplet/lib/libwinpthread-1.dll" "$stage/"
# Text files with Windows line ends, so that any editor shows them as written.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
for f in "$qt"/licenses/*.txt; do
    sed 's/$/\r/' "$f" >"$stage/licenses/Qt/${f##*/}"
done
# The run-time DLLs' notices, from the Debian packages they come from: libstdc++ and libgcc are
# GCC's, GPL 3 with the GCC Runtime Library Exception (its text is in GCC's copyright file, the
# GPL's beside it); winpthreads is MinGW-w64's, under the Expat and BSD licences of MinGW-w64's
# copyright file, which also covers the MinGW-w64 run-time every program links statically.
gcc_package=$(dpkg-query -S "$gcc_dir/libstdc++-6.dll" | cut -d: -f1)
mingw_package=$(dpkg-query -S "/usr/$triplet/lib/libwinpthread-1.dll" | cut -d: -f1)
sed 's/$/\r/' "/usr/share/doc/$gcc_package/copyright" >"$stage/licenses/GCC/copyright.txt"
sed 's/$/\r/' /usr/share/common-licenses/GPL-3 >"$stage/licenses/GCC/GPL-3.txt"
sed 's/$/\r/' "/usr/share/doc/$mingw_package/copyright" >"$stage/licenses/MinGW-w64/copyright.txt"
version_of() { dpkg-query -W -f='${Version}' "$1"; }
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }
sources_link() { echo "https://sources.debian.org/src/$(source_of "$1" | tr ' ' /)/"; }
sed 's/$/\r/' >"$stage/licenses/RUNTIMES.txt" <<EOF
libstdc++-6.dll and libgcc_s_seh-1.dll are GCC's C++ and support run-time libraries, under the
GNU General Public License version 3 (GCC/GPL-3.txt) with the GCC Runtime Library Exception
(in GCC/copyright.txt). They come from Debian's package $gcc_package
$(version_of "$gcc_package"), built from the source package $(source_of "$gcc_package"):
$(sources_link "$gcc_package")

libwinpthread-1.dll is winpthreads, MinGW-w64's threads library, under the Expat licence, and
the BSD licence for its pthread.h (MinGW-w64/copyright.txt). The MinGW-w64 run-time that
tandrel.exe and tandrel-lookup.exe link statically is under the licences of the same file. They
come from Debian's package $mingw_package $(version_of "$mingw_package"), built from the
source package $(source_of "$mingw_package"): $(sources_link "$mingw_package")
EOF
# A linked PE file needs no symbol table at all: its imports and exports have tables of their own.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$triplet-strip" --strip-all {} +

# Every DLL a shipped file imports is shipped too, or is part of Windows: our own, Qt's and the
# run-times' names are the ones a missing copy would break.
missing=$(find "$stage" \( -name '*.exe' -o -name '*.dll' \) | while read -r f; do
    "$triplet-objdump" -p "$f" | sed -n 's/^\tDLL Name: //p'
done | sort -u | while read -r dll; do
    case $dll in
    Qt6* | lib*) [ -f "$stage/$dll" ] || echo "$dll" ;;
    esac
done)
[ -z "$missing" ] || fail "imported but not shipped: $missing"

# Signed once stripped, before they are packed: the zip and the installer hold the signed files.
if [ -n "$sign" ]; then
    for program in tandrel.exe tandrel-lookup.exe; do "$sign" "$program" "$stage/$program"; done
fi

chmod -R u=rwX,go=rX "$dist/stage"
find "$dist/stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$dist/stage" && find "$product" | sort | zip -q9X -@ "$root/$dist/$product-$version-win64.zip")
# 7-Zip's deflate, entry by entry: any unzip reads it, and it is 3 to 4 % smaller than zip's.
advzip -z -2 "$dist/$product-$version-win64.zip" >/dev/null

# What an installed copy holds, for the uninstaller, which removes exactly that, and for setup,
# which takes a folder holding nothing else for a copy of its own: every file, then every folder
# deepest first, as paths inside the install folder.
files=$dist/installed-files.nsh
dirs=$dist/installed-dirs.nsh
(cd "$stage" && find . -type f | sed 's|^\./||; s|/|\\|g' | sort |
    sed 's|^\(.*\)$|    !insertmacro INSTALLED_FILE "\1"|') >"$files"
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r |
    sed 's|^\(.*\)$|    !insertmacro INSTALLED_DIR "\1"|') >"$dirs"
# The files' own sizes, which are the same on every file system.
size_kb=$(find "$stage" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", (s + 1023) / 1024 }')
makensis -V2 -INPUTCHARSET UTF8 -DPRODUCT="$product" -DPUBLISHER="$publisher" \
    -DMAKER="$maker" -DCOPYRIGHT="$copyright" -DSITE="$site" -DUPDATE_URL="$update_url" \
    -DVERSION="$version" -DSTAGE="$root/$stage" -DICON="$root/res/windows/tandrel.ico" \
    -DOUTFILE="$root/$dist/$product-$version-setup.exe" -DFILES="$root/$files" -DDIRS="$root/$dirs" \
    -DSIZE_KB="$size_kb" ${sign:+-DSIGN="$sign"} res/windows/installer.nsi

# The winget manifest, naming the setup and the zip as they are published (TANDREL_DOWNLOAD_URL).
python3 scripts/windows/winget-manifest.py "$build" "$dist/$product-$version-setup.exe" \
    "$dist/$product-$version-win64.zip" "$dist/winget" >/dev/null

echo "package: the folder holds $(find "$stage" -type f | wc -l) files, $(du -sh "$stage" | cut -f1)"
# Each program's and DLL's share of the download, for the CI log.
(cd "$stage" && find . \( -name '*.exe' -o -name '*.dll' \) -printf '%s %P\n' | sort -k2 |
    while read -r size file; do echo "package:   $file $size bytes"; done)
for f in "$dist/$product-$version-win64.zip" "$dist/$product-$version-setup.exe"; do
    echo "package: $f $(du -h "$f" | cut -f1) ($(stat -c %s "$f") bytes)"
done
