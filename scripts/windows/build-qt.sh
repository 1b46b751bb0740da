#!/bin/sh
# Builds Qt's base module for 64-bit Windows with MinGW-w64, from Debian's own source package of
# the same version as the Linux Qt (whose moc, rcc and uic serve as host tools), and installs it
# into a cache outside the checkout. Nothing is packaged for this and nothing else is reachable.
# The release build is made on Debian 13 (Qt 6.8, a long-term-support release); Debian 12's
# Qt 6.4 still builds, for a quick look on such a machine.
#   scripts/windows/build-qt.sh          build unless the cache is complete; print its prefix last
#   scripts/windows/build-qt.sh --print  only print the prefix the cache would have
# The cache is keyed by the Qt version and a hash of the configure options and the toolchain
# file, so changing either builds a fresh Qt beside the old one (docs/DEVELOPING.md says how long it takes).
# Installs what it needs (as root, or with sudo).
set -eu
cd "$(dirname "$0")/../.."
root=$(pwd)

TOOLCHAIN=$root/cmake/mingw-w64-x86_64.cmake
# The Linux Qt decides which Qt is built: only its own version's host tools fit.
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || host_qt=
QT_VERSION=${host_qt%%+*}
case $QT_VERSION in
6.4.* | 6.8.*) ;;
'') echo "build-qt: no qt6-base-dev installed: run scripts/dev.sh packages first" >&2; exit 1 ;;
*) echo "build-qt: the Linux Qt is $host_qt; this script knows how to build 6.4 and 6.8" >&2; exit 1 ;;
esac
# Only what the window needs, accessibility included for the screen-reader names. Without
# Direct2D, 6.4.2 links qwindows.dll only with DirectWrite 3 off as well.
CONFIGURE_OPTIONS="-release -shared -nomake examples -nomake tests
    -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz -qt-doubleconversion
    -no-libjpeg -no-icu -no-opengl -no-dbus -no-direct2d
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml -no-feature-testlib -no-feature-tabletevent -no-feature-directwrite3"
# 6.8.2's font code does not compile without Direct2D, so only its Direct2D plugin is left out;
# with Direct2D built, text at scales other than 1 is drawn by DirectWrite, not GDI. 6.8 is made
# smaller for the download (docs/PERFORMANCE.md, "The Windows download"): optimised for size,
# which starts as fast under Wine; FreeType left out by its feature, which -no-freetype leaves
# in; no PDF, no MIME database, no image formats but PNG and XPM (Qt's own pictures and
# cursors); no Direct3D 12 back end (below). The options are the cache key: change 6.4's and
# its cached Qt is built again.
LEAVE_OUT=
case $QT_VERSION in
6.8.*)
    CONFIGURE_OPTIONS="-release -optimize-size -shared -nomake examples -nomake tests -unity-build
    -qt-zlib -qt-pcre -qt-libpng -no-freetype -qt-harfbuzz -qt-doubleconversion
    -no-libjpeg -no-gif -no-icu -no-opengl -no-dbus
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml -no-feature-testlib -no-feature-tabletevent -no-feature-directwrite3
    -no-feature-direct2d1_1 -no-feature-textodfwriter -no-feature-textmarkdownreader
    -no-feature-textmarkdownwriter
    -no-feature-freetype -no-feature-pdf -no-feature-mimetype-database
    -no-feature-imageformat_bmp -no-feature-imageformat_ppm -no-feature-imageformat_xbm"
    # Built on Windows whatever the options; the window draws with the raster engine alone.
    LEAVE_OUT="the Direct3D 12 back end (src/gui/rhi/qrhid3d12*, D3D12MemAlloc.cpp)"
    ;;
esac

# Two builds of one Qt give the same DLLs: the build folder's path is left out of them, and every
# time the build writes (the PE headers' and export tables' time stamps, the gzip header of the
# MIME database in Qt6Core.dll) is the source package's date, as dpkg-buildpackage sets it.
# Named in the key, so that a cache built before is built again.
REPRODUCIBLE="-ffile-prefix-map of the build folder; SOURCE_DATE_EPOCH of debian/changelog"
# 6.4, which leaves nothing out, keeps the key it had.
key=$( (echo "$CONFIGURE_OPTIONS"; cat "$TOOLCHAIN"; echo "$REPRODUCIBLE"
    [ -z "$LEAVE_OUT" ] || echo "leaving out $LEAVE_OUT") | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tandrel
prefix=$cache/qt-$QT_VERSION-mingw64-$key

if [ "${1:-}" = --print ]; then
    echo "$prefix"
    exit 0
fi
say() { echo "build-qt: $*" >&2; }

if [ -f "$prefix/.complete" ]; then
    say "cached: $prefix"
    echo "$prefix"
    exit 0
fi

# Two builds of one Qt at once would unpack and delete each other's folders: a second one waits
# for the first here, then finds the cache complete.
mkdir -p "$cache"
exec 9>"$prefix.lock"
if ! flock -n 9; then
    say "waiting for the build of $prefix that another run started"
    flock 9
fi
if [ -f "$prefix/.complete" ]; then
    say "cached: $prefix"
    echo "$prefix"
    exit 0
fi

started=$(date +%s)
elapsed() { t=$(($(date +%s) - started)); printf '%dm%02ds' $((t / 60)) $((t % 60)); }

# Standard output carries the prefix alone (build.sh reads it), so what apt says goes to stderr.
scripts/ensure-packages.sh --for windows-qt >&2

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

# apt-get source needs a deb-src entry. Debian 12's images name their mirror in deb822 form
# only for binaries; add the same mirror, suites and components for sources.
# shellcheck disable=SC2016 # apt's own format field, not a shell expansion
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
    list=/etc/apt/sources.list.d/tandrel-deb-src.sources
    src=/etc/apt/sources.list.d/debian.sources
    [ -f "$src" ] || { say "no deb-src entry and no $src to derive one from"; exit 1; }
    say "adding a deb-src entry for the configured Debian mirror: $list"
    sed 's/^Types:.*/Types: deb-src/' "$src" | $sudo tee "$list" >/dev/null
    $sudo apt-get update >&2
fi

work=$cache/qt-$QT_VERSION-mingw64-$key.work
rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"

say "[1/4] fetching the source of qt6-base $host_qt ($(elapsed))"
# Same Debian revision as the host tools, with Debian's patches applied.
apt-get source -q "qt6-base=$host_qt" >source.log 2>&1 || { cat source.log >&2; exit 1; }
srcdir=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$srcdir" ] || { say "no source directory after apt-get source"; exit 1; }
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$srcdir/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
if [ -n "$LEAVE_OUT" ]; then
    # Qt compiles the back end out itself where the SDK's d3d12.h lacks ID3D12Device2; this
    # takes that branch. Its memory allocator is used by nothing else.
    sed -i 's/^#ifdef __ID3D12Device2_INTERFACE_DEFINED__$/#if 0/' \
        "$srcdir/src/gui/rhi/qrhid3d12_p.h" "$srcdir/src/gui/rhi/qrhid3d12.cpp"
    sed -i '/D3D12MemAlloc\.cpp/d' "$srcdir/src/gui/CMakeLists.txt"
fi

say "[2/4] configuring into $prefix ($(elapsed))"
mkdir build
cd build
# shellcheck disable=SC2086 # one option per word
"../$srcdir/configure" -prefix "$prefix" -qt-host-path /usr $CONFIGURE_OPTIONS -- \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$work/=" -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$work/=" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1 ||
    { tail -n 60 configure.log >&2; exit 1; }

# CMAKE_BUILD_PARALLEL_LEVEL bounds it on a machine that others share.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
say "[3/4] building with $jobs jobs; Qt prints many harmless dllimport warnings, kept in $work/build/build.log ($(elapsed))"
# Progress every minute, so a long, quiet build is visibly alive.
(
    while sleep 60; do
        line=$(grep -o '^\[[0-9]*/[0-9]*\]' build.log 2>/dev/null | tail -n 1)
        say "  ${line:-starting} ($(elapsed))"
    done
) &
ticker=$!
trap 'kill $ticker 2>/dev/null || true' EXIT
cmake --build . --parallel "$jobs" >build.log 2>&1 || { grep -B2 -A20 'FAILED' build.log | head -n 80 >&2; exit 1; }
kill $ticker 2>/dev/null || true

say "[4/4] installing ($(elapsed))"
cmake --install . >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
# The LGPL asks that its text, and the GPL's it builds on, travel with the DLLs; Debian's
# copyright file names the bundled third-party code and its licences. Kept beside the build so
# the packages take them from here once the source is gone.
mkdir -p "$prefix/licenses"
for f in LGPL-3.0-only GPL-3.0-only GPL-2.0-only; do
    cp "$work/$srcdir/LICENSES/$f.txt" "$prefix/licenses/"
done
cp "$work/$srcdir/debian/copyright" "$prefix/licenses/debian-copyright.txt"
changes="Debian's patches, no others"
[ -z "$LEAVE_OUT" ] ||
    changes="Debian's patches, and $LEAVE_OUT left out by scripts/windows/build-qt.sh of the program's source"
cat >"$prefix/licenses/SOURCE.txt" <<EOF
These Qt libraries are Qt $QT_VERSION (the qtbase module), built from Debian's source
package qt6-base, version $host_qt ($changes), with MinGW-w64 and these
configure options:
$(echo "$CONFIGURE_OPTIONS" | tr -s ' \n' ' ')

The source: apt-get source qt6-base=$host_qt on Debian $(cut -d. -f1 /etc/debian_version), or https://download.qt.io/archive/qt/
They are used under the GNU Lesser General Public License version 3 (LGPL-3.0-only.txt).
EOF
cd "$cache"
# The build directory is several hundred MB; only the installed prefix is kept.
rm -rf "$work"
echo "$host_qt $CONFIGURE_OPTIONS" | tr -s ' \n' ' ' >"$prefix/.complete"
say "done in $(elapsed): $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
