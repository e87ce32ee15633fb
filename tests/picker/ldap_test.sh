#!/usr/bin/env bash
# The picker's directory options against the test slapd: SASL EXTERNAL over the local socket and
# with a client certificate (ou=Vault shows only to the manager), a simple bind the server
# refuses without TLS (the message, the box, status 2), GSSAPI where no SASL module offers it.
set -eu
picker=$1
dir=$2
uri=$3
port=$4
base=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ldapi="ldapi://$(printf %s "$dir/ldapi" | sed 's|/|%2F|g')"
pick() { env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --base "$base" --context Accounts \
    --snapshot "$work/shot.png" "$@"; }

pick --ldap "$ldapi" --sasl EXTERNAL >"$work/out"
grep -qx '    Vault' "$work/out" || { echo "EXTERNAL over ldapi: no Vault"; cat "$work/out"; exit 1; }
pick --ldap "$ldapi" >"$work/out"
! grep -q Vault "$work/out" || { echo "anonymous sees Vault"; exit 1; }
VESDIR_CACERT=$dir/ca.pem pick --ldap "ldaps://127.0.0.1:$((port + 2))/" --sasl EXTERNAL \
    --tls-cert "$dir/client.pem" --tls-key "$dir/client.key" >"$work/out"
grep -qx '    Vault' "$work/out" || { echo "EXTERNAL with a certificate: no Vault"; exit 1; }

set +e
pick --ldap "$uri" --bind cn=manager,dc=strict,dc=test --password-file "$dir/manager.pw" \
    >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || { echo "refused bind gave status $status"; cat "$work/err"; exit 1; }
grep -qF "the server refuses a simple bind without TLS" "$work/err" || { cat "$work/err"; exit 1; }
grep -q '^\[MessageBox\]' "$work/err" || { echo "no error box"; cat "$work/err"; exit 1; }
# ... and with StartTLS it works.
VESDIR_CACERT=$dir/ca.pem pick --ldap "$uri" --starttls --bind cn=manager,dc=strict,dc=test \
    --password-file "$dir/manager.pw" >"$work/out"
grep -qx '    nopage' "$work/out" || { echo "bind over StartTLS: no listing"; cat "$work/out"; exit 1; }

# A machine without the GSSAPI module (an empty plugin folder stands in for it) is told which.
mkdir "$work/no-sasl-modules"
set +e
SASL_PATH=$work/no-sasl-modules pick --ldap "$uri" --sasl GSSAPI >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || { echo "GSSAPI without its module gave status $status"; cat "$work/err"; exit 1; }
grep -qF "SASL GSSAPI bind failed" "$work/err" &&
    grep -qF "; this machine has no SASL module for GSSAPI (install libsasl2-modules-gssapi-mit)" \
        "$work/err" || { echo "no word on the missing module"; cat "$work/err"; exit 1; }
echo "directory options work as expected"
