#!/bin/bash
# Checks tools/release/signing-keys, which make release asks whether its OpenPGP keys can carry the
# home for another year, on a table of throwaway keys: one valid for two years; one that never
# expires; one that expired a year ago; one valid for 100 days, alone and beside the first (a
# rotation, accepted); one whose primary key cannot sign and whose signing subkey ends in 100
# days; one with no secret key here; a name that several keys share; none. For each it checks the
# fingerprints printed, or the refusal and the key it names.
#   SigningKeys.sh ROOT
set -eu
root=$(cd "$1" && pwd)
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
# shellcheck source=tests/release/OpenPgpKeys.sh
source "$(dirname "$0")/OpenPgpKeys.sh"
export GNUPGHOME=$work/gnupg
trap 'gpgconf --kill gpg-agent 2>/dev/null || true; cleanup' EXIT

valid=$(new_openpgp_key "$GNUPGHOME" valid 2y)
never=$(new_openpgp_key "$GNUPGHOME" never 0)
two_years_ago=$(($(date +%s) - 2 * 366 * 86400))
expired=$(new_openpgp_key "$GNUPGHOME" expired 1y --faked-system-time "$two_years_ago")
short=$(new_openpgp_key "$GNUPGHOME" short 100d)
# A primary key for certifying alone, valid for three years, whose signing subkey ends sooner.
gpg --batch --gen-key > "$work/gpg.log" 2>&1 <<KEY || { cat "$work/gpg.log"; fail "making a key"; }
%no-protection
Key-Type: eddsa
Key-Curve: ed25519
Key-Usage: cert
Name-Real: subkey
Expire-Date: 3y
%commit
KEY
subkey=$(gpg --batch --with-colons --list-keys -- =subkey 2>> "$work/gpg.log" |
    awk -F: '$1 == "fpr" { print $10; exit }')
# Without a passphrase, read as an empty line.
gpg --batch --pinentry-mode loopback --passphrase-fd 0 --quick-add-key "$subkey" ed25519 sign 100d \
    <<< "" > "$work/gpg.log" 2>&1 ||
    { cat "$work/gpg.log"; fail "adding a signing subkey"; }
# A key whose public key alone is here.
public=$(new_openpgp_key "$work/elsewhere" public 2y)
gpg --homedir "$work/elsewhere" --batch --export "$public" |
    gpg --batch --import > "$work/gpg.log" 2>&1
gpgconf --homedir "$work/elsewhere" --kill gpg-agent

# OPENPGP_KEY, and what signing-keys prints: the fingerprints, or "refused:" and what the message
# holds.
cases=(
    "$valid" "$valid"
    "$short $valid" "$short $valid"
    "$valid $valid" "$valid"
    "$never" "refused: key $never never expires"
    "$valid $never" "refused: key $never never expires"
    "$expired $valid" "refused: key $expired expired on "
    "$short" "refused: no key of OPENPGP_KEY can sign for 365 days more ($short until"
    "$subkey" "refused: no key of OPENPGP_KEY can sign for 365 days more ($subkey until"
    "$public $valid" "refused: no secret key $public in $GNUPGHOME"
    "e" "refused: OPENPGP_KEY's e names"
    "" "refused: OPENPGP_KEY is not set"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    keys=${cases[i]}
    expected=${cases[i + 1]}
    status=0
    OPENPGP_KEY=$keys "$root/tools/release/signing-keys" > "$work/out" 2> "$work/err" || status=$?
    if [ "${expected#refused: }" = "$expected" ]; then
        [ "$status" -eq 0 ] || { cat "$work/err"; fail "signing-keys refuses OPENPGP_KEY='$keys'"; }
        [ "$(paste -s -d ' ' "$work/out")" = "$expected" ] ||
            fail "signing-keys printed '$(cat "$work/out")' for '$keys', not $expected"
    else
        if [ "$status" -ne 1 ] || [ -s "$work/out" ]; then
            fail "signing-keys took OPENPGP_KEY='$keys' (status $status," \
                "printed $(cat "$work/out"))"
        fi
        grep -q -F -- "signing-keys: ${expected#refused: }" "$work/err" ||
            { cat "$work/err"; fail "for OPENPGP_KEY='$keys', signing-keys did not say" \
                "'$expected'"; }
        head -n 1 "$work/err" >> "$work/refusals"
    fi
done
echo "signing-keys takes a key valid for a year more, alone or beside one near its end," \
    "and refuses, naming the key:"
sed 's/[0-9A-F]\{40\}/KEY/g; s/^/  /' "$work/refusals"
