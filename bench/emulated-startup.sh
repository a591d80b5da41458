#!/bin/bash
# Start-up and memory of the packaged program of each cross-built architecture (arm64, armhf) under
# qemu's user-mode emulator, as bench/startup.sh measures them, beside a bare Qt window built for
# the same architecture from bench/BareWindow.cpp: in a root of the first release in
# tools/packages/releases with that architecture added, its Qt and cross-compiler installed, on a
# virtual display there. The memory is the emulator's, with the program it runs. Then the ratios of
# each architecture's program to the first's (arm64), from the medians of their runs, one
# architecture after the other. Takes the .debs that `make package` built into dist/.
#   emulated-startup.sh [ARCH...]      (by default those of tools/packages/cross-architectures)
# In the root it runs itself as
#   emulated-startup.sh --in-root ROOT ARCH DEB QEMU OUTPUT
set -euo pipefail

if [ "${1:-}" = --in-root ]; then
    root=$2
    arch=$3
    deb=$4
    qemu=$5
    output=$6
    work=$(mktemp -d)
    triplet=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)
    # shellcheck disable=SC2046 # pkg-config's words are the compiler's arguments
    "$triplet-g++" -O2 -o "$work/bare_window" "$root/bench/BareWindow.cpp" \
        $(PKG_CONFIG_LIBDIR=/usr/lib/$triplet/pkgconfig pkg-config --cflags --libs Qt6Widgets)
    dpkg-deb -x "$deb" "$work/package"
    # Each program started under the emulator, which finds the architecture's libraries where
    # multiarch puts them.
    for program in bare_window:"$work/bare_window" primecheck:"$work/package/usr/bin/primecheck"; do
        printf '#!/bin/sh\nexec %s %s "$@"\n' "$qemu" "${program#*:}" > "$work/${program%%:*}.sh"
        chmod +x "$work/${program%%:*}.sh"
    done
    "$root/bench/startup.sh" "$work/primecheck.sh" "$work/bare_window.sh" | tee "$output"
    exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(primecheck VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
read -r suffix release < "$root/tools/packages/releases"
# shellcheck disable=SC2046 # one word an architecture
[ "$#" -gt 0 ] || set -- $(cat "$root/tools/packages/cross-architectures")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for arch; do
    deb=$root/dist/primecheck_$version~${suffix}_$arch.deb
    [ -f "$deb" ] || { echo "no $deb: make package builds it" >&2; exit 1; }
    processor=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_CPU 2>/dev/null)
    "$root/tools/dev/fetch-qemu-user" "$work/qemu" "qemu-$processor"
    echo "$arch, under $("$work/qemu/qemu-$processor" --version | head -n 1):"
    "$root/tools/packages/release-root" run "$release" --with "xvfb xauth openbox wmctrl x11-utils time
        pkgconf crossbuild-essential-$arch qt6-base-dev:$arch qt6-qpa-plugins:$arch
        fonts-dejavu-core" --foreign "$arch" "$root" "$work" -- \
        "$root/bench/emulated-startup.sh" --in-root "$root" "$arch" "$deb" \
        "$work/qemu/qemu-$processor" "$work/$arch.txt" > "$work/$arch.log" 2>&1 ||
        { tail -n 40 "$work/$arch.log" >&2; exit 1; }
    cat "$work/$arch.txt"
done

# Prints the median milliseconds and KiB of primecheck in architecture $1's results.
primecheck() { awk '/^primecheck / { print $2, $6 }' "$work/$1.txt"; }
read -r first_ms first_kib < <(primecheck "$1")
for arch; do
    read -r ms kib < <(primecheck "$arch")
    awk -v a="$ms" -v b="$first_ms" -v c="$kib" -v d="$first_kib" -v n="primecheck $arch / $1" \
        'BEGIN { printf "%s: %.3fx time to window, %.3fx peak memory\n", n, a / b, c / d }'
done
