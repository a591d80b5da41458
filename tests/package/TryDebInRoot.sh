#!/bin/sh
# The part of TryDeb.sh that runs as root in a fresh root of the package's release: installs the
# package with apt, starts the program as a user would from the desktop menu, on the X display of
# the host whose socket TryDeb.sh put into the work folder, and once the program has ended purges
# the package and checks that none of its files is left. The program's exit status goes to
# WORK_FOLDER/status, its output to WORK_FOLDER/program.log.
#   TryDebInRoot.sh DEB DISPLAY WORK_FOLDER
set -eu
deb=$1
display=$2
work=$3
export DEBIAN_FRONTEND=noninteractive
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
# Without recommends: what the package depends on must be enough.
apt-get install -y -q --no-install-recommends "$deb"
dpkg-query -L primecheck > "$work/files"

# The menu's command, run by a user from the home folder, which holds the input file.
command=$(sed -n 's/^Exec=//p' /usr/share/applications/primecheck.desktop)
# useradd is in passwd, which a build root need not have (mmdebstrap's of Debian 13 leaves it out).
command -v useradd > /dev/null || apt-get install -y -q --no-install-recommends passwd
useradd --create-home user
printf '2147483647\n' > /home/user/in.txt
mkdir -p /tmp/.X11-unix
ln -s "$work/X${display#:}" "/tmp/.X11-unix/X${display#:}"
status=0
# The test ends the program by closing its window; should it not, it ends here after a while.
# A desktop session has a UTF-8 locale; in the C locale Qt 6.4 gives the window a garbled WM_NAME.
timeout 300 su --login user --command "LANG=C.UTF-8 DISPLAY=$display $command" \
    > "$work/program.log" 2>&1 ||
    status=$?
echo "$status" > "$work/status"

apt-get purge -y -q primecheck
left=0
while read -r path; do
    [ "$path" != /. ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A folder of the system's or of another package's.
    [ -d "$path" ] && dpkg-query -S "$path" > /dev/null 2>&1 && continue
    echo "left behind by the purge: $path"
    left=1
done < "$work/files"
# Purged, dpkg forgets the package or keeps it as not installed.
case "$(dpkg-query -W -f '${db:Status-Status}' primecheck 2>/dev/null)" in
    "" | not-installed) ;;
    *)
        echo "primecheck is not purged"
        left=1
        ;;
esac
exit $left
