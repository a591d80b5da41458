#!/bin/bash
# Checks that the packages are reproducible: `make package` in a fresh clone of the last commit,
# at another path, gives byte for byte the .debs, the zip and the primecheck.exe of ROOT's own
# build (which `make test` has just made). When ROOT holds changes not yet committed, its build
# is not of that commit, and a second clone is built to compare with instead; so too when ROOT
# has no build.
#   Reproducible.sh ROOT
set -eu
root=$(cd "$1" && pwd)
commit=$(git -C "$root" rev-parse HEAD)
# shellcheck source=tests/ScriptSupport.sh
source "$(dirname "$0")/../ScriptSupport.sh"

# Builds the commit's packages in a clone at $1; its log goes beside it. The clone builds the
# .debs in the roots ROOT's build made (or makes them there), from the packages apt downloaded.
build_clone() {
    git clone -q --no-checkout "$root" "$1"
    git -C "$1" checkout -q --detach "$commit"
    echo "building $commit in $1"
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
        PRIMECHECK_PACKAGE_CACHE="${PRIMECHECK_PACKAGE_CACHE:-$root/build-cache}" \
        make -C "$1" package JOBS="${JOBS:-2}" > "$1.log" 2>&1 || {
        tail -n 40 "$1.log" >&2
        fail "make package failed in $1"
    }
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

for file in $(cd "$other" && ls dist/*) build-win32/primecheck.exe; do
    cmp "$reference/$file" "$other/$file" ||
        fail "$file differs between $reference and $other (is dist/ from an older make package?)"
    echo "identical: $file $(sha256sum < "$other/$file" | cut -c1-16)"
done
