# shellcheck shell=bash
# Keys made for a test of tools/release/release, in the folder $work/keys that only its user can
# read (ScriptSupport.sh's work folder, removed with it); sourced by the tests, not run:
# - a throwaway CA (ca.pem) and a code-signing certificate that it issued, whose key is imported
#   into a SoftHSM2 token of its own (SOFTHSM2_CONF), with the PIN in the file pin;
# - the project's OpenPGP key in GNUPGHOME, valid for 400 days, and another in $keys/other;
# and the environment that tools/release/release takes them from (PKCS11_MODULE, AUTHENTICODE_KEY,
# AUTHENTICODE_CERTS, OPENPGP_KEY, SIGNING_PIN_FILE). The script calls stop_openpgp_agents when it
# ends. The PIN is in $pin, for the test to look for where it must never be.
keys=$work/keys
mkdir -m 700 "$keys"
(
    cd "$keys"
    openssl req -x509 -newkey rsa:3072 -nodes -keyout ca.key -out ca.pem -days 2 \
        -subj '/CN=primecheck test CA' -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign
    openssl req -newkey rsa:3072 -nodes -keyout signer.key -out signer.csr \
        -subj '/CN=primecheck test publisher'
    printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
        extendedKeyUsage=codeSigning > signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile signer.ext -out signer.pem
    cat signer.pem ca.pem > chain.pem
) > "$work/keys.log" 2>&1 || { cat "$work/keys.log"; fail "making the test CA and certificate"; }

# The token: SoftHSM2 keeps it in the folder, p11tool takes its PINs from its environment.
export SOFTHSM2_CONF=$keys/softhsm2.conf
mkdir "$keys/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\n' "$keys/tokens" > "$SOFTHSM2_CONF"
module=/usr/lib/softhsm/libsofthsm2.so
pin=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
so_pin=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
(umask 077 && printf '%s\n' "$pin" > "$keys/pin")
token="pkcs11:token=primecheck-test"
{
    GNUTLS_SO_PIN=$so_pin p11tool --provider "$module" --initialize --label primecheck-test \
        "pkcs11:model=SoftHSM%20v2" &&
        GNUTLS_SO_PIN=$so_pin GNUTLS_PIN=$pin p11tool --provider "$module" --initialize-pin \
            "$token" &&
        GNUTLS_PIN=$pin p11tool --provider "$module" --login --write \
            --load-privkey "$keys/signer.key" --label authenticode --id 01 "$token"
} < /dev/null > "$work/token.log" 2>&1 ||
    { cat "$work/token.log"; fail "making the SoftHSM2 token"; }
rm "$keys/signer.key"

# The OpenPGP keys: the project's, valid for over a year as make release wants, and another.
# shellcheck source=tests/release/OpenPgpKeys.sh
source "$(dirname "${BASH_SOURCE[0]}")/OpenPgpKeys.sh"
export GNUPGHOME=$keys/gnupg
OPENPGP_KEY=$(new_openpgp_key "$GNUPGHOME" "primecheck test release")
new_openpgp_key "$keys/other" "another key" > /dev/null
# The agents that gpg started end with the script.
stop_openpgp_agents() {
    gpgconf --homedir "$keys/other" --kill gpg-agent 2>/dev/null || true
    gpgconf --kill gpg-agent 2>/dev/null || true
}

# What tools/release/release takes.
export PKCS11_MODULE=$module AUTHENTICODE_KEY="$token;object=authenticode;type=private"
export AUTHENTICODE_CERTS=$keys/chain.pem OPENPGP_KEY SIGNING_PIN_FILE=$keys/pin

