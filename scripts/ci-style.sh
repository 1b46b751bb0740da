#!/bin/sh
# CI: the tree stays as clean as it is. clang-format (the committed .clang-format) over the C++
# sources and shellcheck over the shell scripts; either finding fails the run.
#   scripts/ci-style.sh
# Installs clang-format and shellcheck when they are missing.
set -eu
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh clang-format shellcheck >/dev/null

list=$(mktemp "${TMPDIR:-/tmp}/tandrel-style.XXXXXX")
trap 'rm -f "$list"' EXIT HUP INT TERM
status=0

# Everything the compiler reads from the checkout; generated and build files are not ours.
find src tools tests bench \( -name '*.cpp' -o -name '*.h' \) -type f | sort >"$list"
xargs clang-format --dry-run -Werror <"$list" || status=1
echo "ci-style: clang-format over $(wc -l <"$list") files"

# -x follows the helpers they source; the paths they source resolve from the top.
{ echo .ci/run; find scripts bench res -name '*.sh' -type f | sort; } >"$list"
xargs shellcheck -x <"$list" || status=1
echo "ci-style: shellcheck over $(wc -l <"$list") scripts"
exit "$status"
