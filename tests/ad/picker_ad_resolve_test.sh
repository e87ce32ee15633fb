#!/usr/bin/env bash
# --resolve on the test domain, where the server's ambiguous name resolution decides: a user
# name, a given name and surname, a group's name, a prefix many user names share, a name nobody
# has, and text with filter syntax.
set -eu
# shellcheck source=tests/ad/picker_common.sh
. "$(dirname "$0")/picker_common.sh"
export XDG_STATE_HOME=$work/state
resolve() { # resolve STATUS NAMES picker-args...: the names printed
    local want=$1 status=0
    shift
    env -u DISPLAY "$picker" --ldap "$VES_AD_LDAPS" --base "$VES_AD_BASE" --bind "$VES_AD_BINDDN" \
        --password-file "$VES_AD_PASSWORD_FILE" --resolve "$@" 2>"$work/err" || status=$?
    [ "$status" = "$want" ] || { echo "--resolve $*: status $status, expected $want" >&2; cat "$work/err" >&2; exit 1; }
}
check "alice, a given name and surname, a group" \
    $'Alice Test.Sales\nBob Builder.Sales\nSales Team.Sales' \
    "$(resolve 0 'alice; Bob Builder; sales team')"
check "a user principal name" "cn=Alice Test,ou=Sales,$VES_AD_BASE" \
    "$(resolve 0 'alice@example.test' --format dn)"
check "a full name" "Tom Toolsmith.Tools.Engineering" "$(resolve 0 'Tom Toolsmith.Tools.Engineering')"
# A prefix of many user names: none printed, the candidates on standard error.
check "user0001*" "" "$(resolve 3 user0001)"
for n in user00010 user00019; do
    grep -qx "$n.Bulk" "$work/err" || { echo "candidate $n.Bulk not listed" >&2; cat "$work/err" >&2; exit 1; }
done
check "nobody" "" "$(resolve 1 'nobody-has-this-name')"
check "filter syntax" "" "$(resolve 1 'alice)(sAMAccountName=*')"
check "a star" "" "$(resolve 1 '*')"
echo "names resolve on the domain as expected"
