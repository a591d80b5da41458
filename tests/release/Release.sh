#!/bin/bash
# Checks `make release` (tools/release/release) with keys made for the run, in the test's own folder
# (ReleaseKeys.sh): a throwaway CA and code-signing certificate, whose key is imported into a
# SoftHSM2 token that the release signs through, its PIN typed on a terminal when asked for, and a
# throwaway OpenPGP key. It makes a home of two versions, served over https by nginx at the
# address it is released for (ServeRelease.sh): first an earlier version, then this one, each
# released from a committed copy of the tree (ReleaseTree.sh). The earlier one is this tree with
# the version set lower (CMakeLists.txt, debian/changelog, NEWS.md and NEWS.ru.md, whose notes of
# it this version's tree has too), and its packages are dist/'s with that version: its .debs
# are this version's contents repacked with dpkg-deb under the earlier version, its .buildinfo
# renamed to match, and its zip's program is this version's (make release signs it and builds
# the zip and the .msi of the earlier version around it): building every package again would
# double the test's time, and what is tested is the home, not what the packages hold. The checks
# are those of the README's users and administrators:
# - tools/release/release refuses, before it signs anything, a PUBLIC_URL missing or not https
#   ending in /; and then, for a table of faults, each leaving the home as it was, with nothing
#   signed: a version the home has, release notes empty in either language, a change or an
#   untracked file in the work tree, no git, versions that disagree, a key that never expires, an
#   expired key, another address than the home's;
# - the earlier version's folder and winget manifest are the same bytes after this release;
# - osslsigncode verify, with the test CA, accepts the program in the zip, the program in the .msi,
#   and the .msi, each signed with SHA-256 and named primecheck, and rejects each with one byte
#   changed;
# - gpgv, with the home's keyring, accepts the signatures of each version's SHA256SUMS and of the
#   top's, and sha256sum -c passes on each;
# - the source tarball is the commit's, and gpgv accepts its signature;
# - both versions' manifests of winget, this version's of Scoop (and the earlier one's, kept) and
#   primecheck.sources pass CheckManifests.py (the schemas, the sums, the .msi's codes, the
#   addresses under PUBLIC_URL, each installer in its version's folder), which fails on each of a
#   table of faults put into a copy of them; every address they name answers with the home's file;
#   the earlier Scoop manifest's autoupdate, applied to this version, gives this version's
#   manifest, and its checkver finds this version on the served home;
# - the pages list both versions, newest first, with their notes, and every link on them answers;
# - each suite offers both versions' packages, for this machine's architecture and those
#   cross-built;
# - in fresh roots of each release, apt installs the release's package over https from the
#   server (ReleaseAptInRoot.sh, below);
# - tools/release/release verify (make verify-release) passes on the home, and fails naming the
#   files changed (a package, the source tarball, a manifest, a file of the earlier version) and
#   those alone;
# - the PIN is on no command line of osslsigncode or gpg, nor in the output or the home.
#   Release.sh ROOT VERSION
set -eu
root=$(cd "$1" && pwd)
version=$2
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
if [ ! -f "$root/dist/primecheck-$version-win32.msi" ]; then
    echo "SKIPPED: no $root/dist/primecheck-$version-win32.msi; make package builds it"
    exit 77
fi
[ "$(id -u)" -eq 0 ] || echo "needs root: enters roots of the releases with pbuilder through sudo"
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
# shellcheck source=tests/release/ReleaseTree.sh
source "$(dirname "$0")/ReleaseTree.sh"
start=$SECONDS

# shellcheck source=tests/release/ReleaseKeys.sh
source "$(dirname "$0")/ReleaseKeys.sh"
# The home is served from where it will be released to.
home=$work/home
mkdir "$work/server"
"$(dirname "$0")/ServeRelease.sh" start "$home" "$work/server" > "$work/served" ||
    fail "the web server did not start"
{ read -r url; read -r web_ca; } < "$work/served"
trap '"$(dirname "$0")/ServeRelease.sh" stop "$work/server"; stop_openpgp_agents; cleanup' EXIT
echo "keys made in $((SECONDS - start)) s: a test CA, a SoftHSM2 token," \
    "OpenPGP key $OPENPGP_KEY; nginx serves $url"

# The earlier version: the last number one lower (1.2.3: 1.2.2), or the one before it (1.2.0:
# 1.1.9; 1.0.0: 0.9.9).
IFS=. read -r major minor patch <<< "$version"
if [ "$patch" -gt 0 ]; then
    older=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then
    older=$major.$((minor - 1)).9
else
    older=$((major - 1)).9.9
fi
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
older_debian=$older${debian_version#"$version"}
older_date=$(date -u -d @$(($(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s) - 86400)) \
    +%Y-%m-%d)

# This version's tree, whose NEWS holds the earlier version's notes below its own; and the
# earlier version's, whose NEWS begins with them.
older_notes_en="An earlier version, released by the test of the home."
older_notes_ru="Более ранняя версия, выпущенная тестом дома выпусков."
committed_copy "$root" "$work/newer"
newer=$work/newer
for news in NEWS.md:"$older_notes_en" NEWS.ru.md:"$older_notes_ru"; do
    # After the first section, the earlier version's.
    awk -v heading="## $older ($older_date)" -v notes="${news#*:}" '
        /^## / && ++sections == 2 { print heading "\n\n" notes "\n"; done = 1 }
        { print }
        END { if (!done) print "\n" heading "\n\n" notes }' "$newer/${news%%:*}" \
        > "$work/news" && mv "$work/news" "$newer/${news%%:*}"
done
commit_at "$newer" "$(git -C "$newer" log -1 --format=%ct)" --amend --no-edit
copy_tarball "$newer"
committed_copy "$newer" "$work/older"
older_tree=$work/older
rm -r "$older_tree/dist"
mkdir "$older_tree/dist"
sed -i "s/^project(primecheck VERSION $version/project(primecheck VERSION $older/" \
    "$older_tree/CMakeLists.txt"
sed -i "1s/(${debian_version})/(${older_debian})/" "$older_tree/debian/changelog"
for news in NEWS.md NEWS.ru.md; do
    awk '/^## / && ++sections == 1 { skipping = 1 } /^## / && sections == 2 { skipping = 0 }
        !skipping' "$older_tree/$news" > "$work/news" && mv "$work/news" "$older_tree/$news"
done
commit_at "$older_tree" $(($(git -C "$newer" log -1 --format=%ct) - 86400)) -m "$older"
# Its packages: this version's, under its version.
while read -r suffix _; do
    for deb_arch in "$arch" $(cat "$root/tools/packages/cross-architectures"); do
        name=primecheck_$debian_version~${suffix}_$deb_arch
        older_name=primecheck_$older_debian~${suffix}_$deb_arch
        dpkg-deb -R "$root/dist/$name.deb" "$work/repack"
        sed -i "s/^Version: .*/Version: $older_debian~$suffix/" "$work/repack/DEBIAN/control"
        dpkg-deb -b --root-owner-group "$work/repack" "$older_tree/dist/$older_name.deb" > /dev/null
        rm -rf "$work/repack"
        sed "s/$debian_version~$suffix/$older_debian~$suffix/g" "$root/dist/$name.buildinfo" \
            > "$older_tree/dist/$older_name.buildinfo"
    done
done < "$root/tools/packages/releases"
for kind in zip msi; do
    cp "$root/dist/primecheck-$version-win32.$kind" "$older_tree/dist/primecheck-$older-win32.$kind"
done
copy_tarball "$older_tree"
echo "the trees of $older and $version, and $older's packages, made in $((SECONDS - start)) s"

# osslsigncode and gpg on the PATH record their command lines, which must never hold the PIN.
mkdir "$work/recorders"
for tool in osslsigncode gpg; do
    printf '#!/bin/sh\nprintf "%%s\\n" "$0 $*" >> %s\nexec %s "$@"\n' "$work/command-lines" \
        "$(command -v "$tool")" > "$work/recorders/$tool"
    chmod +x "$work/recorders/$tool"
done
# Whether the command lines recorded since the file $1 was made sign anything.
signed_anything() {
    [ -e "$work/command-lines" ] && grep -q -E 'osslsigncode|--detach-sign|--clearsign|--sign' \
        "$work/command-lines"
}

# An address that is missing, or not https ending in /, is refused before anything is signed.
for bad_url in "" http://127.0.0.1/primecheck/ "${url%/}" "${url}index.html"; do
    if PATH=$work/recorders:$PATH PUBLIC_URL=$bad_url "$newer/tools/release/release" sign "$home" \
        > "$work/refused.log" 2>&1; then
        fail "tools/release/release signed for PUBLIC_URL '$bad_url'"
    fi
    grep -q '^release: PUBLIC_URL' "$work/refused.log" ||
        { cat "$work/refused.log"; fail "tools/release/release did not say why it refused '$bad_url'"; }
    [ ! -e "$work/command-lines" ] && [ ! -e "$home" ] ||
        fail "tools/release/release ran osslsigncode or gpg, or wrote $home, for PUBLIC_URL '$bad_url'"
done
echo "tools/release/release refuses a PUBLIC_URL missing or not https ending in / before it signs:" \
    "$(head -n 1 "$work/refused.log")"

# The earlier version, into the home that does not exist yet.
begun=$SECONDS
PUBLIC_URL=$url "$older_tree/tools/release/release" sign "$home" > "$work/older.log" 2>&1 ||
    { cat "$work/older.log"; fail "tools/release/release sign failed for $older"; }
tail -n 1 "$work/older.log"
echo "released $older in $((SECONDS - begun)) s"
winget=winget/manifests/p/primecheck/primecheck
mkdir "$work/published"
cp -a "$home/$older" "$work/published/$older"
cp -a "$home/$winget/$older" "$work/published/winget-$older"
cp "$home/scoop/primecheck.json" "$work/published/scoop-$older.json"
# A listing of every file of the home and its sum, to show a refused release leaves it as it was.
home_listing() { (cd "$home" && find . -printf '%p %y %s\n' -type f -exec sha256sum {} + | sort); }
home_listing > "$work/home-before"

# Each refusal of a release, in a clone of a tree (this version's, or the earlier one's) changed for
# the case: the tree, what the case does there (a shell command run in it), and what the refusal
# must say. The key cases name another OPENPGP_KEY: one that never expires, one expired.
key_never_expiring=$(new_openpgp_key "$GNUPGHOME" "never expires" 0)
key_expired=$(new_openpgp_key "$GNUPGHOME" expired 1d --faked-system-time 20200101T000000)
# The newest section of NEWS file $1 with its heading alone, committed.
without_notes() {
    awk '/^## / { n++ } n != 1 || /^## /' "$1" > "$1.new" && mv "$1.new" "$1"
    commit_at . "$(git log -1 --format=%ct)" -m "no notes in $1"
}
# Another version in CMakeLists.txt alone, committed.
another_version() {
    sed -i "s/^project(primecheck VERSION $version/&.1/" CMakeLists.txt
    commit_at . "$(git log -1 --format=%ct)" -m "another version"
}
refusals=(
    "$older_tree|already has $older|true"
    "$newer|no release notes of $version in the language en|without_notes NEWS.md"
    "$newer|no release notes of $version in the language ru|without_notes NEWS.ru.md"
    "$newer|the work tree has changes|echo changed >> README.md"
    "$newer|the work tree has changes|echo new > untracked-file"
    "$newer|is no git work tree|rm -rf .git"
    "$newer|the versions disagree|another_version CMakeLists.txt"
    "$newer|$key_never_expiring|export OPENPGP_KEY=$key_never_expiring"
    "$newer|$key_expired|export OPENPGP_KEY=$key_expired"
    "$newer|is not the home's address|export PUBLIC_URL=https://127.0.0.1:1/elsewhere/"
)
for case in "${refusals[@]}"; do
    IFS='|' read -r tree expected change <<< "$case"
    rm -rf "$work/faulty"
    git clone -q "$tree" "$work/faulty"
    echo /dist >> "$work/faulty/.git/info/exclude"
    ln -s "$(realpath "$tree/dist")" "$work/faulty/dist"
    rm -f "$work/command-lines"
    status=0
    (
        cd "$work/faulty"
        eval "$change"
        PATH=$work/recorders:$PATH PUBLIC_URL=${PUBLIC_URL:-$url} \
            "$work/faulty/tools/release/release" sign "$home"
    ) > "$work/refused.log" 2>&1 || status=$?
    [ "$status" -ne 0 ] ||
        { cat "$work/refused.log"; fail "tools/release/release released with '$change'"; }
    grep -q -F -- "$expected" "$work/refused.log" ||
        { cat "$work/refused.log"; fail "with '$change', the refusal does not say '$expected'"; }
    ! signed_anything || fail "with '$change', tools/release/release signed before it refused"
    home_listing | cmp -s - "$work/home-before" || fail "with '$change', the home changed"
    [ -z "$(find "$work" -maxdepth 1 -name '.home.*')" ] ||
        fail "with '$change', a new home was left beside the home"
    echo "refused, signing nothing and leaving the home as it was:" \
        "$(grep -m 1 -E '^(release|signing-keys):' "$work/refused.log")"
done

# This version, signed by the key of the earlier one and by its successor, as during a rotation of
# the key, with the PIN typed on a terminal (script's), once tools/release/release asks for it;
# TrySignedMsi.sh takes it from SIGNING_PIN_FILE.
new_key=$(new_openpgp_key "$GNUPGHOME" "primecheck test release, the next key")
export OPENPGP_KEY="$OPENPGP_KEY $new_key"
begun=$SECONDS
rm -f "$work/command-lines"
mkfifo "$work/typed"
PATH=$work/recorders:$PATH SIGNING_PIN_FILE='' PUBLIC_URL=$url \
    script -q -e -c "'$newer/tools/release/release' sign '$home'" /dev/null \
    < "$work/typed" > "$work/release.log" 2>&1 &
signer=$!
exec 3> "$work/typed"
wait_for "$signer" "$work/release.log" "tools/release/release did not ask for the PIN" \
    grep -q -F 'PIN of the token: ' "$work/release.log"
printf '%s\n' "$pin" >&3
exec 3>&-
wait "$signer" || { tr -d '\r' < "$work/release.log"; fail "tools/release/release sign failed"; }
tr -d '\r' < "$work/release.log"
echo "released $version in $((SECONDS - begun)) s"
grep -q osslsigncode "$work/command-lines" || fail "no command line of osslsigncode recorded"
for place in "$work/release.log" "$work/older.log" "$work/command-lines" "$home"; do
    ! grep -r -q -F -e "$pin" "$place" || fail "the PIN is in $place"
done
echo "the PIN is on no command line of osslsigncode or gpg, nor in the output or the home"

# The earlier version's files, as published.
diff -r "$work/published/$older" "$home/$older" || fail "the folder $older/ changed"
diff -r "$work/published/winget-$older" "$home/$winget/$older" || fail "$winget/$older/ changed"
echo "every file of $older/ and $winget/$older/ is the same bytes after $version's release"
release=$home/$version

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

# The sums of each version and of the top, with the keyring, as a user checks them.
for folder in "$home" "$home/$older" "$release"; do
    gpgv --keyring "$home/primecheck-archive-keyring.pgp" "$folder/SHA256SUMS.asc" \
        "$folder/SHA256SUMS" > "$work/gpgv.log" 2>&1 ||
        { cat "$work/gpgv.log"; fail "gpgv rejects ${folder#"$work"/}/SHA256SUMS"; }
    (cd "$folder" && sha256sum --quiet -c SHA256SUMS) ||
        fail "sha256sum -c ${folder#"$work"/}/SHA256SUMS fails"
    echo "gpgv accepts ${folder#"$work"/}/SHA256SUMS.asc with the keyring, and sha256sum -c passes" \
        "($(wc -l < "$folder/SHA256SUMS") files)"
done

# The source: the commit's, signed.
tarball=$release/primecheck-$version.tar.xz
"$newer/tools/packages/source-tarball" "$work/source.tar.xz"
cmp "$tarball" "$work/source.tar.xz" || fail "$(basename "$tarball") is not the commit's source"
[ "$(git get-tar-commit-id < <(xz -d -c "$tarball"))" = "$(git -C "$newer" rev-parse HEAD)" ] ||
    fail "git get-tar-commit-id does not read the release's commit from $(basename "$tarball")"
gpgv --keyring "$home/primecheck-archive-keyring.pgp" "$tarball.asc" "$tarball" \
    > "$work/gpgv.log" 2>&1 || { cat "$work/gpgv.log"; fail "gpgv rejects $(basename "$tarball")"; }
echo "$(basename "$tarball") is the commit's source ($(xz -d -c "$tarball" | tar -tf - | wc -l)" \
    "entries), and gpgv accepts its signature"

# The manifests of both versions, and a copy of this version's with a fault put in, for each
# fault of a table: the file, the change (sed's, or mv: and the path it is moved to), and what the
# check must say. The check is the tree's of this version, whose NEWS has both versions' notes.
check_manifests() {
    "$newer/tests/release/CheckManifests.py" "$1" "$url" "$2" "$(dirname "$0")/schemas" \
        --certificate "$web_ca" \
        --codename "$(awk 'NR == 1 { print $2 }' "$root/tools/packages/releases")" "${@:3}"
}
check_manifests "$home" "$version" --addresses "$work/addresses" \
    --autoupdate-from "$work/published/scoop-$older.json" --checkver ||
    fail "the manifests of $version are not right"
check_manifests "$home" "$older" --scoop "$work/published/scoop-$older.json" ||
    fail "the manifests of $older are not right"
manifest=$winget/$version/primecheck.primecheck
faults=(
    "$manifest.installer.yaml" "/InstallerSha256/y/0123456789ABCDEF/123456789ABCDEF0/"
    "InstallerSha256 is"
    scoop/primecheck.json '/"hash"/y/0123456789abcdef/123456789abcdef0/' "hash is"
    "$manifest.installer.yaml" "s|InstallerUrl: https://|InstallerUrl: http://|" "is not https"
    "$manifest.installer.yaml" "s|InstallerUrl: \(.*\)/$version/|InstallerUrl: \1/$older/|"
    "InstallerUrl is ${url}$older/"
    scoop/primecheck.json 's|"url": "https://[^/]*/|"url": "https://example.org/|' "not under"
    scoop/primecheck.json 's|"url": "\(https://[^"]*\)/\$version/|"url": "\1/latest/|'
    "autoupdate's url is"
    scoop/primecheck.json 's|\$baseurl/SHA256SUMS|$baseurl/SHA512SUMS|' "autoupdate's hash is"
    scoop/primecheck.json 's|"regex": ".*"|"regex": "nothing-([0-9.]+)"|' "checkver finds nothing"
    "$manifest.locale.ru-RU.yaml" 's/^PackageVersion: .*/PackageVersion: "1.0.1"/'
    "PackageVersion 1.0.1, not $version"
    "$manifest.yaml" "s/^PackageIdentifier: .*/&x/" "PackageIdentifier differs"
    "$manifest.installer.yaml" "/ProductCode/y/0123456789ABCDEF/123456789ABCDEF0/" "ProductCode is"
    "$manifest.installer.yaml" 's/DisplayVersion: .*/DisplayVersion: "1.0"/' "DisplayVersion is 1.0,"
    "$manifest.installer.yaml" "s/Scope: user/Scope: everyone/" ".json refuses Installers/0/Scope"
    primecheck.sources "s/^Suites: .*/Suites: sid/" "primecheck.sources: holds"
    "$manifest.yaml" "1s/1\.12\.0/1.10.0/" "begins '# yaml-language-server"
    "$manifest.locale.en-US.yaml" "s/^PackageLocale: .*/PackageLocale: en-GB/" "PackageLocale en-GB"
    "$manifest.locale.ru-RU.yaml" 's/^ShortDescription: .*/ShortDescription: "Tells"/'
    "in another language"
    "$manifest.installer.yaml" "s/RelativeFilePath: .*/RelativeFilePath: bin\\\\primecheck.exe/"
    "NestedInstallerFiles is"
    scoop/primecheck.json "s/Простое или нет число/primecheck/" "shortcuts is"
    scoop/primecheck.json 's/"persist": "in.txt"/"persist": "README.txt"/' "persist is False"
    "$manifest.locale.ru-RU.yaml" "mv:$manifest.locale.ru.yaml"
    "no primecheck.primecheck.locale.ru-RU.yaml"
    "$winget/$version" "mv:$winget/$version.0" "no manifest of $version"
    "$manifest.locale.ru-RU.yaml" '/^ReleaseNotes: /{n;s/^  ./  X/}' "ReleaseNotes are not"
    "$manifest.locale.en-US.yaml" 's|^\(ReleaseNotesUrl: .*\)en/#|\1#|' "ReleaseNotesUrl https"
)
mkdir "$work/faulty-manifests"
for ((i = 0; i < ${#faults[@]}; i += 3)); do
    file=${faults[i]}
    change=${faults[i + 1]}
    expected=${faults[i + 2]}
    rm -rf "${work:?}/faulty-manifests/"*
    cp -a "$home/winget" "$home/scoop" "$home/primecheck.sources" "$work/faulty-manifests/"
    ln -s "$release" "$work/faulty-manifests/$version"
    if [ "${change#mv:}" != "$change" ]; then
        mv "$work/faulty-manifests/$file" "$work/faulty-manifests/${change#mv:}"
    else
        sed -i "$change" "$work/faulty-manifests/$file"
        ! cmp -s "$home/$file" "$work/faulty-manifests/$file" ||
            fail "the change '$change' changed nothing"
    fi
    # The checks of Scoop's updates are of the manifest changed, against the home served.
    if check_manifests "$work/faulty-manifests" "$version" --checkver \
        --autoupdate-from "$work/published/scoop-$older.json" > "$work/faulty.log"; then
        fail "the manifests pass with $file changed by '$change'"
    fi
    grep -q -F -- "$expected" "$work/faulty.log" ||
        { cat "$work/faulty.log"; fail "with $file changed by '$change', no '$expected'"; }
done
echo "and it fails on each of $((${#faults[@]} / 3)) faults put in, naming it"

# Every address of the manifests answers with the home's file; a folder's, with its index (the
# release notes' address names a version's section of a page).
while read -r address; do
    path=${address#"$url"}
    path=${path%%#*}
    path=${path%/}
    curl -sS -f -L --cacert "$web_ca" -o "$work/fetched" "$address" 2> "$work/curl.log" ||
        fail_showing "$address: $(cat "$work/curl.log")" "$work/server/error.log"
    if [ -d "$home/$path" ]; then
        cmp -s "$work/fetched" "$home/${path:+$path/}index.html" || fail "$address is not its index"
    else
        cmp -s "$work/fetched" "$home/$path" || fail "$address is not the home's $path"
    fi
done < <(cat "$work/addresses"; sed -n 's/^ *InstallerUrl: //p' "$home/$winget/$older"/*.yaml)
echo "every address of both versions' manifests answers from nginx with the home's file:" \
    "$(paste -s -d ' ' "$work/addresses")"

# The pages: both versions, newest first, each with its notes and a link to its folder; every
# link on them answers, with nginx listing no folder.
for page in index.html en/index.html; do
    notes=$older_notes_ru
    [ "$page" = index.html ] || notes=$older_notes_en
    grep -q -F "$notes" "$home/$page" || fail "$page does not show $older's notes"
    newest_at=$(grep -n -F "id=\"$version\"" "$home/$page" | cut -d: -f1)
    older_at=$(grep -n -F "id=\"$older\"" "$home/$page" | cut -d: -f1)
    [ -n "$newest_at" ] && [ -n "$older_at" ] && [ "$newest_at" -lt "$older_at" ] ||
        fail "$page does not list $version, then $older"
done
python3 - "$home" "$url" > "$work/links" <<'LINKS'
import html.parser, os, sys, urllib.parse
home, base = sys.argv[1], sys.argv[2]
class Links(html.parser.HTMLParser):
    def handle_starttag(self, tag, attributes):
        for name, value in attributes:
            if name in ('href', 'src') and value and not value.startswith('#'):
                found.add(urllib.parse.urljoin(base + page, value).split('#')[0])
found = set()
for page in ['index.html', 'en/index.html', 'debian/index.html'] + [
        f'{name}/index.html' for name in os.listdir(home) if name[0].isdigit()]:
    parser = Links()
    parser.feed(open(os.path.join(home, page), encoding='utf-8').read())
print('\n'.join(sorted(address for address in found if address.startswith(base))))
LINKS
while read -r address; do
    curl -sS -f -o /dev/null --cacert "$web_ca" "$address" 2> "$work/curl.log" ||
        fail_showing "a link of the pages does not answer: $address: $(cat "$work/curl.log")" \
            "$work/server/error.log"
done < "$work/links"
echo "the pages list $version, then $older, with their notes; each of their" \
    "$(wc -l < "$work/links") links answers"

# Each suite offers both versions' packages for this machine's architecture and those cross-built.
while read -r suffix suite; do
    for deb_arch in "$arch" $(cat "$root/tools/packages/cross-architectures"); do
        for offered in "$older_debian" "$debian_version"; do
            grep -qx "Version: $offered~$suffix" \
                "$home/debian/dists/$suite/main/binary-$deb_arch/Packages" 2>/dev/null ||
                fail "the $suite suite offers no primecheck $offered~$suffix for $deb_arch"
        done
    done
done < "$root/tools/packages/releases"
echo "each suite offers $older_debian and $debian_version for $arch" \
    "$(paste -s -d ' ' "$root/tools/packages/cross-architectures")"

# The apt part in the roots of each release (ReleaseAptInRoot.sh): the keyring package of the
# earlier release, then the earlier version, from the home; apt upgrade to this version, signed by
# the old key and the new, and with it the keyring package that holds both; a file signed by the
# new key alone then verifies with the keyring installed. And two repositories that apt must
# refuse: an index changed, and InRelease signed by another key.
printf 'signed by the new key alone\n' > "$work/rotated"
gpg --batch --yes --armor --local-user "$new_key" --detach-sign -o "$work/rotated.asc" \
    "$work/rotated"
cp -a "$home/debian" "$work/index-changed"
cp -a "$home/debian" "$work/signed-by-another-key"
for packages in "$work"/index-changed/dists/*/main/binary-*/Packages; do
    sed -i 's/^Description: .*/& (changed)/' "$packages"
    gzip -9 -n -c "$packages" > "$packages.gz"
done
for dists in "$work"/signed-by-another-key/dists/*; do
    rm "$dists/InRelease" "$dists/Release.gpg"
    gpg --homedir "$keys/other" --batch --clearsign -o "$dists/InRelease" "$dists/Release"
    gpg --homedir "$keys/other" --batch --detach-sign -o "$dists/Release.gpg" "$dists/Release"
done
# (The apt part's run is below, beside verify-release.)

# A copy of the home with a package, the source tarball, a manifest and a file of the earlier
# version changed, for verify-release to name, with the tarball's signature, which no longer
# holds, and the repository's copy of the package, which is no longer the version folder's.
deb=primecheck_$debian_version~$(awk 'NR == 1 { print $1 }' "$root/tools/packages/releases")_$arch.deb
older_buildinfo=$older/primecheck_$older_debian~$(awk 'NR == 1 { print $1 }' \
    "$root/tools/packages/releases")_$arch.buildinfo
cp -a "$home" "$work/home-changed"
changed "$release/$deb" "$work/home-changed/$version/$deb" 1000
changed "$tarball" "$work/home-changed/$version/$(basename "$tarball")" 1000
sed -i 's/"version"/"version" /' "$work/home-changed/scoop/primecheck.json"
echo >> "$work/home-changed/$older_buildinfo"
expected_named=$(printf '%s\n' "$version/$deb" "$version/$(basename "$tarball")" \
    "$version/$(basename "$tarball").asc" scoop/primecheck.json "$older_buildinfo" \
    "debian/pool/main/p/primecheck/$deb" | sort -u | tr '\n' ' ')

# Both releases' roots at once, and verify-release (make verify-release but for its make package)
# on the home and on the copy beside them: most of their time is apt, dpkg and unpacking roots.
begun=$SECONDS
pids=()
while read -r suffix codename; do
    # The apt part's run in a root of each release.
    "$root/tools/packages/release-root" run "$codename" "$work" -- \
        "$(dirname "$0")/ReleaseAptInRoot.sh" "$url" "$web_ca" "$older_debian~$suffix" \
        "$debian_version~$suffix" "$work/rotated" "$work/index-changed" \
        "$work/signed-by-another-key" > "$work/apt-$codename.log" 2>&1 &
    pids+=("$!:$codename")
done < "$root/tools/packages/releases"
"$newer/tools/release/release" verify "$work/home-changed" > "$work/verify-changed.log" 2>&1 &
changed_pid=$!
verified=0
"$newer/tools/release/release" verify "$home" > "$work/verify-release.log" 2>&1 || verified=$?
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
pids=()
[ -z "$failed" ] ||
    fail_showing "the signed repository in a root of$failed" "$work/server/error.log"
echo "the roots checked the repository, and verify-release the home, in $((SECONDS - begun)) s"
[ "$verified" -eq 0 ] ||
    { cat "$work/verify-release.log"; fail "make verify-release fails on the home"; }
tail -n 1 "$work/verify-release.log"

# With files changed, verify-release names them, and them alone.
[ "$changed_verified" -ne 0 ] ||
    { cat "$work/verify-changed.log"; fail "verify-release passes with $expected_named changed"; }
named=$(sed -n 's/^verify-release: .* differs from what this tree builds in: //p' \
    "$work/verify-changed.log")
[ "$named" = "$expected_named" ] ||
    { cat "$work/verify-changed.log"; fail "verify-release named '$named', not $expected_named"; }
echo "make verify-release fails on the home with $expected_named changed, naming them alone"
echo "all in $((SECONDS - start)) s"
