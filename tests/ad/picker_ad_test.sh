#!/usr/bin/env bash
# The picker on the test domain, headless: what it lists and how it names it, over ldaps://
# checked against the domain's CA; a start refused anonymously or on a base the domain lacks.
set -eu
# shellcheck source=tests/ad/picker_common.sh
. "$(dirname "$0")/picker_common.sh"
pick() {
    env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --ldap "$VES_AD_LDAPS" --base "$VES_AD_BASE" \
        --bind "$VES_AD_BINDDN" --password-file "$VES_AD_PASSWORD_FILE" \
        --snapshot "$work/shot.png" "$@" 2>"$work/err"
}
check "users of Sales" "$(printf '[Root]\n  Sales  *\n    Alice Test\n    Bob Builder')" \
    "$(pick --context Sales --class User)"
check "computers of Sales" "$(printf '[Root]\n  Sales  *\n    SALES-PC01')" \
    "$(pick --context Sales --class Computer)"
check "typed names" "$(printf '[Root]\n  OU=Sales  *\n    CN=Sales Team\n    CN=Alice Test')" \
    "$(pick --context OU=Sales --typed | head -n 4)"
check "a path through CN= containers" "$(printf '[Root]\n  System\n    Policies  *')" \
    "$(pick --context Policies.System | head -n 3)"
# Children of CN=Users one level below it, by their own names.
users=$(pick --context Users)
check "CN=Users" "    Administrator" "$(grep -x '    Administrator' <<<"$users")"
[ -z "$(grep -v -e '^\[Root\]$' -e '^  Users  \*$' -e '^    [^ ]' <<<"$users")" ] ||
    { echo "lines of CN=Users at the wrong depth:"; echo "$users"; exit 1; }
# Anonymous, the domain lets nothing be read: the start fails, and the user is told to bind.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --ldap "$VES_AD_LDAPS" --base "$VES_AD_BASE" \
    --context Sales --snapshot "$work/anon.png" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || { echo "an anonymous start gave status $status"; cat "$work/err"; exit 1; }
grep -q 'lets no anonymous client read it: bind with --bind DN --password-file FILE' "$work/err" ||
    { echo "no advice to bind:"; cat "$work/err"; exit 1; }
# A base the domain does not have: the start fails, and says so.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --ldap "$VES_AD_LDAPS" --base DC=wrong,DC=test \
    --bind "$VES_AD_BINDDN" --password-file "$VES_AD_PASSWORD_FILE" --context Sales --snapshot "$work/wrong.png" \
    >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || { echo "a start on a missing base gave status $status"; cat "$work/err"; exit 1; }
grep -qxF "vesdir client: the base DN 'DC=wrong,DC=test' does not exist on $VES_AD_LDAPS" "$work/err" &&
    grep -q '^\[MessageBox\] .*-601' "$work/err" || { echo "no word on the missing base:"; cat "$work/err"; exit 1; }
echo "the picker lists the domain as expected"
