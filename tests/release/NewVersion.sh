#!/bin/bash
# Shows that tools/release/new-version starts a release in a copy of the tree ROOT's files that
# hold the version: it writes the version and today's date into each place, opens an empty section
# on top of both NEWS files, and stretches the copyright's years to this one; it refuses a version
# that is not above the tree's, or no version, and then leaves every file as it was. Shows that
# tools/release/news gives the notes then written in each of its forms, and refuses an empty
# section, files whose releases differ, a heading of another form and releases not newest first.
#   NewVersion.sh ROOT
set -eu
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
root=$1

tree=$work/tree
# The files that new-version reads and writes, and the tools.
for file in CMakeLists.txt LICENSE NEWS.md NEWS.ru.md debian/changelog debian/copyright \
    docs/primecheck.1.in docs/primecheck.ru.1.in tools/release/new-version tools/release/news; do
    mkdir -p "$tree/$(dirname "$file")"
    cp "$root/$file" "$tree/$file"
done
news=$tree/tools/release/news
version=$(sed -n 's/^project(primecheck VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt")
IFS=. read -r major minor patch <<< "$version"
next=$major.$minor.$((patch + 1))
# An earlier first year, to see the years stretched to this one.
sed -i 's/^Copyright (c) [0-9]*/Copyright (c) 2020/' "$tree/LICENSE"
sed -i 's/^Copyright: [0-9]*/Copyright: 2020/' "$tree/debian/copyright"

snapshot() { (cd "$tree" && find . -type f | LC_ALL=C sort | xargs sha256sum); }
# Each refusal names what to fix and changes nothing.
snapshot > "$work/before"
while IFS='|' read -r given expected; do
    # shellcheck disable=SC2086 # no argument at all where none is given
    if "$tree/tools/release/new-version" $given > "$work/out" 2>&1; then
        fail "new-version $given did not refuse"
    fi
    grep -qF "$expected" "$work/out" || { cat "$work/out"; fail "new-version $given: not '$expected'"; }
    snapshot | diff "$work/before" - || fail "new-version $given changed the files above"
done <<CASES
$version|$version is not above the tree's version, $version
$((major - 1)).99.99|is not above the tree's version, $version
$major.$minor|'$major.$minor' is no version X.Y.Z
$major.0$minor.$patch|is no version X.Y.Z
|usage: new-version X.Y.Z
CASES

today=$(date -u +%F)
"$tree/tools/release/new-version" "$next" > "$work/out" || { cat "$work/out"; fail "new-version $next failed"; }
date=$("$news" date "$next")
# Midnight may pass during the run.
[ "$date" = "$today" ] || [ "$date" = "$(date -u +%F)" ] || fail "NEWS.md's $next is dated $date"
year=${date%%-*}
grep -q "Still to write: $next's notes" "$work/out" || fail "new-version does not say what to write"

expect_line() { # FILE LINE: FILE holds LINE whole
    grep -qxF -- "$2" "$tree/$1" || fail "$1 has no line '$2'"
}
expect_line CMakeLists.txt "project(primecheck VERSION $next LANGUAGES CXX)"
[ "$(head -1 "$tree/debian/changelog")" = "primecheck ($next-1) unstable; urgency=medium" ] ||
    fail "debian/changelog's top entry is '$(head -1 "$tree/debian/changelog")'"
trailer=$(grep -m 1 '^ -- ' "$tree/debian/changelog")
[ "$(date -u -d "${trailer##*>  }" +%F)" = "$date" ] || fail "debian/changelog's entry: $trailer"
[ "$trailer" != "$(grep -m 1 '^ -- ' "$root/debian/changelog")" ] || fail "not a new trailer"
[ "${trailer%>  *}" = "$(grep -m 1 '^ -- ' "$root/debian/changelog" | sed 's/>  .*//')" ] ||
    fail "debian/changelog's new entry is not by the maintainer: $trailer"
tail -n +2 "$tree/debian/changelog" | grep -qxF "$(head -1 "$root/debian/changelog")" ||
    fail "debian/changelog lost its earlier entries"
for page in docs/primecheck.1.in docs/primecheck.ru.1.in; do
    head -1 "$tree/$page" | grep -q "^\.TH PRIMECHECK 1 $date " || fail "$page: $(head -1 "$tree/$page")"
done
expect_line LICENSE "Copyright (c) 2020-$year primecheck developers"
expect_line debian/copyright "Copyright: 2020-$year primecheck developers"
for file in NEWS.md NEWS.ru.md; do
    [ "$(grep -m 1 '^## ' "$tree/$file")" = "## $next ($date)" ] ||
        fail "$file's first section is $(grep -m 1 '^## ' "$tree/$file")"
done
[ "$("$news" versions | head -2 | tr '\n' ' ')" = "$next $version " ] ||
    fail "news versions: $("$news" versions | tr '\n' ' ')"
# An empty section is no notes, and AppStream gets the release without them.
if "$news" notes "$next" en 2> "$work/out"; then fail "news gave the notes of an empty section"; fi
grep -q "notes of $next in NEWS.md are empty" "$work/out" || fail "news: $(cat "$work/out")"
"$news" appstream | grep -qxF "  <release version=\"$next\" date=\"$date\"/>" ||
    fail "AppStream's releases do not begin with $next"

# The notes written, in each form. The two languages' files go on.
write_notes() { # FILE TEXT
    awk -v heading="## $next ($date)" -v notes="$2" \
        '{ print } $0 == heading { print ""; print notes }' "$tree/$1" > "$work/news"
    mv "$work/news" "$tree/$1"
}
write_notes NEWS.md 'Reads `in.txt` faster, as [the manual](https://example.org/m) says.

- One item, written
  on two lines.
- Another & the last.'
write_notes NEWS.ru.md 'Читает быстрее.'
diff <("$news" notes "$next" en text) - <<'TEXT' || fail "news notes text (<) is not as expected (>)"
Reads in.txt faster, as the manual (https://example.org/m) says.

- One item, written on two lines.
- Another & the last.
TEXT
diff <("$news" notes "$next" en html) - <<'HTML' || fail "news notes html (<) is not as expected (>)"
<p>Reads <code>in.txt</code> faster, as <a href="https://example.org/m">the manual</a> says.</p>
<ul>
<li>One item, written on two lines.</li>
<li>Another &amp; the last.</li>
</ul>
HTML
cat > "$work/expected" <<XML
  <release version="$next" date="$date">
    <description>
      <p>Читает быстрее.</p>
      <p xml:lang="en">Reads <code>in.txt</code> faster, as the manual (https://example.org/m) says.</p>
      <ul>
        <li xml:lang="en">One item, written on two lines.</li>
        <li xml:lang="en">Another &amp; the last.</li>
      </ul>
    </description>
  </release>
XML
"$news" appstream | sed -n "/<release version=\"$next\"/,/<\/release>/p" | diff - "$work/expected" ||
    fail "news appstream (<) is not as expected (>)"
cat > "$work/expected" <<'CHANGELOG'
  * Reads in.txt faster, as the manual (https://example.org/m) says.
  * One item, written on two lines.
  * Another & the last.
CHANGELOG
"$news" changelog "$tree/debian/changelog" | sed -n '3,5p' | diff - "$work/expected" ||
    fail "news changelog: the new entry's text (<) is not the notes (>)"
"$news" text | grep -qxF "Читает быстрее." || fail "news text has not the Russian notes"

# Refused: files whose releases differ, a heading of another form, releases not newest first.
cp "$tree/NEWS.md" "$tree/NEWS.ru.md" "$work/"
while IFS='|' read -r file edit expected; do
    cp "$work/NEWS.md" "$work/NEWS.ru.md" "$tree/"
    for each in $file; do sed -i "$edit" "$tree/$each"; done
    if "$news" versions > /dev/null 2> "$work/out"; then fail "news took $file after '$edit'"; fi
    grep -qF "$expected" "$work/out" || fail "news, $file after '$edit': $(cat "$work/out")"
done <<CASES
NEWS.ru.md|s/^## $next (.*/## $next (2000-01-01)/|have not the same versions and dates
NEWS.md NEWS.ru.md|s/^## $next (.*/## $next/|"## $next" is no heading
NEWS.md NEWS.ru.md|\$a ## 9.0.0 (2000-01-01)|are not newest first
CASES
echo "new-version $next wrote every place and refused the rest; news gives its notes in each form"
