#!/bin/bash
# Checks that the packages are reproducible: `make package` in a fresh clone of the last commit,
# at another path, gives byte for byte the files of ROOT's own (which `make test` has just made):
# each release's source package, from which every .deb of that release is built; the .debs of this
# machine's architecture and their .buildinfo files, but for the date of the build that each
# records; the zip and the .msi. When ROOT holds changes not yet committed, its build is not of that
# commit, and a second clone is built to compare with instead; so too when ROOT has no build.
# The second build leaves out the packages cross-built for other architectures
# (PRIMECHECK_CROSS_BUILDS empty): each is built from that same source package, by the same rules
# and tools, in a root made from the same base, and differs from this machine's build only in its
# compilers, whose output depends on their input alone.
#   Reproducible.sh ROOT
set -eu
root=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || echo "needs root: builds the packages in roots made by pbuilder through sudo"
commit=$(git -C "$root" rev-parse HEAD)
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"

# Builds the commit's packages in a clone at $1; its log goes beside it. The clone builds the
# .debs in the roots ROOT's build made (or makes them there), from the packages apt downloaded.
build_clone() {
    git clone -q --no-checkout "$root" "$1"
    git -C "$1" checkout -q --detach "$commit"
    echo "building $commit in $1"
    local start=$SECONDS
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PRIMECHECK_CROSS_BUILDS= \
        PRIMECHECK_PACKAGE_CACHE="${PRIMECHECK_PACKAGE_CACHE:-$root/build-cache}" \
        make -C "$1" package JOBS="${JOBS:-$(nproc)}" > "$1.log" 2>&1 || {
        tail -n 40 "$1.log" >&2
        fail "make package failed in $1"
    }
    sed -n 's/^[a-z]*: base root .*/  &/p' "$1.log"
    echo "built in $((SECONDS - start)) s"
}

if [ -z "$(git -C "$root" status --porcelain)" ] && [ -d "$root/dist" ] && [ -d "$root/build-deb" ]
then
    reference=$root
else
    echo "uncommitted changes in $root, or no build there: building the commit twice"
    reference=$work/first/primecheck
    mkdir -p "$work/first"
    build_clone "$reference"
fi
other=$work/a/longer/path/to/the/second/clone
mkdir -p "$(dirname "$other")"
build_clone "$other"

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
