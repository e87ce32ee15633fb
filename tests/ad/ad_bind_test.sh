#!/usr/bin/env bash
# How the picker binds to the test domain, headless: a simple bind the domain refuses over plain
# ldap:// (the message names the ways out, the start fails), LDAPS checked against the domain's
# CA and refused with another, accounts refused for what they are, and Kerberos (GSSAPI) with no
# password at all.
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

# Accounts the domain refuses, each for its own reason, which is said with what to do; a wrong
# password is told as the server tells it.
refused=(--password-file "$VES_AD_REFUSED_PASSWORD_FILE")
while IFS='|' read -r account code what remedy; do
    VESDIR_CACERT=$VES_AD_CACERT pick --ldap "$VES_AD_LDAPS" --bind "CN=$account,$VES_AD_REFUSED" "${refused[@]}"
    [ "$status" = 2 ] || fail "$account's bind gave status $status"
    grep -F "vesdir client: $VES_AD_LDAPS: bind as 'CN=$account,$VES_AD_REFUSED' failed: $what (Invalid credentials: " "$work/err" |
        grep -F ", data $code, " | grep -qF "); $remedy" || fail "no word on $account's bind"
    grep -q '^\[MessageBox\] .*-669' "$work/err" || fail "no error box with the authentication code for $account"
done <<'CASES'
disabled|533|the account is disabled|an administrator of the domain must enable it
mustchange|773|the password must be changed before the account can be used|set a new one (a desktop login to the domain asks for it), then bind with it
pwexpired|532|the password has expired|set a new one (a desktop login to the domain asks for it), then bind with it
acctexpired|701|the account has expired|an administrator of the domain must extend it
lockedout|775|the account is locked out after too many wrong passwords|wait until the lockout ends or have an administrator unlock it
CASES
VESDIR_CACERT=$VES_AD_CACERT pick --ldap "$VES_AD_LDAPS" --bind "CN=Bob Builder,OU=Sales,$VES_AD_BASE" \
    --password-file "$VES_AD_USER_PASSWORD_FILE"
[ "$status" = 2 ] || fail "a wrong password gave status $status"
grep -qF "failed: Invalid credentials: 80090308: " "$work/err" && grep -qF ", data 52e, " "$work/err" &&
    ! grep -qE "the (account|password) (is|has|must)" "$work/err" || fail "a wrong password read as something else"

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
