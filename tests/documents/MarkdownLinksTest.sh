#!/bin/bash
# Shows that CheckMarkdownLinks.py catches what it must, on a small tree of its own: it fails
# naming each broken link, image and heading, and the link out of the tree, and only those; a web
# address and a link in a block of code it leaves alone.
#   MarkdownLinksTest.sh CHECKER
set -eu
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
checker=$1

tree=$work/tree
mkdir -p "$tree/docs"
touch "$tree/picture.png"
cat > "$tree/README.md" <<'MARKDOWN'
# A tree

[The guide](docs/guide.md), [its heading](docs/guide.md#a-heading-with-code),
[the top](#a-tree), ![a picture](picture.png), [a web page](https://example.org/missing.md).

| A table |
|---|
| [Gone](docs/gone.md) |

![A lost picture](lost.png) and [a heading not there](docs/guide.md#no-such-heading).

```sh
cat [not a link](nowhere.md)
```
MARKDOWN
cat > "$tree/docs/guide.md" <<'MARKDOWN'
## A heading with `code`

[Back](../README.md#a-tree), [out of the tree](../../outside.md).
MARKDOWN

status=0
"$checker" "$tree" > "$work/found" || status=$?
[ "$status" -eq 1 ] || { cat "$work/found"; fail "the checker ended with $status, not 1"; }
cat > "$work/expected" <<'FAULTS'
README.md:8: docs/gone.md: no such file in the tree
README.md:10: lost.png: no such file in the tree
README.md:10: docs/guide.md#no-such-heading: no heading #no-such-heading in docs/guide.md
docs/guide.md:3: ../../outside.md: outside the tree
FAULTS
diff "$work/expected" "$work/found" || fail "the checker named not the faults expected (<) but (>)"
echo "the Markdown links' check names each broken link, and only those"
