#!/bin/sh
# The part of Release.sh that runs as root in a fresh root of a release: adds the signed apt
# repository at REPOSITORY as a deb822 .sources file with Signed-By the keyring KEYRING, put in
# /etc/apt/keyrings, as the README tells an administrator, installs primecheck from it with apt
# and expects VERSION; then takes the repository UPGRADED, where a later version NEWER is
# published, and expects apt upgrade to bring it; then expects apt update to refuse each of the
# folders REFUSED... (an index changed, InRelease signed by another key). What it found is
# printed in lines that begin "apt: ".
#   ReleaseAptInRoot.sh KEYRING REPOSITORY VERSION UPGRADED NEWER REFUSED...
set -eu
keyring=$1
repository=$2
version=$3
upgraded=$4
newer=$5
shift 5
export DEBIAN_FRONTEND=noninteractive
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
logs=$(mktemp -d)
# apt checks signatures as its own user, who must be able to read the keyring.
mkdir -p /etc/apt/keyrings
install -m 644 "$keyring" /etc/apt/keyrings/primecheck-archive-keyring.pgp

# Points apt at the repository in folder $1, as the only source of primecheck.
use() {
    cat > /etc/apt/sources.list.d/primecheck.sources <<SOURCES
Types: deb
URIs: file:$1
Suites: $codename
Components: main
Signed-By: /etc/apt/keyrings/primecheck-archive-keyring.pgp
SOURCES
}
installed() { dpkg-query -W -f '${Version}' primecheck 2>/dev/null || true; }

use "$repository"
apt-get update > "$logs/update.log" 2>&1 || { cat "$logs/update.log"; exit 1; }
apt-get install -y -q --no-install-recommends primecheck > "$logs/install.log" 2>&1 ||
    { cat "$logs/install.log"; exit 1; }
[ "$(installed)" = "$version" ] ||
    { echo "apt: installed primecheck '$(installed)', not $version"; exit 1; }
echo "apt: installed primecheck $version from the signed repository on $codename"

use "$upgraded"
apt-get update > "$logs/update.log" 2>&1 || { cat "$logs/update.log"; exit 1; }
apt-get upgrade -y -q > "$logs/upgrade.log" 2>&1 || { cat "$logs/upgrade.log"; exit 1; }
[ "$(installed)" = "$newer" ] ||
    { cat "$logs/upgrade.log"; echo "apt: apt upgrade left primecheck at $(installed)"; exit 1; }
echo "apt: apt upgrade brought primecheck $newer"

# apt update fails on a repository it refuses.
for refused; do
    use "$refused"
    if apt-get update > "$logs/update.log" 2>&1; then
        cat "$logs/update.log"
        echo "apt: apt update took $(basename "$refused")"
        exit 1
    fi
    echo "apt: refused $(basename "$refused"): $(grep -E '^(E|W): ' "$logs/update.log" | head -n 1)"
done
