#!/bin/bash
# Checks tools/release/keyring-package with throwaway keys A and B, on a home that grows as
# releases publish into its pool:
# - for each release of tools/packages/releases, a package N~SUFFIX that installs the keyring of
#   exactly the keys given and a primecheck.sources (a conffile) naming PUBLIC_URL/debian, the
#   release's suite and that keyring, and differing from the other releases' in Suites alone;
#   built twice, the same bytes;
# - a home whose pool holds the package already: that same file, whatever the order of the keys;
# - the version goes up by one for another key beside, another address, and for the first key
#   alone again after both;
# - no package for a fingerprint without a key.
#   KeyringPackage.sh ROOT
set -eu
root=$(cd "$1" && pwd)
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
# shellcheck source=tests/release/OpenPgpKeys.sh
source "$(dirname "$0")/OpenPgpKeys.sh"
export GNUPGHOME=$work/gnupg
trap 'gpgconf --kill gpg-agent 2>/dev/null || true; cleanup' EXIT
a=$(new_openpgp_key "$GNUPGHOME" A)
b=$(new_openpgp_key "$GNUPGHOME" B)
url=https://example.org/primecheck/
home=$work/home
pool=$home/debian/pool/main/p/primecheck-archive-keyring
releases=$(wc -l < "$root/tools/packages/releases")

# Builds into $work/out/$1 with the address $2 and the keys $3...; prints the versions built.
keyring_package() {
    local out=$work/out/$1 url=$2
    shift 2
    "$root/tools/release/keyring-package" "$home" "$out" "$url" "$@" > "$work/built" ||
        fail "keyring-package $* failed"
    [ "$(wc -l < "$work/built")" -eq "$releases" ] ||
        { cat "$work/built"; fail "keyring-package printed no package for each release"; }
    local codename deb
    while read -r codename deb; do
        [ -f "$deb" ] || fail "keyring-package printed $deb, which is not there"
        dpkg-deb -f "$deb" Version
    done < "$work/built"
}
# The file $2 of the package $1.
member() { dpkg-deb --fsys-tarfile "$1" | tar -x -O ".$2"; }

versions=$(keyring_package first "$url" "$a" | paste -s -d ' ')
[ "$versions" = "$(awk '{ printf "%s1~%s", (NR > 1 ? " " : ""), $1 }' \
    "$root/tools/packages/releases")" ] || fail "the first packages are $versions"
while read -r codename deb; do
    member "$deb" /usr/share/keyrings/primecheck-archive-keyring.pgp > "$work/keyring"
    gpg --batch --export --export-options export-minimal "$a" | cmp -s - "$work/keyring" ||
        fail "$(basename "$deb"): the keyring is not key A's minimal export"
    member "$deb" /etc/apt/sources.list.d/primecheck.sources > "$work/sources-$codename"
    # Written for the next release, the file is that release's own, which dpkg then takes
    # without asking.
    [ -z "${previous:-}" ] || sed "s/^Suites: .*/Suites: $codename/" "$work/sources-$previous" |
        cmp -s - "$work/sources-$codename" ||
        fail "$(basename "$deb"): its primecheck.sources differs from $previous's beyond Suites"
    previous=$codename
    grep -v '^#' "$work/sources-$codename" > "$work/sources"
    printf '%s\n' "Types: deb" "URIs: ${url}debian" "Suites: $codename" "Components: main" \
        "Signed-By: /usr/share/keyrings/primecheck-archive-keyring.pgp" | diff - "$work/sources" ||
        fail "$(basename "$deb"): its primecheck.sources differs"
    dpkg-deb --ctrl-tarfile "$deb" | tar -x -O ./conffiles |
        grep -qx /etc/apt/sources.list.d/primecheck.sources ||
        fail "$(basename "$deb"): primecheck.sources is not a conffile"
done < "$work/built"
keyring_package again "$url" "$a" > /dev/null
for deb in "$work"/out/first/*.deb; do
    cmp -s "$deb" "$work/out/again/$(basename "$deb")" ||
        fail "$(basename "$deb") built twice differs"
done
echo "keyring-package: $versions, each with key A's keyring and a primecheck.sources of its" \
    "suite, the same bytes built twice"

# As releases publish into the home: what each built, by the keys and address, and the versions
# expected; each run's packages then join the pool.
cases=(
    "$url" "$a" 1 "the same key"
    "$url" "$b $a" 2 "key B beside"
    "$url" "$a $b" 2 "the same keys in another order"
    "https://example.net/primecheck/" "$a $b" 3 "another address"
    "$url" "$a" 4 "key A alone again"
)
mkdir -p "$pool"
cp "$work"/out/first/*.deb "$pool/"
for ((i = 0; i < ${#cases[@]}; i += 4)); do
    read -r -a keys <<< "${cases[i + 1]}"
    built=$(keyring_package "$i" "${cases[i]}" "${keys[@]}" | sed 's/~.*//' | sort -u)
    [ "$built" = "${cases[i + 2]}" ] ||
        fail "with ${cases[i + 3]}, keyring-package built version $built, not ${cases[i + 2]}"
    while read -r _ deb; do
        if [ -f "$pool/$(basename "$deb")" ]; then
            cmp -s "$deb" "$pool/$(basename "$deb")" ||
                fail "with ${cases[i + 3]}, $(basename "$deb") is not the published file"
        else
            cp "$deb" "$pool/"
        fi
    done < "$work/built"
    echo "keyring-package: version ${cases[i + 2]} for ${cases[i + 3]}"
done

absent=0123456789ABCDEF0123456789ABCDEF01234567
if "$root/tools/release/keyring-package" "$home" "$work/out/none" "$url" "$absent" \
    > /dev/null 2> "$work/error"; then
    fail "keyring-package built a package of a key that is not there"
fi
grep -q '^keyring-package: no OpenPGP key' "$work/error" ||
    { cat "$work/error"; fail "keyring-package did not say which key is missing"; }
echo "keyring-package refuses a key that is not there: $(cat "$work/error")"
