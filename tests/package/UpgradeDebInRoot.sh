#!/bin/sh
# The part of UpgradeDeb.sh that runs as root in a fresh root of the earlier release: installs its
# package OLD_DEB with apt, upgrades the system to the release NEXT as Debian's release notes say
# (the same mirror under the next release's name, then apt full-upgrade), with what apt downloads
# kept in the folder ARCHIVES, installs NEW_DEB over the package, and runs the tests of its source
# package NEW_DSC with autopkgtest. What it found is printed in lines that begin "upgrade: ".
#   UpgradeDebInRoot.sh OLD_DEB NEW_DEB NEW_DSC NEXT ARCHIVES
set -eu
old=$1
new=$2
dsc=$3
next=$4
archives=$5
export DEBIAN_FRONTEND=noninteractive
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
codename() { (. /etc/os-release && echo "$VERSION_CODENAME"); }
start=$(date +%s)
took() { echo "upgrade: $1 in $(($(date +%s) - $2)) s"; }
# The base is a root for builds: its compilers are no part of a desktop, and upgrading them would
# be half of what the upgrade downloads and unpacks.
apt-get purge -y -q --autoremove build-essential
apt-get install -y -q "$old"
echo "upgrade: primecheck $(dpkg-query -W -f '${Version}' primecheck) installed on $(codename)"
took "build-essential purged and the package installed" "$start"
step=$(date +%s)

sed -i "s/\\b$(codename)\\b/$next/g" /etc/apt/sources.list
echo "Dir::Cache::Archives \"$archives/\";" > /etc/apt/apt.conf.d/50next-release-archives
apt-get update -q
# apt's logs go to a folder of this run's own.
logs=$(mktemp -d)
apt-get full-upgrade -y -q > "$logs/upgrade.log" 2>&1 || { cat "$logs/upgrade.log"; exit 1; }
cat "$logs/upgrade.log"
[ "$(codename)" = "$next" ] || { echo "upgrade: the system is $(codename), not $next"; exit 1; }
echo "upgrade: $(grep -E '^[0-9]+ upgraded' "$logs/upgrade.log")"
took "the system upgraded to $next" "$step"
step=$(date +%s)

apt-get install -y -q "$new" > "$logs/install.log" 2>&1 || { cat "$logs/install.log"; exit 1; }
cat "$logs/install.log"
from=$(dpkg-deb -f "$old" Version)
to=$(dpkg-deb -f "$new" Version)
grep -qF "Unpacking primecheck ($to) over ($from)" "$logs/install.log" ||
    { echo "upgrade: primecheck $to was not unpacked over $from"; exit 1; }
echo "upgrade: primecheck $to installed over $from"
took "the new package installed" "$step"
step=$(date +%s)

apt-get install -y -q autopkgtest
status=0
autopkgtest "$new" "$dsc" -- null || status=$?
rm -rf "$archives/partial" "$archives/lock"
[ "$status" -eq 0 ] || { echo "upgrade: autopkgtest failed"; exit 1; }
echo "upgrade: the program answers after the upgrade, as autopkgtest shows"
took "autopkgtest" "$step"
took "all in the root" "$start"
