#!/bin/sh
# The part of Release.sh that runs as root in a fresh root of a release: as a machine set up at an
# older release and upgraded through a newer one, signed during a rotation by the old key and a
# new one, from the home served at URL (https) with apt's own https, trusting the server's CA,
# whose certificate is the file CA:
# - installs the oldest package primecheck-archive-keyring of the release's suite from the pool
#   (apt install ./FILE, as the README says of the newest one, which is the home's
#   primecheck-archive-keyring_CODENAME.deb), which holds the old key alone, and its
#   primecheck.sources, which names URL and the suite;
# - apt update takes the repository signed by both keys; apt install primecheck=OLDER installs
#   the older version, and apt-cache madison lists OLDER and NEWER from URL;
# - apt upgrade brings primecheck NEWER, and the newest keyring package when it is newer;
# - the file ROTATED, whose signature ROTATED.asc the new key alone made, verifies with the
#   keyring installed (gpgv), and not with the oldest package's;
# - apt update refuses each of the folders REFUSED..., copies of the home's repository (an index
#   changed, InRelease signed by another key).
# What it found is printed in lines that begin "apt: ".
#   ReleaseAptInRoot.sh URL CA OLDER NEWER ROTATED REFUSED...
set -eu
url=$1
ca=$2
older=$3
newer=$4
rotated=$5
shift 5
export DEBIAN_FRONTEND=noninteractive
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
arch=$(dpkg --print-architecture)
keyring_package=primecheck-archive-keyring
keyring=/usr/share/keyrings/$keyring_package.pgp
sources=/etc/apt/sources.list.d/primecheck.sources
logs=$(mktemp -d)
fail() {
    echo "apt: $*"
    exit 1
}
# apt fetches and checks signatures as its own user, who must be able to read the CA's
# certificate and the folder it downloads into.
install -m 644 "$ca" /etc/apt/primecheck-test-ca.pem
echo 'Acquire::https::CAInfo "/etc/apt/primecheck-test-ca.pem";' > /etc/apt/apt.conf.d/60test-ca
fetched=$(mktemp -d)
chown _apt "$fetched"
chmod 755 "$fetched"
# Fetches the file at $1 under URL into $fetched, as the file $2.
fetch() {
    /usr/lib/apt/apt-helper download-file "$url$1" "$fetched/$2" > "$logs/fetch.log" 2>&1 ||
        { cat "$logs/fetch.log"; fail "cannot fetch $url$1"; }
}
installed() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || true; }
update() {
    apt-get update > "$logs/update.log" 2>&1 ||
        { cat "$logs/update.log"; fail "apt update failed"; }
    ! grep -q '^W: ' "$logs/update.log" || { cat "$logs/update.log"; fail "apt update warns"; }
}
# What apt installs stays out of the cache of the packages that the roots share.
forget_downloads() { rm -f /var/cache/apt/archives/primecheck*.deb; }

# The suite's keyring packages, as "VERSION FILENAME", from its index, read here only to find
# their names: apt checks all of it after.
fetch "debian/dists/$codename/main/binary-$arch/Packages" Packages
awk -v package="$keyring_package" '
    /^Package: / { name = $2 } /^Version: / { version = $2 }
    /^Filename: / && name == package { print version, $2 }' "$fetched/Packages" > "$logs/keyrings"
[ -s "$logs/keyrings" ] || fail "the $codename suite holds no $keyring_package"
oldest=""
newest=""
while read -r version filename; do
    if [ -z "$oldest" ] || dpkg --compare-versions "$version" lt "${oldest%% *}"; then
        oldest="$version $filename"
    fi
    if [ -z "$newest" ] || dpkg --compare-versions "$version" gt "${newest%% *}"; then
        newest="$version $filename"
    fi
done < "$logs/keyrings"
fetch "debian/${oldest#* }" oldest.deb
fetch "debian/${newest#* }" newest.deb
fetch "${keyring_package}_$codename.deb" readme.deb
cmp -s "$fetched/readme.deb" "$fetched/newest.deb" ||
    fail "${url}${keyring_package}_$codename.deb is not the suite's newest, ${newest#* }"

apt-get install -y -q "$fetched/oldest.deb" > "$logs/install.log" 2>&1 ||
    { cat "$logs/install.log"; fail "apt install ./$(basename "${oldest#* }") failed"; }
[ "$(installed "$keyring_package")" = "${oldest%% *}" ] ||
    fail "$keyring_package is '$(installed "$keyring_package")', not ${oldest%% *}"
for line in "URIs: ${url}debian" "Suites: $codename" "Signed-By: $keyring"; do
    grep -qx "$line" "$sources" || { cat "$sources"; fail "$sources has no line '$line'"; }
done
cp "$keyring" "$logs/oldest-keyring.pgp"
echo "apt: installed $keyring_package ${oldest%% *} from ${url}debian's pool: $sources names" \
    "${url}debian $codename"

update
apt-cache madison primecheck > "$logs/madison.log"
for version in "$older" "$newer"; do
    grep -q -F "| $version | ${url}debian $codename/main " "$logs/madison.log" ||
        { cat "$logs/madison.log"; fail "apt-cache madison lists no $version at ${url}debian"; }
done
apt-get install -y -q --no-install-recommends "primecheck=$older" > "$logs/install.log" 2>&1 ||
    { cat "$logs/install.log"; fail "apt install primecheck=$older failed"; }
forget_downloads
[ "$(installed primecheck)" = "$older" ] ||
    fail "apt install primecheck=$older installed '$(installed primecheck)'"
echo "apt: apt update took the repository with the oldest keyring; apt-cache madison lists" \
    "$older and $newer; apt install primecheck=$older installed it"

apt-get upgrade -y -q > "$logs/upgrade.log" 2>&1 ||
    { cat "$logs/upgrade.log"; fail "apt upgrade failed"; }
forget_downloads
[ "$(installed primecheck)" = "$newer" ] ||
    { cat "$logs/upgrade.log"; fail "apt upgrade left primecheck at $(installed primecheck)"; }
[ "$(installed "$keyring_package")" = "${newest%% *}" ] ||
    { cat "$logs/upgrade.log"; fail "apt upgrade left $keyring_package at" \
        "$(installed "$keyring_package"), not ${newest%% *}"; }
echo "apt: apt upgrade brought primecheck $newer and $keyring_package ${newest%% *}"

# Debian 13's apt verifies with sqv, and its roots have no gpgv, which users verify with.
command -v gpgv > /dev/null || apt-get install -y -q gpgv > "$logs/install.log" 2>&1 ||
    { cat "$logs/install.log"; fail "apt install gpgv failed"; }
gpgv --keyring "$keyring" "$rotated.asc" "$rotated" > "$logs/gpgv.log" 2>&1 ||
    { cat "$logs/gpgv.log"; fail "the keyring installed rejects $(basename "$rotated").asc"; }
if gpgv --keyring "$logs/oldest-keyring.pgp" "$rotated.asc" "$rotated" > /dev/null 2>&1; then
    fail "the oldest keyring accepts $(basename "$rotated").asc: it is not the new key's alone"
fi
echo "apt: the keyring installed by apt upgrade verifies $(basename "$rotated"), signed by the" \
    "new key alone, which the oldest keyring does not"
update

# apt update fails on a repository it refuses.
for refused; do
    cat > "$sources" <<SOURCES
Types: deb
URIs: file:$refused
Suites: $codename
Components: main
Signed-By: $keyring
SOURCES
    if apt-get update > "$logs/update.log" 2>&1; then
        cat "$logs/update.log"
        fail "apt update took $(basename "$refused")"
    fi
    echo "apt: refused $(basename "$refused"): $(grep -E '^(E|W): ' "$logs/update.log" | head -n 1)"
done
