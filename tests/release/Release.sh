#!/bin/bash
# Checks `make release` (tools/release/release) with keys made for the run, in the test's own folder
# (ReleaseKeys.sh): a throwaway CA and code-signing certificate, whose key is imported into a
# SoftHSM2 token that the release signs through, its PIN typed on a terminal when asked for, and a
# throwaway OpenPGP key. It signs the packages in dist/, which make package built, for an address
# where nginx serves the release over https (ServeRelease.sh), and the checks are those of the
# README's users and administrators:
# - tools/release/release refuses, before it signs anything, a PUBLIC_URL missing or not https
# ending in /;
# - osslsigncode verify, with the test CA, accepts the program in the zip, the program in the .msi,
#   and the .msi, each signed with SHA-256 and named primecheck, and rejects each with one byte
#   changed;
# - gpgv, with the release's keyring, accepts the signature of SHA256SUMS, and sha256sum -c passes;
# - the source tarball is git archive's of HEAD, and gpgv accepts its signature;
# - the manifests of winget and Scoop and primecheck.sources pass CheckManifests.py (the schemas,
#   the sums, the .msi's codes, the addresses under PUBLIC_URL), which fails on each of a table
#   of faults put into a copy of them; every address they name answers with the release's file;
# - in fresh roots of each release, apt installs that release's package over https from the
#   server, with the keyring and primecheck.sources fetched from it, apt upgrade brings a later
#   version published into a repository of folder (file:), and apt update refuses it with an
#   index changed or InRelease signed by another key (ReleaseAptInRoot.sh);
# - tools/release/release verify (make verify-release) passes on the release, and fails naming the
# files
#   changed (a package, the source tarball, a manifest) and those alone;
# - the PIN is on no command line of osslsigncode or gpg, nor in the output or the release.
#   Release.sh ROOT VERSION
set -eu
root=$(cd "$1" && pwd)
version=$2
arch=$(dpkg --print-architecture)
if [ ! -f "$root/dist/primecheck-$version-win32.msi" ]; then
    echo "SKIPPED: no $root/dist/primecheck-$version-win32.msi; make package builds it"
    exit 77
fi
[ "$(id -u)" -eq 0 ] || echo "needs root: enters roots of the releases with pbuilder through sudo"
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
start=$SECONDS

# shellcheck source=tests/release/ReleaseKeys.sh
source "$(dirname "$0")/ReleaseKeys.sh"
# The release is served from where it will be signed to.
release=$work/release
mkdir "$work/server"
"$(dirname "$0")/ServeRelease.sh" start "$work/release" "$work/server" > "$work/served" ||
    fail "the web server did not start"
{ read -r url; read -r web_ca; } < "$work/served"
trap '"$(dirname "$0")/ServeRelease.sh" stop "$work/server"; stop_openpgp_agents; cleanup' EXIT
echo "keys made in $((SECONDS - start)) s: a test CA, a SoftHSM2 token," \
    "OpenPGP key $OPENPGP_KEY; nginx serves $url"

# osslsigncode and gpg on the PATH record their command lines, which must never hold the PIN.
mkdir "$work/recorders"
for tool in osslsigncode gpg; do
    printf '#!/bin/sh\nprintf "%%s\\n" "$0 $*" >> %s\nexec %s "$@"\n' "$work/command-lines" \
        "$(command -v "$tool")" > "$work/recorders/$tool"
    chmod +x "$work/recorders/$tool"
done

# An address that is missing, or not https ending in /, is refused before anything is signed.
for bad_url in "" http://127.0.0.1/primecheck/ "${url%/}" "${url}index.html"; do
    if PATH=$work/recorders:$PATH PUBLIC_URL=$bad_url "$root/tools/release/release" sign "$release" \
        > "$work/refused.log" 2>&1; then
        fail "tools/release/release signed for PUBLIC_URL '$bad_url'"
    fi
    grep -q '^release: PUBLIC_URL' "$work/refused.log" ||
        { cat "$work/refused.log"; fail "tools/release/release did not say why it refused '$bad_url'"; }
    [ ! -e "$work/command-lines" ] && [ ! -e "$release" ] ||
        fail "tools/release/release ran osslsigncode or gpg, or wrote $release, for PUBLIC_URL '$bad_url'"
done
echo "tools/release/release refuses a PUBLIC_URL missing or not https ending in / before it signs:" \
    "$(head -n 1 "$work/refused.log")"

# The PIN typed on a terminal (script's), once tools/release/release asks for it; TrySignedMsi.sh
# takes it from SIGNING_PIN_FILE.
begun=$SECONDS
mkfifo "$work/typed"
PATH=$work/recorders:$PATH SIGNING_PIN_FILE='' PUBLIC_URL=$url \
    script -q -e -c "'$root/tools/release/release' sign '$release'" /dev/null \
    < "$work/typed" > "$work/release.log" 2>&1 &
signer=$!
exec 3> "$work/typed"
wait_for "$signer" "$work/release.log" "tools/release/release did not ask for the PIN" \
    grep -q -F 'PIN of the token: ' "$work/release.log"
printf '%s\n' "$pin" >&3
exec 3>&-
wait "$signer" || { tr -d '\r' < "$work/release.log"; fail "tools/release/release sign failed"; }
tr -d '\r' < "$work/release.log"
echo "released in $((SECONDS - begun)) s"
grep -q osslsigncode "$work/command-lines" || fail "no command line of osslsigncode recorded"
for place in "$work/release.log" "$work/command-lines" "$release"; do
    ! grep -r -q -F -e "$pin" "$place" || fail "the PIN is in $place"
done
echo "the PIN is on no command line of osslsigncode or gpg, nor in the output or the release"

# Authenticode: the program in the zip and in the .msi, and the .msi.
zip=$release/primecheck-$version-win32.zip
msi=$release/primecheck-$version-win32.msi
mkdir "$work/zip"
unzip -q -d "$work/zip" "$zip" primecheck.exe
msiextract -C "$work/msi" "$msi" > /dev/null
# A copy of file $1 at $2 with the byte at offset $3 changed.
changed() {
    local byte
    cp "$1" "$2"
    byte=$(od -An -tu1 -j "$3" -N 1 "$1" | tr -d ' ')
    printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$2" bs=1 seek="$3" conv=notrunc 2>/dev/null
}
authenticode_verify() {
    osslsigncode verify -CAfile "$keys/ca.pem" -in "$1" > "$work/verify.log" 2>&1
}
# In the .msi, a byte of its cabinet, which holds the program: the signature covers every stream.
cabinet=$(grep -a -b -o MSCF "$msi" | head -n 1 | cut -d: -f1)
for signed in "$work/zip/primecheck.exe" "$work/msi/Programs/primecheck/primecheck.exe" "$msi"; do
    name=${signed#"$work"/}
    authenticode_verify "$signed" || { cat "$work/verify.log"; fail "osslsigncode rejects $name"; }
    grep -q 'Message digest algorithm *: SHA256' "$work/verify.log" || fail "$name: not SHA-256"
    grep -q 'Text description: primecheck$' "$work/verify.log" || fail "$name: not named primecheck"
    case "$signed" in
        *.msi) offset=$((cabinet + 200)) ;;
        *) offset=$(($(stat -c %s "$signed") / 3)) ;;
    esac
    changed "$signed" "$work/changed" "$offset"
    ! authenticode_verify "$work/changed" || fail "osslsigncode accepts $name with a byte changed"
    echo "osslsigncode verify accepts $name, signed with SHA-256 as primecheck, and rejects it" \
        "with byte $offset changed"
done
cmp "$work/zip/primecheck.exe" "$work/msi/Programs/primecheck/primecheck.exe" ||
    fail "the .msi does not hold the zip's program"

# The sums, with the keyring, as a user checks them.
gpgv --keyring "$release/primecheck-archive-keyring.pgp" "$release/SHA256SUMS.asc" \
    "$release/SHA256SUMS" > "$work/gpgv.log" 2>&1 ||
    { cat "$work/gpgv.log"; fail "gpgv rejects SHA256SUMS"; }
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
echo "gpgv accepts SHA256SUMS.asc with the keyring, and sha256sum -c SHA256SUMS passes" \
    "($(wc -l < "$release/SHA256SUMS") files)"

# The source: git archive's tar of HEAD, signed.
tarball=$release/primecheck-$version.tar.xz
git -C "$root" archive --format=tar --prefix="primecheck-$version/" HEAD > "$work/source.tar"
xz -d -c "$tarball" | cmp - "$work/source.tar" ||
    fail "$(basename "$tarball") is not git archive's tar of HEAD under primecheck-$version/"
gpgv --keyring "$release/primecheck-archive-keyring.pgp" "$tarball.asc" "$tarball" \
    > "$work/gpgv.log" 2>&1 || { cat "$work/gpgv.log"; fail "gpgv rejects $(basename "$tarball")"; }
echo "$(basename "$tarball") is git archive's tar of HEAD ($(tar -tf "$work/source.tar" | wc -l)" \
    "entries), and gpgv accepts its signature"

# The manifests, and a copy of them with a fault put in, for each fault of a table: the file,
# the change (sed's, or mv: and the path it is moved to), and what the check must say.
check_manifests() {
    "$(dirname "$0")/CheckManifests.py" "$1" "$url" "$version" "$(dirname "$0")/schemas" \
        --codename "$(awk 'NR == 1 { print $2 }' "$root/tools/packages/releases")" "${@:2}"
}
check_manifests "$release" --addresses "$work/addresses" || fail "the manifests are not right"
winget=winget/manifests/p/primecheck/primecheck/$version/primecheck.primecheck
faults=(
    "$winget.installer.yaml" "/InstallerSha256/y/0123456789ABCDEF/123456789ABCDEF0/"
    "InstallerSha256 is"
    scoop/primecheck.json '/"hash"/y/0123456789abcdef/123456789abcdef0/' "hash is"
    "$winget.installer.yaml" "s|InstallerUrl: https://|InstallerUrl: http://|" "is not https"
    scoop/primecheck.json 's|"url": "https://[^/]*/|"url": "https://example.org/|' "not under"
    "$winget.locale.ru-RU.yaml" 's/^PackageVersion: .*/PackageVersion: "1.0.1"/'
    "PackageVersion 1.0.1, not $version"
    "$winget.yaml" "s/^PackageIdentifier: .*/&x/" "PackageIdentifier differs"
    "$winget.installer.yaml" "/ProductCode/y/0123456789ABCDEF/123456789ABCDEF0/" "ProductCode is"
    "$winget.installer.yaml" 's/DisplayVersion: .*/DisplayVersion: "1.0"/' "DisplayVersion is 1.0,"
    "$winget.installer.yaml" "s/Scope: user/Scope: everyone/" ".json refuses Installers/0/Scope"
    primecheck.sources "s/^Suites: .*/Suites: sid/" "primecheck.sources: holds"
    "$winget.yaml" "1s/1\.12\.0/1.10.0/" "begins '# yaml-language-server"
    "$winget.locale.en-US.yaml" "s/^PackageLocale: .*/PackageLocale: en-GB/" "PackageLocale en-GB"
    "$winget.locale.ru-RU.yaml" 's/^ShortDescription: .*/ShortDescription: "Tells"/'
    "in another language"
    "$winget.installer.yaml" "s/RelativeFilePath: .*/RelativeFilePath: bin\\\\primecheck.exe/"
    "NestedInstallerFiles is"
    scoop/primecheck.json "s/Простое или нет число/primecheck/" "shortcuts is"
    scoop/primecheck.json 's/"persist": "in.txt"/"persist": "README.txt"/' "persist is False"
    "$winget.locale.ru-RU.yaml" "mv:$winget.locale.ru.yaml"
    "no primecheck.primecheck.locale.ru-RU.yaml"
    "${winget%/*}" "mv:${winget%/*/*}/1.0.1" "not in ${winget%/*}"
    "$winget.locale.ru-RU.yaml" '/^ReleaseNotes: /{n;s/^  ./  X/}' "ReleaseNotes are not"
    "$winget.locale.en-US.yaml" 's|^\(ReleaseNotesUrl: .*\)en/#|\1#|' "ReleaseNotesUrl https"
)
mkdir "$work/faulty"
for ((i = 0; i < ${#faults[@]}; i += 3)); do
    file=${faults[i]}
    change=${faults[i + 1]}
    expected=${faults[i + 2]}
    rm -rf "${work:?}/faulty/"*
    cp -a "$release/winget" "$release/scoop" "$release/primecheck.sources" "$work/faulty/"
    ln -s "$zip" "$msi" "$work/faulty/"
    if [ "${change#mv:}" != "$change" ]; then
        mv "$work/faulty/$file" "$work/faulty/${change#mv:}"
    else
        sed -i "$change" "$work/faulty/$file"
        ! cmp -s "$release/$file" "$work/faulty/$file" ||
            fail "the change '$change' changed nothing"
    fi
    if check_manifests "$work/faulty" > "$work/faulty.log"; then
        fail "the manifests pass with $file changed by '$change'"
    fi
    grep -q -F -- "$expected" "$work/faulty.log" ||
        { cat "$work/faulty.log"; fail "with $file changed by '$change', no '$expected'"; }
done
echo "and it fails on each of $((${#faults[@]} / 3)) faults put in, naming it"

# Every address of the manifests answers with the release's file; a folder's, with its index (the
# page, for the address of a version's notes on it).
while read -r address; do
    path=${address#"$url"}
    path=${path%%#*}
    curl -sS -f -L --cacert "$web_ca" -o "$work/fetched" "$address" 2> "$work/curl.log" ||
        fail_showing "$address: $(cat "$work/curl.log")" "$work/server/error.log"
    if [ -d "$release/$path" ]; then
        index=$release/${path:+$path/}index.html
        [ ! -f "$index" ] || cmp -s "$work/fetched" "$index" || fail "$address is not $index"
    else
        cmp -s "$work/fetched" "$release/$path" || fail "$address is not the release's $path"
    fi
done < "$work/addresses"
echo "every address of the manifests answers from nginx with the release's file:" \
    "$(paste -s -d ' ' "$work/addresses")"

# Each suite offers its release's package for this machine's architecture and those cross-built.
while read -r suffix suite; do
    for deb_arch in "$arch" $(cat "$root/tools/packages/cross-architectures"); do
        grep -qx "Version: $version~$suffix" \
            "$release/debian/dists/$suite/main/binary-$deb_arch/Packages" 2>/dev/null ||
            fail "the $suite suite offers no primecheck $version~$suffix for $deb_arch"
    done
done < "$root/tools/packages/releases"
echo "each suite offers its release's package for $arch" \
    "$(paste -s -d ' ' "$root/tools/packages/cross-architectures")"

# The repositories for the roots: the release's; one with a later version of each package (the
# same, repacked); and two that apt must refuse: an index changed, and InRelease signed by
# another key.
newer_debs=()
while read -r suffix _; do
    deb=$release/primecheck_$version~${suffix}_$arch.deb
    dpkg-deb -R "$deb" "$work/repack"
    sed -i "s/^Version: .*/&+1/" "$work/repack/DEBIAN/control"
    newer_debs+=("$work/primecheck_$version~$suffix+1_$arch.deb")
    dpkg-deb -b --root-owner-group "$work/repack" "${newer_debs[-1]}" > /dev/null
    rm -rf "$work/repack"
done < "$root/tools/packages/releases"
"$root/tools/release/publish-apt" "$work/upgraded" "${newer_debs[@]}"
cp -a "$release/debian" "$work/index-changed"
cp -a "$release/debian" "$work/signed-by-another-key"
for packages in "$work"/index-changed/dists/*/main/binary-*/Packages; do
    sed -i 's/^Description: .*/& (changed)/' "$packages"
    gzip -9 -n -c "$packages" > "$packages.gz"
done
for dists in "$work"/signed-by-another-key/dists/*; do
    rm "$dists/InRelease" "$dists/Release.gpg"
    gpg --homedir "$keys/other" --batch --clearsign -o "$dists/InRelease" "$dists/Release"
    gpg --homedir "$keys/other" --batch --detach-sign -o "$dists/Release.gpg" "$dists/Release"
done

# A copy of the release with a package, the source tarball and a manifest changed, for
# verify-release to name, with the tarball's signature, which no longer holds.
deb=primecheck_$version~$(awk 'NR == 1 { print $1 }' "$root/tools/packages/releases")_$arch.deb
cp -a "$release" "$work/release-changed"
changed "$release/$deb" "$work/release-changed/$deb" 1000
changed "$tarball" "$work/release-changed/$(basename "$tarball")" 1000
sed -i 's/"version"/"version" /' "$work/release-changed/scoop/primecheck.json"
expected_named=$(printf '%s\n' "$deb" "$(basename "$tarball")" "$(basename "$tarball").asc" \
    scoop/primecheck.json | sort -u | tr '\n' ' ')

# Both releases' roots at once, and verify-release (make verify-release but for its make package)
# on the release and on the copy beside them: most of their time is apt, dpkg and unpacking roots.
begun=$SECONDS
pids=()
while read -r suffix codename; do
    "$root/tools/packages/release-root" run "$codename" "$work" -- "$(dirname "$0")/ReleaseAptInRoot.sh" \
        "$url" "$web_ca" "$version~$suffix" \
        "$work/upgraded" "$version~$suffix+1" "$work/index-changed" "$work/signed-by-another-key" \
        > "$work/apt-$codename.log" 2>&1 &
    pids+=("$!:$codename")
done < "$root/tools/packages/releases"
"$root/tools/release/release" verify "$work/release-changed" > "$work/verify-changed.log" 2>&1 &
changed_pid=$!
verified=0
"$root/tools/release/release" verify "$release" > "$work/verify-release.log" 2>&1 || verified=$?
changed_verified=0
wait "$changed_pid" || changed_verified=$?
failed=""
for job in "${pids[@]}"; do
    codename=${job#*:}
    if wait "${job%%:*}"; then
        sed -n 's/^apt: //p' "$work/apt-$codename.log" | sed "s/^/$codename: /"
    else
        grep -v '^I: ' "$work/apt-$codename.log" | tail -n 60
        failed="$failed $codename"
    fi
done
[ -z "$failed" ] ||
    fail_showing "the signed repository in a root of$failed" "$work/server/error.log"
echo "the roots checked the repository, and verify-release the release, in $((SECONDS - begun)) s"
[ "$verified" -eq 0 ] ||
    { cat "$work/verify-release.log"; fail "make verify-release fails on the release"; }
tail -n 1 "$work/verify-release.log"

# With files changed, verify-release names them, and them alone.
[ "$changed_verified" -ne 0 ] ||
    { cat "$work/verify-changed.log"; fail "verify-release passes with $expected_named changed"; }
named=$(sed -n 's/^verify-release: .* differs from what this tree builds in: //p' \
    "$work/verify-changed.log")
[ "$named" = "$expected_named" ] ||
    { cat "$work/verify-changed.log"; fail "verify-release named '$named', not $expected_named"; }
echo "make verify-release fails on the release with $expected_named changed, naming them alone"
echo "all in $((SECONDS - start)) s"
