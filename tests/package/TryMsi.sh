#!/bin/bash
# Installs the Windows Installer package that `make package` built as a user would, quietly, in a
# fresh Wine prefix of its own, and expects: the zip's primecheck.exe in the user's own programs
# folder, and a Start-menu shortcut with the program's icon that starts it in Documents, where it
# answers "Простое" for 17 (the driver's tests InstalledPackage.* check those); the package in
# Wine's list of installed programs; and, once it is removed quietly, nothing of it left in the
# prefix: no file, folder, shortcut or registry key or value that names it. Then the same package
# of the next version (built here from ui/primecheck.wxs, around the program with the next version's
# numbers in its version resource) replaces it: one entry is left in the list, the next version's
# in the user's hive, the shortcut starts the next version's program, and the user's in.txt in
# Documents is as it was. This one then refuses to install over that, saying why, and leaves it as
# it was; removing that leaves nothing either.
#   TryMsi.sh ROOT VERSION WINE DRIVER
#     WINE    runs a 32-bit Windows program (build-win32/wine)
#     DRIVER  windows_end_to_end.exe
set -euo pipefail
wine=$3
driver=$4
# shellcheck source=tests/package/WindowsInstaller.sh
source "$(dirname "$0")/WindowsInstaller.sh"

# A prefix of the test's own, and a home folder too: Wine makes the user's Documents a link to the
# home folder, where the test writes in.txt; and its menu builder would copy the Start menu into
# the desktop's.
export WINEPREFIX=$work/prefix HOME=$work/home
unset XDG_CONFIG_HOME
mkdir "$HOME"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
finish() {
    wineserver -k 2>/dev/null || true
    cleanup
}
trap finish EXIT

# The Windows form of a path of this machine (Wine's Z: is /).
windows_path() { echo "Z:${1//\//\\}"; }

# A code of package $1 (ProductCode, UpgradeCode), without braces.
code() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t{\(.*\)}\$/\1/p"; }
# The form in which Windows Installer keeps a code in the registry: each of the first three
# groups of hex digits reversed, and each pair of the last 16 digits swapped.
packed() {
    local hex=${1//-/} out="" i
    for i in 7 6 5 4 3 2 1 0 11 10 9 8 15 14 13 12 17 16 19 18 21 20 23 22 25 24 27 26 29 28 31 30
    do
        out+=${hex:i:1}
    done
    echo "$out"
}

# Every file and folder of the prefix's drive C:.
files() { (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort); }
# A text as the registry files write it: each backslash doubled, each letter beyond ASCII as \x
# and its code.
registry_text() {
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx2 | xargs -n 1 |
        while read -r hex; do
            if [ "$hex" = 005c ]; then
                printf '%s' '\\'
            elif [ $((16#$hex)) -ge 32 ] && [ $((16#$hex)) -lt 127 ]; then
                printf "\\$(printf '%03o' $((16#$hex)))"
            else
                printf '\\x%x' $((16#$hex))
            fi
        done
}
# What the package writes under names of its own: its key, its folder, its files, its publisher
# and its name. Never the word primecheck alone: Wine's own values name the folder Wine runs from,
# which can be in a clone of this project, named primecheck too.
product_name=$(registry_text 'primecheck — Простое или нет число')
own_names=("$product_name")
for text in 'Software\primecheck]' 'Programs\primecheck' '\primecheck.exe' '\primecheck.ico' \
    'primecheck developers'; do
    own_names+=("$(registry_text "$text")")
done
# The lines of the prefix's registry that name the package: by one of its own names, or by one of
# the codes given, plain or packed. Wine writes the registry out when its server ends.
registry_naming() {
    local patterns=() name code
    for name in "${own_names[@]}"; do patterns+=(-e "$name"); done
    for code in "$@"; do patterns+=(-e "$code" -e "$(packed "$code")"); done
    wineserver -w
    grep -h -i -F "${patterns[@]}" "$WINEPREFIX"/*.reg || true
}
# Installed programs as Windows lists them, from the keys under Uninstall that have a name, each
# as {PRODUCT-CODE}|||NAME, the name as the registry files write it: as `wine uninstaller --list`
# prints them, which Wine 10 under qemu-i386 cannot run (it dies of an illegal instruction).
installed_programs() {
    wineserver -w
    awk -v key_prefix='[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\' '
        /^\[/ {
            code = ""
            if (index($0, key_prefix) == 1) {
                code = substr($0, length(key_prefix) + 1)
                sub(/\].*/, "", code)
                if (index(code, "\\")) code = ""
            }
        }
        code != "" && /^"DisplayName"="/ {
            name = substr($0, 16)
            sub(/"$/, "", name)
            print code "|||" name
        }' "$WINEPREFIX"/*.reg
}

# Runs msiexec quietly, with a log, and prints its exit status: the low 8 bits of Windows' status
# (1603, ERROR_INSTALL_FAILURE, reads 67).
msiexec_status() {
    local status=0
    "$wine" msiexec "$@" /qn '/l*' "$(windows_path "$work/msiexec.log")" >&2 || status=$?
    echo "$status"
}
run_msiexec() {
    local status
    status=$(msiexec_status "$@")
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$work/msiexec.log" >&2 || true
        fail "msiexec $* ended with status $status"
    fi
}

# Expects the prefix as it was before anything was installed, but for Windows Installer's own
# folders, which stay, empty: where it keeps a copy of each package installed, the machine's and
# the user's. The registry names none of the codes given.
expect_nothing_left() {
    files >"$work/files-now"
    local left
    left=$(diff "$work/files-before" "$work/files-now" | grep '^[<>]' |
        grep -v -x -e '> ./windows/Installer' -e '> ./users/[^/]*/AppData/Roaming/Microsoft/Installer' ||
        true)
    [ -z "$left" ] || fail "removing it changed the prefix's files (< gone, > left): $left"
    registry_naming "$@" >"$work/registry-now"
    [ ! -s "$work/registry-now" ] || fail "the registry still names it: $(cat "$work/registry-now")"
    installed_programs >"$work/installed"
    ! grep -i -F "${@/#/-e}" "$work/installed" || fail "still in the list of installed programs"
}

product_code=$(code "$msi" ProductCode)
upgrade_code=$(code "$msi" UpgradeCode)
[ -n "$product_code" ] && [ -n "$upgrade_code" ] || fail "no product or upgrade code in $msi"

"$wine" wineboot --init
registry_naming "$product_code" "$upgrade_code" >"$work/registry-before"
[ ! -s "$work/registry-before" ] || fail "a fresh prefix names it: $(cat "$work/registry-before")"
files >"$work/files-before"

run_msiexec /i "$(windows_path "$msi")"
echo "installed $(basename "$msi") quietly"
files >"$work/files-installed"
added=$(comm -13 "$work/files-before" "$work/files-installed")
grep -q '/AppData/Local/Programs/primecheck/primecheck\.exe$' <<<"$added" ||
    fail "no primecheck.exe in the user's programs folder; added: $added"
grep -q '/Start Menu/Programs/Простое или нет число\.lnk$' <<<"$added" ||
    fail "no shortcut in the Start menu; added: $added"
registry_naming "$product_code" "$upgrade_code" >"$work/registry-installed"
for name in "${own_names[1]}" "$product_code" "$(packed "$product_code")" \
    "$(packed "$upgrade_code")"; do
    grep -q -i -F "$name" "$work/registry-installed" || fail "the registry does not name $name"
done
# The package's entries in the list of installed programs as Settings → Apps shows it, each as HIVE
# {PRODUCT-CODE} VERSION|||NAME: those in the user's hive, and those in the machine's but for the
# system components; those whose name begins with primecheck, and those of the codes given.
apps_entries() {
    local hive code patterns=(-e "|||primecheck")
    for code in "$@"; do patterns+=(-e "{$code}"); done
    wineserver -w
    for hive in user system; do
        awk -v hive="$hive" \
            -v key_prefix='[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\' '
            function entry() {
                if (code != "" && name != "" && !(hive == "system" && hidden))
                    print hive " " code " " version "|||" name
            }
            /^\[/ {
                entry()
                code = name = version = ""
                hidden = 0
                if (index($0, key_prefix) == 1) {
                    code = substr($0, length(key_prefix) + 1)
                    sub(/\].*/, "", code)
                    if (index(code, "\\")) code = ""
                }
            }
            /^"DisplayName"="/ { name = substr($0, 16); sub(/"$/, "", name) }
            /^"DisplayVersion"="/ { version = substr($0, 19); sub(/"$/, "", version) }
            $0 == "\"SystemComponent\"=dword:00000001" { hidden = 1 }
            END { entry() }' "$WINEPREFIX/$hive.reg"
    done | grep -i -F "${patterns[@]}" || true
}
# Expects the package listed by one entry alone: that of the product with code $1 and version $2,
# in the user's hive; $3... the other codes of the package that none may name.
expect_listed_alone() {
    local expected="user {$1} $2|||$product_name" entries
    entries=$(apps_entries "$@")
    [ "$entries" = "$expected" ] || fail "the package is not listed by its entry of $2 alone," \
        "$expected; listed: $(paste -s -d ';' <<<"${entries:-none}")"
}

installed_programs | grep -F "{$product_code}|||primecheck " ||
    fail "not in the list of installed programs: $(installed_programs)"
# Its entry there, as Settings → Apps shows it: the name as Windows reads it from the package, the
# version, the publisher, and the icon of the product.
entry=$(awk -v key="{$product_code}]" '/^\[/ { inside = index($0, key) > 0 } inside' \
    "$WINEPREFIX"/*.reg)
for value in "\"DisplayName\"=\"$product_name\"" "\"DisplayVersion\"=\"$version\"" \
    '"Publisher"="primecheck developers"'; do
    grep -q -x -F "$value" <<<"$entry" || fail "the entry of the installed program has no $value: $entry"
done
# winget takes a package's scope from the hive of its entry: the user's, for a package for the user
# alone. Any entry in the machine's is Windows Installer's own, marked as a system component, which
# neither Settings → Apps nor winget lists.
entry_in() {
    local key='[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\'
    awk -v key="$key{$product_code}]" '/^\[/ { inside = index($0, key) == 1 } inside' \
        "$WINEPREFIX/$1.reg"
}
grep -q -x -F "\"DisplayName\"=\"$product_name\"" <<<"$(entry_in user)" ||
    fail "no entry of the installed program in the user's hive: $(entry_in user)"
machine_entry=$(entry_in system)
[ -z "$machine_entry" ] || grep -q -x -F '"SystemComponent"=dword:00000001' <<<"$machine_entry" ||
    fail "an entry of the installed program in the machine's hive is listed: $machine_entry"
machine="none in the machine's"
[ -z "$machine_entry" ] || machine="the machine's a system component"
echo "listed by its entry in the user's hive, $machine"
grep -q '^"ProductIcon"=".*\\\\primecheck\.ico"$' "$work/registry-installed" ||
    fail "the product has no icon: $(cat "$work/registry-installed")"
expect_listed_alone "$product_code" "$version"

# The driver's tests of the installed program: the program file installed has the bytes of
# PROGRAM, and the shortcut starts that file.
test_installed_program() {
    "$wine" "$driver" "$(windows_path "$1")" --gtest_filter='InstalledPackage.*' |
        tee "$work/driver.log" || fail "the installed program, against $1"
    grep -q '^\[       OK \] InstalledPackage\.' "$work/driver.log" ||
        fail "no test of the installed program ran"
    rm -f "$HOME/in.txt"
}
unzip -q -d "$work/zip" "$zip" primecheck.exe
test_installed_program "$work/zip/primecheck.exe"

run_msiexec /x "$(windows_path "$msi")"
expect_nothing_left "$product_code" "$upgrade_code"
echo "removed it quietly: nothing of it is left, no file, folder, shortcut or registry value"
# A release's signed package (TrySignedMsi.sh) is checked this far: what follows is of the
# package's contents, the same signed or not, and checked on dist/'s.
[ -z "${TRY_MSI_INSTALL_ONLY:-}" ] || exit 0

# The next version, of the same program but for the numbers of its version resource, which the
# build sets from the version: so that the test can tell which version's program is installed. (Its
# texts, whose length is fixed in the file, stay this version's.) The checksum follows.
newer_version=${version%.*}.$((${version##*.} + 1))
newer_program=$work/newer/primecheck.exe
mkdir "$work/newer"
/usr/bin/python3 - "$work/zip/primecheck.exe" "$newer_version" "$newer_program" <<'END'
import sys

import pefile

program, version, newer_program = sys.argv[1:]
major, minor, patch = (int(part) for part in version.split("."))
pe = pefile.PE(program)
info = pe.VS_FIXEDFILEINFO[0]
info.FileVersionMS = info.ProductVersionMS = major << 16 | minor
info.FileVersionLS = info.ProductVersionLS = patch << 16
pe = pefile.PE(data=pe.write())
pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
pe.write(newer_program)
END
! cmp -s "$work/zip/primecheck.exe" "$newer_program" ||
    fail "the program of $newer_version is that of $version"
newer=$work/primecheck-$newer_version-win32.msi
"$root/tools/packages/build-msi" "$root" "$newer_program" "$newer_version" 0 "$newer"
newer_code=$(code "$newer" ProductCode)
run_msiexec /i "$(windows_path "$msi")"
# The user's own in.txt in Documents, written some time before the upgrade.
documents=$WINEPREFIX/drive_c/users/$(id -un)/Documents
[ -d "$documents" ] || fail "no Documents folder in the prefix: $documents"
printf '1000000007\n' >"$documents/in.txt"
touch -d '2001-09-09 01:46:40.123456789 UTC' "$documents/in.txt"
user_input() { stat -L -c '%y %s' "$documents/in.txt" && sha256sum <"$documents/in.txt"; }
user_input_before=$(user_input)
run_msiexec /i "$(windows_path "$newer")"
installed_programs >"$work/installed"
grep -q -F "{$newer_code}|||" "$work/installed" && ! grep -q -F "{$product_code}" "$work/installed" ||
    fail "$newer_version did not replace $version: $(cat "$work/installed")"
expect_listed_alone "$newer_code" "$newer_version" "$product_code"
[ "$(user_input)" = "$user_input_before" ] ||
    fail "upgrading changed in.txt in Documents, from $user_input_before to $(user_input)"
echo "$newer_version replaced $version, listed alone, and in.txt in Documents is as it was"
files >"$work/files-upgraded"
# Refused by the launch condition that the later version found fails, whose message Windows shows.
# Quiet, Wine shows none and logs none: the package must hold it, in Russian and English.
status=$(msiexec_status /i "$(windows_path "$msi")")
[ "$status" -eq $((1603 % 256)) ] &&
    grep -q -F "WIX_DOWNGRADE_DETECTED = {$newer_code}" "$work/msiexec.log" ||
    fail "installing $version over $newer_version was not refused: status $status"
installed_programs >"$work/installed"
grep -q -F "{$newer_code}|||" "$work/installed" && ! grep -q -F "{$product_code}" "$work/installed" ||
    fail "installing $version over $newer_version changed what is installed: $(cat "$work/installed")"
refusal="NOT WIX_DOWNGRADE_DETECTED"$'\t'"Уже установлена более новая версия primecheck. A newer version of \
primecheck is already installed."
msiinfo export "$msi" LaunchCondition | tr -d '\r' | grep -q -x -F "$refusal" ||
    fail "the package does not refuse to install over a later version saying so: $refusal"
echo "$version refused to install over $newer_version, saying: ${refusal#*$'\t'}"
expect_listed_alone "$newer_code" "$newer_version" "$product_code"
files >"$work/files-refused"
diff "$work/files-upgraded" "$work/files-refused" ||
    fail "installing $version over $newer_version changed the prefix's files (< gone, > added)"
[ "$(user_input)" = "$user_input_before" ] ||
    fail "installing $version over $newer_version changed in.txt in Documents"
rm "$documents/in.txt"
test_installed_program "$newer_program"
echo "$newer_version stays installed: listed alone, its files as they were, its shortcut" \
    "starting its program"
run_msiexec /x "$(windows_path "$newer")"
expect_nothing_left "$product_code" "$newer_code" "$upgrade_code"
echo "removed $newer_version: nothing of either is left"
