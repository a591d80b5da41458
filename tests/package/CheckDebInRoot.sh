#!/bin/sh
# The part of CheckDeb.sh that runs in a fresh root of the package's own release, with that
# release's tools (lintian, desktop-file-utils, appstream, autopkgtest and piuparts, which
# CheckDeb.sh has installed there): lintian finds no error and no warning in it and in its source
# package, and the desktop entry and the AppStream metadata validate; autopkgtest runs the source's
# debian/tests on the package installed here; and piuparts installs, removes and purges it in a root of its own, made from the
# release's base tarball BASE, and finds nothing left. The root goes with all it made.
#   CheckDebInRoot.sh DEB DSC BASE
# A package for another architecture (arm64, armhf), which this machine runs only under qemu's
# user-mode emulator QEMU, is checked in a root that has its architecture added and the tests'
# dependencies installed: neither autopkgtest, which installs the package for the machine's own
# architecture, nor piuparts, whose root would need a binfmt handler, can take it. So apt installs
# it here, pulling in no build package; its test (debian/tests/menu-entry) runs the program under
# QEMU; and apt purges it with what it pulled in, leaving the root's files and packages as they
# were.
#   CheckDebInRoot.sh DEB DSC --emulator QEMU
set -eu
deb=$1
dsc=$2
base=$3
emulator=""
[ "$base" != --emulator ] || { base=""; emulator=$4; }
unpacked=$(mktemp -d)
# Each step's time, for whoever makes the checks faster.
began=$(date +%s)
took() { echo "$1: $(($(date +%s) - $2)) s"; }
export DEBIAN_FRONTEND=noninteractive
# Nobody reads the manual pages here: no index of them.
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
tools="lintian appstream"
[ -n "$emulator" ] || tools="$tools autopkgtest piuparts"
for tool in $tools; do
    printf '%s %s\n' "$tool" "$(dpkg-query -W -f '${Version}' "$tool")"
done

logs=$(mktemp -d)
status=0
# piuparts in a root of its own, hard links of the base unpacked here: it installs the package
# with apt (downloading what it depends on), removes and purges it, and compares the root with
# what it was. Each release's own piuparts knows what that release leaves behind that is no
# package's: the folder that Debian 13's debconf leaves in its cache (/var/cache/debconf/tmp.ci/)
# is on the list of Debian 13's piuparts, not of Debian 12's. So nothing is ignored here beyond
# the list of the release's own piuparts.
# It runs in the background, in a subshell whose variables are its own, beside the checks below,
# which share nothing with its root: much of its time is apt waiting for the mirror.
check_piuparts() {
    start=$(date +%s)
    chroot=$(mktemp -d)
    tar -xf "$base" -C "$chroot"
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    piuparts --existing-chroot "$chroot" --hard-link --keep-sources-list \
        --distribution "$release" "$deb" > "$logs/piuparts.log" 2>&1 || {
        tail -n 60 "$logs/piuparts.log"
        echo "piuparts failed"
        return 1
    }
    grep -E 'PASS|FAIL' "$logs/piuparts.log" | tail -n 3
    took piuparts "$start"
}
if [ -z "$emulator" ]; then
    check_piuparts > "$logs/piuparts.out" 2>&1 &
    piuparts=$!
fi

start=$(date +%s)
# As a user, who can read the package only outside the test's work folder: lintian warns of
# running as root. With this machine's package, the source package it was built from too (its
# .dsc, the original tarball and debian/'s, which are all that the folder of DSC holds).
cp "$deb" /tmp/
checked="/tmp/$(basename "$deb")"
if [ -z "$emulator" ]; then
    cp "$dsc" "$(dirname "$dsc")"/*.tar.xz /tmp/
    checked="$checked /tmp/$(basename "$dsc")"
fi
# shellcheck disable=SC2016,SC2086 # the user's shell expands "$@", one word a file
su -s /bin/sh -c 'lintian --fail-on error,warning "$0" "$@"' nobody $checked ||
    { echo "lintian reports an error or a warning"; status=1; }
took lintian "$start"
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

# The package of another architecture: installed by apt, pulling in no build package; its test
# (debian/tests/menu-entry, from the source package DSC) run with `primecheck` running the
# installed program under the emulator; and purged by apt with all it pulled in, which leaves the
# root's packages and files as they were before.
check_foreign() {
    package="primecheck:$(dpkg-deb -f "$deb" Architecture)"

    # The root's files, but for those that apt, dpkg, the logs and caches keep for themselves
    # (ucf too, the backups of its records), and the temporary folders (this run's own among
    # them).
    files() {
        find / -xdev \( -path /tmp -o -path /var/tmp -o -path /var/cache -o -path /var/log \
            -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path '/var/lib/ucf/*.[0-9]*' \
            -o -path /run -o -path /root \) -prune -o -print | LC_ALL=C sort
    }
    packages() { dpkg-query -W -f '${db:Status-Abbrev} ${binary:Package} ${Version}\n' | sort; }
    # The names of the packages installed since.
    added_packages() { packages | comm -13 "$logs/packages.before" - | awk '{ print $2 }'; }
    packages > "$logs/packages.before"
    files > "$logs/files.before"

    result=0
    start=$(date +%s)
    if ! apt-get install -y -q "$deb" > "$logs/install.log" 2>&1; then
        tail -n 40 "$logs/install.log"
        echo "apt could not install $package"
        return 1
    fi
    pulled=$(added_packages)
    echo "apt installed $package with $(echo "$pulled" | wc -l) packages"
    took "apt's install" "$start"
    # Libraries and data only: no compiler, headers or build tool of either architecture.
    build_packages=$(echo "$pulled" | grep -E -e '-dev(-tools)?(:|$)' \
        -e '^(build-essential|crossbuild-essential-.*|dpkg-dev|make|cmake|pkgconf)(:|$)' \
        -e '^(gcc|g\+\+|cpp)(-[0-9.]+)?(-[a-z0-9_-]+-linux-gnu)?(:|$)' -e '^binutils' || true)
    [ -z "$build_packages" ] || {
        echo "installing $package pulled in build packages:" $build_packages
        result=1
    }

    # The command primecheck runs the installed program under the emulator, for this test alone:
    # no binfmt handler is registered for it.
    mkdir "$logs/bin"
    printf '#!/bin/sh\nexec %s /usr/bin/primecheck "$@"\n' "$emulator" > "$logs/bin/primecheck"
    chmod +x "$logs/bin/primecheck"
    source=$logs/source
    dpkg-source -q -x "$dsc" "$source" > /dev/null
    mkdir "$logs/home"
    start=$(date +%s)
    if PATH=$logs/bin:$PATH HOME=$logs/home "$source/debian/tests/menu-entry" \
        > "$logs/menu-entry.log" 2>&1; then
        cat "$logs/menu-entry.log"
    else
        cat "$logs/menu-entry.log"
        echo "menu-entry failed with the program under $("$emulator" --version | head -n 1)"
        result=1
    fi
    took menu-entry "$start"

    start=$(date +%s)
    # apt's autoremove keeps the packages that are essential to the machine's architecture: of
    # the package's own, the C library and the compiler's runtime. Those it pulled in are purged
    # when named, with apt told that they may go.
    # shellcheck disable=SC2046 # one word a package
    if ! { apt-get purge -y -q --autoremove "$package" &&
        apt-get purge -y -q --allow-remove-essential $(added_packages | grep -- ":${package#*:}\$")
    } > "$logs/purge.log" 2>&1; then
        tail -n 40 "$logs/purge.log"
        echo "apt could not purge $package"
        return 1
    fi
    took "apt's purge" "$start"
    packages | diff "$logs/packages.before" - || {
        echo "the packages after the purge (>) are not those before the install (<)"
        result=1
    }
    files | diff "$logs/files.before" - || {
        echo "the files after the purge (>) are not those before the install (<)"
        result=1
    }
    [ "$result" -ne 0 ] || echo "apt purged $package and all it pulled in: nothing left"
    return $result
}

if [ -n "$emulator" ]; then
    check_foreign || status=1
    took "all in the root" "$began"
    exit $status
fi

# autopkgtest on this root itself (its null runner): it installs the package and what the tests
# depend on, as Debian's CI would, and runs them.
# Its log is shown whole only when it fails: what the tests printed and its summary otherwise.
# The logs go to a folder of this run's own.
start=$(date +%s)
if autopkgtest "$deb" "$dsc" -- null > "$logs/autopkgtest.log" 2>&1; then
    sed -n -e '/: test [^ ]*: \[-*$/,/: test [^ ]*: -*\]$/p' \
        -e '/@@@@ summary$/,/^autopkgtest \[/p' "$logs/autopkgtest.log" | grep -v '^autopkgtest \['
else
    tail -n 80 "$logs/autopkgtest.log"
    echo "autopkgtest failed"
    status=1
fi
took autopkgtest "$start"

# piuparts' result, which came beside the other checks.
wait "$piuparts" || status=1
cat "$logs/piuparts.out"
took "all in the root" "$began"
exit $status
