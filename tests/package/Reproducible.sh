#!/bin/bash
# Checks that the packages are reproducible, and that the source tarball is a working source:
# ROOT's source tarball (dist/primecheck-VERSION.tar.xz, which `make package` made with the rest),
# unpacked at another path, where there is no git, gives with `make package` byte for byte the
# files of ROOT's own build (which `make test` has just made): the source tarball again; each
# release's source package, from which every .deb of that release is built; the .debs of this
# machine's architecture and their .buildinfo files, but for the date of the build that each
# records; the zip and the .msi. Where ROOT's dist/ is not of ROOT's files as they are now, or
# there is no build, a first build from a fresh tarball of them, unpacked, is compared with
# instead. The tarball of a commit names it for `git get-tar-commit-id`.
# The second build leaves out the packages cross-built for other architectures
# (PRIMECHECK_CROSS_BUILDS empty): each is built from that same source package, by the same rules
# and tools, in a root made from the same base, and differs from this machine's build only in its
# compilers, whose output depends on their input alone.
#   Reproducible.sh ROOT
set -eu
root=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || echo "needs root: builds the packages in roots made by pbuilder through sudo"
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
version=$(sed -n 's/^project(primecheck VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
tarball=primecheck-$version.tar.xz

# ROOT's files as they are now, and the commit they are of (unless they have changes).
"$root/tools/packages/source-tarball" "$work/$tarball"
source_commit=$(tar -xOJf "$work/$tarball" "primecheck-$version/SOURCE_COMMIT")
while read -r line; do echo "SOURCE_COMMIT: $line"; done <<< "$source_commit"
commit=$(echo "$source_commit" | sed -n 's/^commit //p')
if echo "$source_commit" | grep -qx 'changes uncommitted'; then
    echo "$tarball holds uncommitted changes: no commit for git get-tar-commit-id"
elif command -v git > /dev/null; then
    named=$(xz -dc "$work/$tarball" | git get-tar-commit-id) ||
        fail "git get-tar-commit-id finds no commit in $tarball"
    [ "$named" = "$commit" ] ||
        fail "git get-tar-commit-id reads $named from $tarball, not $commit"
    echo "git get-tar-commit-id reads $commit from $tarball"
fi

# Builds the packages of the source tarball $1 unpacked at $2; its log goes beside it. The build
# takes the roots that ROOT's build made (or makes them there), and the packages apt downloaded.
build_unpacked() {
    mkdir -p "$2"
    tar -xJf "$1" -C "$2" --strip-components=1
    [ ! -e "$2/.git" ] || fail "$1 holds a .git"
    echo "building $(basename "$1") unpacked in $2"
    local start=$SECONDS
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PRIMECHECK_CROSS_BUILDS= \
        PRIMECHECK_PACKAGE_CACHE="${PRIMECHECK_PACKAGE_CACHE:-$root/build-cache}" \
        make -C "$2" package JOBS="${JOBS:-$(nproc)}" > "$2.log" 2>&1 || {
        tail -n 40 "$2.log" >&2
        fail "make package failed in $2"
    }
    sed -n 's/^[a-z]*: base root .*/  &/p' "$2.log"
    echo "built in $((SECONDS - start)) s"
}

if cmp -s "$work/$tarball" "$root/dist/$tarball" && [ -d "$root/build-deb" ]; then
    reference=$root
else
    echo "no build in $root, or not of its files as they are now: building them twice"
    reference=$work/first/primecheck
    build_unpacked "$work/$tarball" "$reference"
fi
other=$work/a/longer/path/to/the/second/tree
build_unpacked "$reference/dist/$tarball" "$other"

# The files of the second build: those of the reference but the cross-built packages.
cross=$(paste -s -d '|' "$root/tools/packages/cross-architectures")
[ "$(cd "$reference" && ls dist | grep -v -E "_($cross)\.(deb|buildinfo)\$")" = \
    "$(cd "$other" && ls dist)" ] ||
    fail "dist/ holds other files in $reference than in $other, but for those of $cross"
# Prints file $1, without the date of the build where it is a .buildinfo.
undated() {
    case "$1" in
        *.buildinfo) grep -v '^Build-Date: ' "$1" ;;
        *) cat "$1" ;;
    esac
}
sources=$(cd "$other" && ls build-deb/*.dsc build-deb/*.tar.xz)
[ -n "$sources" ] || fail "no source package in $other/build-deb"
for file in $sources $(cd "$other" && ls dist/*); do
    cmp <(undated "$reference/$file") <(undated "$other/$file") ||
        fail "$file differs between $reference and $other (is dist/ from an older make package?)"
    case "$file" in
        *.buildinfo) echo "identical but for Build-Date: $file" ;;
        *) echo "identical: $file $(sha256sum < "$other/$file" | cut -c1-16)" ;;
    esac
done
