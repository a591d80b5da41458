#!/bin/bash
# The home's pages, written by tools/release/make-pages for a home of this version made of
# stand-in files with the real names, signed with a throwaway key: make-pages refuses a home that
# lacks what the pages need, and writes the same pages again for the finished home; tidy finds no
# error in any page; and, served over https on 127.0.0.1, the home's pages pass
# tests/release/CheckPages.py in Chromium, which keeps its screenshots in SCREENSHOT_DIR. A copy of
# the pages broken on purpose shows that each of its checks fails, naming what it found.
#   ReleasePages.sh SOURCE_DIR VERSION SCREENSHOT_DIR
set -eu
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
root=$1
version=$2
screenshots=$3
public_url=https://downloads.example.org/primecheck/
release=$work/site/release
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
mkdir -p "$release/$version/signatures" "$release/scoop" "$release/debian/pool/main/p/primecheck"

# A throwaway OpenPGP key, without a passphrase, in a GnuPG home of the test's own.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
cat > "$work/key.conf" <<'KEY'
%no-protection
Key-Type: eddsa
Key-Curve: ed25519
Name-Real: primecheck test release
Name-Email: release@example.invalid
Expire-Date: 1d
%commit
KEY
gpg --batch --quiet --gen-key "$work/key.conf" 2> "$work/gpg.log" ||
    fail_showing "gpg made no key" "$work/gpg.log"
gpg --batch --export > "$release/primecheck-archive-keyring.pgp"
fingerprint=$(gpg --batch --with-colons --list-keys | awk -F: '$1 == "fpr" { print $10; exit }')

# The release's files as make release names them, each holding its own name.
stand_in() {
    local path
    for path; do
        mkdir -p "$(dirname "$release/$path")"
        echo "$path" > "$release/$path"
    done
}
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
while read -r suffix suite; do
    for arch in amd64 $(cat "$root/tools/packages/cross-architectures"); do
        stand_in "$version/primecheck_$debian_version~${suffix}_$arch.deb" \
            "$version/primecheck_$debian_version~${suffix}_$arch.buildinfo" \
            "debian/pool/main/p/primecheck/primecheck_$debian_version~${suffix}_$arch.deb"
    done
    stand_in "debian/dists/$suite/InRelease"
done < "$root/tools/packages/releases"
windows=("$version/primecheck-$version-win32.zip" "$version/primecheck-$version-win32.msi")
stand_in "${windows[@]}" "$version/signatures/primecheck.exe.p7s" \
    "$version/signatures/primecheck-$version-win32.msi.p7s" "$version/primecheck-$version.tar.xz"
gpg --batch --armor --detach-sign "$release/$version/primecheck-$version.tar.xz"
winget=winget/manifests/p/Primecheck/Primecheck/$version
for manifest in "" .installer .locale.en-US .locale.ru-RU; do
    printf 'PackageIdentifier: Primecheck.Primecheck\nPackageVersion: %s\n' "$version" |
        install -D /dev/stdin "$release/$winget/Primecheck.Primecheck$manifest.yaml"
done
printf '{ "version": "%s" }\n' "$version" > "$release/scoop/primecheck.json"
cat > "$release/primecheck.sources" <<SOURCES
Types: deb
URIs: ${public_url}debian
Suites: bookworm
Components: main
Signed-By: /etc/apt/keyrings/primecheck-archive-keyring.pgp
SOURCES

# make-pages refuses a release that lacks what the pages need, naming it: each case takes a copy
# of the release, changes it, and gives the message expected.
debs=primecheck_$debian_version~
refusal_cases=(
    "rm $version/primecheck_$debian_version~deb13_armhf.deb|primecheck_VERSION~deb13_armhf.deb"
    "rm primecheck-archive-keyring.pgp|the keyring primecheck-archive-keyring.pgp"
    "rm $version/primecheck-$version.tar.xz.asc|$version/primecheck-$version.tar.xz.asc"
    "rm scoop/primecheck.json|scoop/primecheck.json"
    "rm $winget/Primecheck.Primecheck.yaml|the winget manifest Primecheck.Primecheck.yaml"
    "sed -i s/bookworm/buster/ primecheck.sources|naming suites of the repository"
    "rm $version/primecheck_$debian_version~deb12_amd64.buildinfo|$version/primecheck_$debian_version~deb12_amd64.buildinfo"
)
for case in "${refusal_cases[@]}"; do
    change=${case%%|*}
    expected=${case#*|}
    rm -rf "$work/refused"
    cp -a "$release" "$work/refused"
    (cd "$work/refused" && $change)
    if "$root/tools/release/make-pages" "$work/refused" "$public_url" > "$work/refusal" 2>&1; then
        fail "make-pages wrote the pages of a release changed by '$change'"
    fi
    grep -qF -- "$expected" "$work/refusal" ||
        fail "after '$change', make-pages did not name $expected: $(cat "$work/refusal")"
done
if "$root/tools/release/make-pages" "$release" http://downloads.example.org/ > "$work/refusal" 2>&1 ||
    ! grep -q "https://" "$work/refusal"; then
    fail "make-pages took a PUBLIC_URL that is not https: $(cat "$work/refusal")"
fi

"$root/tools/release/make-pages" "$release" "$public_url"
# The sums of the version folder's files, and of the top's, the pages among them, signed: as make
# release writes them, last.
(cd "$release/$version" && find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum) \
    > "$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$release/$version/"
gpg --batch --armor --detach-sign "$release/$version/SHA256SUMS"
(cd "$release" && find . -type f ! -path "./$version/*" -printf '%P\0' | LC_ALL=C sort -z |
    xargs -0 sha256sum) > "$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$release/"
gpg --batch --armor --detach-sign "$release/SHA256SUMS"
# Written again for the finished release, the pages are the same bytes, as a check of the release
# against its folder may want.
mkdir "$work/first"
cp "$release/index.html" "$work/first/ru.html"
cp "$release/en/index.html" "$work/first/en.html"
"$root/tools/release/make-pages" "$release" "$public_url" > /dev/null
for page in ru:index.html en:en/index.html; do
    cmp "$work/first/${page%%:*}.html" "$release/${page#*:}" ||
        fail "make-pages wrote another ${page#*:} for the finished release"
done

for page in index.html en/index.html debian/index.html "$version/index.html"; do
    status=0
    tidy -q -e "$release/$page" > "$work/tidy" 2>&1 || status=$?
    cat "$work/tidy"
    [ "$status" -lt 2 ] || fail "tidy finds errors in $page"
done
for page in index.html en/index.html; do
    grep -qF "$(sed 's/..../& /g; s/ $//' <<< "$fingerprint")" "$release/$page" ||
        fail "$page does not show the key's full fingerprint $fingerprint"
    grep -qF "${public_url}scoop/primecheck.json" "$release/$page" ||
        fail "$page does not say to scoop install ${public_url}scoop/primecheck.json"
    grep -qF "Signed-By: /etc/apt/keyrings/primecheck-archive-keyring.pgp" "$release/$page" ||
        fail "$page does not show primecheck.sources"
    grep -qF "id=\"$version\"" "$release/$page" || fail "$page has no section of $version"
done

# A copy of the pages with a fault of each kind that CheckPages.py looks for.
broken=$work/site/broken
cp -a "$release" "$broken"
sed -i 's|href="SHA256SUMS.asc"|href="#check"|g' "$broken/index.html"
sed -i 's|href="../index.html"|href="#"|g' "$broken/en/index.html"
sed -i 's|</head>|<link rel="stylesheet" href="http://127.0.0.2:9/elsewhere.css">\n&|' \
    "$broken/en/index.html"
printf 'pre { white-space: pre; overflow-wrap: normal; overflow: visible; }\n' \
    >> "$broken/page/style.css"
rm "$broken/page/windows-verdict.png"
# The version folder without its page, as a folder that nginx lists not.
rm "$broken/$version/index.html"

# Served over https by nginx, as a release is published (tests/release/ServeRelease.sh), trusted
# by the key of its throwaway CA.
mkdir "$work/server"
"$root/tests/release/ServeRelease.sh" start "$work/site" "$work/server" > "$work/served" ||
    fail "the web server did not start"
{ read -r site_url; read -r web_ca; } < "$work/served"
trap '"$root/tests/release/ServeRelease.sh" stop "$work/server"; cleanup' EXIT

rm -rf "$screenshots"
"$root/tests/release/CheckPages.py" --certificate "$web_ca" "${site_url}release/" "$screenshots" ||
    fail "the release's pages fail in Chromium"
for page in ru en; do
    for width in 390 1280; do
        [ -s "$screenshots/$page-$width.png" ] || fail "no screenshot $page-$width.png"
    done
done

status=0
"$root/tests/release/CheckPages.py" --certificate "$web_ca" "${site_url}broken/" \
    "$work/broken-screenshots" > "$work/found" || status=$?
cat "$work/found"
[ "$status" -eq 1 ] || fail "CheckPages.py ended with $status on the broken pages, not 1"
broken_url="${site_url}broken/"
expected=(
    "FAIL: index.html: no link to SHA256SUMS.asc"
    "FAIL: en/index.html: no link to the other page, ${broken_url}index.html"
    "FAIL: index.html at 390 px: the page is [0-9]* px wide, wider than the window (390 px)"
    "FAIL: en/index.html at 390 px: the page is [0-9]* px wide, wider than the window (390 px)"
    "FAIL: index.html at 390 px: picture ${broken_url}page/windows-verdict.png not loaded"
    "FAIL: en/index.html at 390 px: a request to another address: http://127.0.0.2:9/elsewhere.css"
    "FAIL: index.html: the link ${broken_url}$version/ answers 403"
)
for fault in "${expected[@]}"; do
    grep -q -- "^$fault" "$work/found" || fail "CheckPages.py did not find: $fault"
done
# Nothing else but what follows from those faults: the picture missing at every width, the
# pages too wide at the desktop's too where a command is longer than it.
unexpected=$(grep -v -e 'no link to SHA256SUMS.asc$' -e 'no link to the other page' \
    -e 'wider than the window' -e 'windows-verdict.png' -e 'http://127.0.0.2:9/' \
    -e "the link ${broken_url}$version/ answers 403" \
    "$work/found") || true
[ -z "$unexpected" ] || fail "CheckPages.py found faults not made: $unexpected"
echo "the release's pages pass tidy and Chromium's checks, which fail on each fault made"
