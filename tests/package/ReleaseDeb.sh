# shellcheck shell=bash
# What the checks of a release's .deb share; sourced by them, not run. From the arguments ROOT
# VERSION SUFFIX (deb12, ...) [ARCH] it sets release (bookworm, ...), arch (the package's
# architecture: ARCH, or this machine's), machine_arch (this machine's), debian_version (VERSION-N,
# debian/changelog's) and deb, the package in dist/, and skips the check where `make package` has
# not built it. The checks enter a root of
# the release, which takes root: through sudo for a user.
root=$(cd "$1" && pwd)
version=$2
suffix=$3
release=$(awk -v suffix="$suffix" '$1 == suffix { print $2 }' "$root/tools/packages/releases")
[ -n "$release" ] || { echo "no release $suffix in tools/packages/releases" >&2; exit 2; }
machine_arch=$(dpkg --print-architecture)
arch=${4:-$machine_arch}
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
deb=$root/dist/primecheck_$debian_version~${suffix}_$arch.deb
if [ ! -f "$deb" ]; then
    echo "SKIPPED: no $deb; make package builds it"
    exit 77
fi
[ "$(id -u)" -eq 0 ] || echo "needs root: enters a root of $release with pbuilder through sudo"
