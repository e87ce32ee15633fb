#!/usr/bin/env bash
# How the picker binds to the test domain, headless: a simple bind the domain refuses over plain
# ldap:// (the message names the ways out, the start fails), LDAPS checked against the domain's
# CA and refused with another, and Kerberos (GSSAPI) with no password at all.
#   ad_bind_test.sh PICKER DIR SCRIPTS    DIR as given to samba-ad.sh start; SCRIPTS holds it
set -eu
picker=$1
dir=$2
scripts=$3
set -a
# shellcheck disable=SC1091
. "$dir/env"
set +a
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; cat "$work/err"; failed=$((failed + 1)); }

# pick OPTIONS...: the listing of OU=Sales on stdout, messages in $work/err, the status in $status.
pick() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --base "$VES_AD_BASE" --context Sales \
        --snapshot "$work/shot.png" "$@" >"$work/out" 2>"$work/err"
    status=$?
    set -e
}
lists_sales() { grep -qx '    Alice Test' "$work/out" && grep -qx '    SALES-PC01' "$work/out"; }
admin=(--bind "$VES_AD_BINDDN" --password-file "$VES_AD_PASSWORD_FILE")

pick --ldap "$VES_AD_URI" "${admin[@]}"
[ "$status" = 2 ] || fail "a refused simple bind gave status $status"
grep -qF "vesdir client: $VES_AD_URI: the server refuses a simple bind without TLS (Strong(er) authentication required" "$work/err" &&
    grep -qF "); use ldaps://, --starttls (starttls = yes) or --sasl GSSAPI (sasl_mech = GSSAPI)" "$work/err" ||
    fail "no word on a simple bind without TLS"
grep -q '^\[MessageBox\] .*-672' "$work/err" || fail "no error box with the access code"

VESDIR_CACERT=$VES_AD_CACERT pick --ldap "$VES_AD_LDAPS" "${admin[@]}"
[ "$status" = 0 ] && lists_sales || fail "ldaps:// with the domain's CA: status $status"
VESDIR_CACERT=$VES_AD_CACERT pick --ldap "$VES_AD_URI" --starttls "${admin[@]}"
[ "$status" = 0 ] && lists_sales || fail "StartTLS with the domain's CA: status $status"

VESDIR_CACERT=$VES_AD_OTHER_CA pick --ldap "$VES_AD_LDAPS" "${admin[@]}"
[ "$status" = 2 ] || fail "ldaps:// with another CA gave status $status"
grep -qF "vesdir client: $VES_AD_LDAPS: the server's certificate failed verification (" "$work/err" &&
    grep -qF "; it was not issued by the CA in $VES_AD_OTHER_CA" "$work/err" ||
    fail "no word on the certificate"
grep -q '^\[MessageBox\] .*-625' "$work/err" || fail "no error box with the transport code"

# Kerberos: no ticket yet, then one; never a password.
unset VES_AD_PASSWORD_FILE
KRB5CCNAME=FILE:$work/no-ticket pick --ldap "$VES_AD_URI" --sasl GSSAPI
[ "$status" = 2 ] || fail "GSSAPI without a ticket gave status $status"
grep -qF "SASL GSSAPI bind failed" "$work/err" && grep -qF "(kinit, KRB5CCNAME)" "$work/err" ||
    fail "no word on the missing ticket"
"$scripts/samba-ad.sh" kinit "$dir"
pick --ldap "$VES_AD_URI" --sasl GSSAPI
[ "$status" = 0 ] && lists_sales || fail "GSSAPI after kinit: status $status"
# The domain takes GSSAPI only with its own signing and sealing, which it refuses over TLS.
VESDIR_CACERT=$VES_AD_CACERT pick --ldap "$VES_AD_LDAPS" --sasl GSSAPI
[ "$status" = 2 ] || fail "GSSAPI over ldaps:// gave status $status"
grep -qF "vesdir client: $VES_AD_LDAPS: the server refuses a SASL GSSAPI bind over TLS (" "$work/err" &&
    grep -qF "use it over ldap:// without StartTLS" "$work/err" || fail "no word on GSSAPI over TLS"
grep -q '^\[MessageBox\] .*-669' "$work/err" || fail "no error box with the authentication code"

echo "ad binds: $failed failed"
[ $failed = 0 ]
