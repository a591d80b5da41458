#!/bin/sh
# The part of Release.sh that runs as root in a fresh root of a release: as a user adds the
# release published at URL (https), fetches its keyring into /etc/apt/keyrings and its
# primecheck.sources into /etc/apt/sources.list.d, with the release's codename in Suites, with
# apt's own https, trusting the server's CA, whose certificate is the file CA; installs primecheck
# from that repository with apt and expects VERSION; then takes the repository in folder
# UPGRADED, where a later version NEWER is published, and expects apt upgrade to bring it; then
# expects apt update to refuse each of the folders REFUSED... (an index changed, InRelease signed
# by another key). What it found is printed in lines that begin "apt: ".
#   ReleaseAptInRoot.sh URL CA VERSION UPGRADED NEWER REFUSED...
set -eu
url=$1
ca=$2
version=$3
upgraded=$4
newer=$5
shift 5
export DEBIAN_FRONTEND=noninteractive
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
logs=$(mktemp -d)
# apt fetches and checks signatures as its own user, who must be able to read the CA's
# certificate, the keyring, and the folder it downloads into.
install -m 644 "$ca" /etc/apt/primecheck-test-ca.pem
echo 'Acquire::https::CAInfo "/etc/apt/primecheck-test-ca.pem";' > /etc/apt/apt.conf.d/60test-ca
fetched=$(mktemp -d)
chown _apt "$fetched"
fetch() {
    /usr/lib/apt/apt-helper download-file "$url$1" "$fetched/$1" > "$logs/fetch.log" 2>&1 ||
        { cat "$logs/fetch.log"; echo "apt: cannot fetch $url$1"; exit 1; }
}
fetch primecheck-archive-keyring.pgp
fetch primecheck.sources
mkdir -p /etc/apt/keyrings
install -m 644 "$fetched/primecheck-archive-keyring.pgp" /etc/apt/keyrings/
# The file names Debian 12's suite; its comment tells Debian 13's users to write theirs, as here.
sed "s/^Suites: .*/Suites: $codename/" "$fetched/primecheck.sources" \
    > /etc/apt/sources.list.d/primecheck.sources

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

apt-get update > "$logs/update.log" 2>&1 || { cat "$logs/update.log"; exit 1; }
apt-cache madison primecheck > "$logs/madison.log"
grep -q -F "| $version | ${url}debian $codename/main " "$logs/madison.log" ||
    { cat "$logs/update.log" "$logs/madison.log"; echo "apt: no $version at ${url}debian"; exit 1; }
apt-get install -y -q --no-install-recommends primecheck > "$logs/install.log" 2>&1 ||
    { cat "$logs/install.log"; exit 1; }
# The package downloaded stays out of the cache of the packages that the roots share.
rm -f /var/cache/apt/archives/primecheck_*.deb
[ "$(installed)" = "$version" ] ||
    { echo "apt: installed primecheck '$(installed)', not $version"; exit 1; }
echo "apt: installed primecheck $version over https from ${url}debian on $codename, with the" \
    "release's primecheck.sources and keyring"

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
