# shellcheck shell=sh
# Sourced by the scripts that build from a copy of the checkout.
#
# copy_tree DEST
#   Copies the tree in the current folder into DEST (which exists): the files git would commit,
#   new ones included, where git knows the tree; elsewhere (a copy made by scripts/in-debian.sh)
#   every file but the build folders' and dist/'s. A tracked file deleted in the working tree is
#   left out, as it would be from the next commit.
copy_tree() {
    if git rev-parse --git-dir >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard
    else
        find . -path './build*' -prune -o -path './dist' -prune -o ! -type d -print0
    fi | tar --null --no-recursion --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$1" -xf -
}
