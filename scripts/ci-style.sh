#!/bin/sh
# CI: the tree stays as clean as it is. clang-format (the committed .clang-format) over the C++
# sources, shellcheck over every shell script and pyflakes over every Python script; any finding
# fails the run.
#   scripts/ci-style.sh
# Installs clang-format, shellcheck and pyflakes when they are missing.
set -eu
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh --for style >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-style.XXXXXX")
trap 'rm -rf "$tmp"' EXIT HUP INT TERM
status=0

# Everything the compiler reads from the checkout; generated and build files are not ours.
find src tools tests bench \( -name '*.cpp' -o -name '*.h' \) -type f | sort >"$tmp/cpp"
xargs -d '\n' clang-format --dry-run -Werror <"$tmp/cpp" || status=1
echo "ci-style: clang-format over $(wc -l <"$tmp/cpp") files"

# The program a file's #! line names ("sh", "bash", "python3"), through env too; nothing for a
# file without one.
interpreter() {
    sed -n '1{s|^#![[:space:]]*||p;};q' "$1" | awk '
        { p = $1; if (p ~ /\/env$/) { p = $2; if (p == "-S") p = $3 } }
        END { sub(/.*\//, "", p); print p }'
}

# Every file git would commit, new ones included, so that build folders stay out whatever their
# names. A script is one by its extension or, without an extension, by its #! line.
git ls-files --cached --others --exclude-standard | sort -u >"$tmp/files"
: >"$tmp/sh"
: >"$tmp/py"
while IFS= read -r f; do
    [ -f "$f" ] || continue
    case $f in
    *.sh) echo "$f" >>"$tmp/sh" ;;
    *.py) echo "$f" >>"$tmp/py" ;;
    *)
        case ${f##*/} in *.*) continue ;; esac
        case $(interpreter "$f") in
        sh | bash | dash) echo "$f" >>"$tmp/sh" ;;
        python | python3) echo "$f" >>"$tmp/py" ;;
        esac
        ;;
    esac
done <"$tmp/files"

# -x follows the helpers they source; the paths they source resolve from the top.
xargs -r -d '\n' shellcheck -x <"$tmp/sh" || status=1
echo "ci-style: shellcheck over $(wc -l <"$tmp/sh") scripts"

# Debian's own Python, where the package put pyflakes, whatever python3 comes first in PATH.
xargs -r -d '\n' /usr/bin/python3 -m pyflakes <"$tmp/py" || status=1
echo "ci-style: pyflakes over $(wc -l <"$tmp/py") scripts"
exit "$status"
