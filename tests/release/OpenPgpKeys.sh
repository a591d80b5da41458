# shellcheck shell=bash
# Makes throwaway OpenPGP keys for the tests, with no passphrase, which reaches gpg on its standard
# input alone; sourced by the tests, not run. It needs ScriptSupport.sh's work folder and fail.
#   new_openpgp_key GNUPGHOME NAME [EXPIRY [GPG_OPTION...]]
# makes a signing key named NAME in GNUPGHOME (made, only its user's, if missing) that expires
# after EXPIRY (as gpg's Expire-Date: 400d, the default, or 0 for never), with GPG_OPTION...
# given to gpg (--faked-system-time, to make it as if at another time), and prints its fingerprint.
# A key of make release must stay valid for a year more (tools/release/signing-keys).
new_openpgp_key() {
    local home=$1 name=$2 expiry=${3:-400d}
    [ -d "$home" ] || mkdir -m 700 "$home"
    gpg --homedir "$home" --batch "${@:4}" --gen-key > "$work/gpg.log" 2>&1 <<KEY ||
%no-protection
Key-Type: eddsa
Key-Curve: ed25519
Key-Usage: sign
Name-Real: $name
Expire-Date: $expiry
%commit
KEY
        { cat "$work/gpg.log"; fail "making the OpenPGP key '$name'"; }
    gpg --homedir "$home" --batch --with-colons --list-secret-keys -- "=$name" 2>/dev/null |
        awk -F: '$1 == "fpr" { print $10; exit }'
}
