#!/bin/sh
# The part of CheckDeb.sh that runs in a fresh root of the package's own release, with that
# release's tools: lintian finds no error and no warning, and the desktop entry and the AppStream
# metadata validate. The package is unpacked in the root, which goes with it.
#   CheckDebInRoot.sh DEB
set -eu
deb=$1
unpacked=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
# Nobody reads the manual pages here: no index of them.
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
apt-get install -y -q --no-install-recommends lintian desktop-file-utils appstream > /dev/null
echo "lintian $(dpkg-query -W -f '${Version}' lintian), appstream $(dpkg-query -W -f '${Version}' appstream)"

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
exit $status
