#!/bin/bash
# Checks that the packages are reproducible: `make package` in a fresh clone of the last commit,
# at another path, gives byte for byte the files of ROOT's own dist/ (which `make test` has just
# made): the .debs, the zip, and their .buildinfo files but for the date of the build that each
# records. When ROOT holds changes not yet committed, its build is not of that commit, and a
# second clone is built to compare with instead; so too when ROOT has no build.
#   Reproducible.sh ROOT
set -eu
root=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || echo "needs root: builds the packages in roots made by pbuilder through sudo"
commit=$(git -C "$root" rev-parse HEAD)
# shellcheck source=tests/ScriptSupport.sh
source "$(dirname "$0")/../ScriptSupport.sh"

# Builds the commit's packages in a clone at $1; its log goes beside it. The clone builds the
# .debs in the roots ROOT's build made (or makes them there), from the packages apt downloaded.
build_clone() {
    git clone -q --no-checkout "$root" "$1"
    git -C "$1" checkout -q --detach "$commit"
    echo "building $commit in $1"
    local start=$SECONDS
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
        PRIMECHECK_PACKAGE_CACHE="${PRIMECHECK_PACKAGE_CACHE:-$root/build-cache}" \
        make -C "$1" package JOBS="${JOBS:-$(nproc)}" > "$1.log" 2>&1 || {
        tail -n 40 "$1.log" >&2
        fail "make package failed in $1"
    }
    sed -n 's/^[a-z]*: base root .*/  &/p' "$1.log"
    echo "built in $((SECONDS - start)) s"
}

if [ -z "$(git -C "$root" status --porcelain)" ] && [ -d "$root/dist" ]; then
    reference=$root
else
    echo "uncommitted changes in $root: building the commit twice"
    reference=$work/first/primecheck
    mkdir -p "$work/first"
    build_clone "$reference"
fi
other=$work/a/longer/path/to/the/second/clone
mkdir -p "$(dirname "$other")"
build_clone "$other"

[ "$(cd "$reference" && ls dist)" = "$(cd "$other" && ls dist)" ] ||
    fail "dist/ holds other files in $reference than in $other"
# Prints file $1, without the date of the build where it is a .buildinfo.
undated() {
    case "$1" in
        *.buildinfo) grep -v '^Build-Date: ' "$1" ;;
        *) cat "$1" ;;
    esac
}
for file in $(cd "$other" && ls dist/*); do
    cmp <(undated "$reference/$file") <(undated "$other/$file") ||
        fail "$file differs between $reference and $other (is dist/ from an older make package?)"
    case "$file" in
        *.buildinfo) echo "identical but for Build-Date: $file" ;;
        *) echo "identical: $file $(sha256sum < "$other/$file" | cut -c1-16)" ;;
    esac
done
