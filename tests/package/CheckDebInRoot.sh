#!/bin/sh
# The part of CheckDeb.sh that runs in a fresh root of the package's own release, with that
# release's tools (lintian, desktop-file-utils, appstream, autopkgtest and piuparts, which
# CheckDeb.sh has installed there): lintian finds no error and no warning, and the desktop entry
# and the AppStream metadata validate; autopkgtest runs the source's debian/tests on the package
# installed here; and piuparts installs, removes and purges it in a root of its own, made from the
# release's base tarball BASE, and finds nothing left. The root goes with all it made.
#   CheckDebInRoot.sh DEB DSC BASE
set -eu
deb=$1
dsc=$2
base=$3
unpacked=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
# Nobody reads the manual pages here: no index of them.
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
for tool in lintian appstream autopkgtest piuparts; do
    printf '%s %s\n' "$tool" "$(dpkg-query -W -f '${Version}' "$tool")"
done

status=0
# As a user, who can read the package only outside the test's work folder: lintian warns of
# running as root.
cp "$deb" /tmp/
su -s /bin/sh -c 'lintian --fail-on error,warning "$0"' nobody "/tmp/$(basename "$deb")" ||
    { echo "lintian reports an error or a warning"; status=1; }
dpkg-deb -x "$deb" "$unpacked"
# desktop-file-validate exits 0 on hints too: clean means it says nothing.
validation=$(desktop-file-validate "$unpacked/usr/share/applications/primecheck.desktop" 2>&1)
[ -z "$validation" ] || { echo "desktop entry: $validation"; status=1; }
# The metadata names no homepage while the project has none, which Debian 13's appstreamcli warns
# of (and lintian with it, whose warning the package overrides): that warning alone is allowed.
report=$(appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.xml 2>&1) || {
    printf '%s\n' "$report"
    others=$(printf '%s\n' "$report" | grep -E '^[EW]: ' | grep -v ': url-homepage-missing$' || true)
    if [ -n "$others" ] || ! printf '%s\n' "$report" | grep -q '^W: .*: url-homepage-missing$'; then
        echo "the AppStream metadata does not validate"
        status=1
    fi
}

# autopkgtest on this root itself (its null runner): it installs the package and what the tests
# depend on, as Debian's CI would, and runs them.
# Its log is shown whole only when it fails: what the tests printed and its summary otherwise.
# The logs go to a folder of this run's own.
logs=$(mktemp -d)
start=$(date +%s)
if autopkgtest "$deb" "$dsc" -- null > "$logs/autopkgtest.log" 2>&1; then
    sed -n -e '/: test [^ ]*: \[-*$/,/: test [^ ]*: -*\]$/p' \
        -e '/@@@@ summary$/,/^autopkgtest \[/p' "$logs/autopkgtest.log" | grep -v '^autopkgtest \['
else
    tail -n 80 "$logs/autopkgtest.log"
    echo "autopkgtest failed"
    status=1
fi
echo "autopkgtest: $(($(date +%s) - start)) s"

# piuparts in a root of its own, hard links of the base unpacked here: it installs the package
# with apt (downloading what it depends on), removes and purges it, and compares the root with
# what it was. Each release's own piuparts knows what that release leaves behind that is no
# package's: the folder that Debian 13's debconf leaves in its cache (/var/cache/debconf/tmp.ci/)
# is on the list of Debian 13's piuparts, not of Debian 12's. So nothing is ignored here beyond
# the list of the release's own piuparts.
start=$(date +%s)
chroot=$(mktemp -d)
tar -xf "$base" -C "$chroot"
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
piuparts --existing-chroot "$chroot" --hard-link --keep-sources-list --distribution "$release" \
    "$deb" > "$logs/piuparts.log" 2>&1 || {
    tail -n 60 "$logs/piuparts.log"
    echo "piuparts failed"
    status=1
}
grep -E 'PASS|FAIL' "$logs/piuparts.log" | tail -n 3
echo "piuparts: $(($(date +%s) - start)) s"
exit $status
