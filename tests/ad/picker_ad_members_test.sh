#!/usr/bin/env bash
# --members on the test domain: a group of 3,000 members, which the domain sends 1,500 at a
# time; groups three deep that hold each other, through the in-chain rule; and --attrs of a
# member: a binary objectGUID as ldapsearch reads it, a multi-valued memberOf, an absent one.
set -eu
# shellcheck source=tests/ad/picker_common.sh
. "$(dirname "$0")/picker_common.sh"
export XDG_STATE_HOME=$work/state
pick() {
    env -u DISPLAY "$picker" --ldap "$VES_AD_LDAPS" --base "$VES_AD_BASE" --bind "$VES_AD_BINDDN" \
        --password-file "$VES_AD_PASSWORD_FILE" "$@" 2>"$work/err"
}
check "3,000 members" "$(seq -f 'user%05g.Bulk' 1 3000)" "$(pick --members 'bulk members' | LC_ALL=C sort)"
groups=Groups
check "Ring One's own members" "$(printf '%s\n' "Alice Test.Sales" "Ring Two.$groups" | LC_ALL=C sort)" \
    "$(pick --members 'Ring One' | LC_ALL=C sort)"
check "Ring One nested, its cycle closed" "$(printf '%s\n' "Alice Test.Sales" "Bob Builder.Sales" \
    "Ring Two.$groups" "Ring Three.$groups" "Tom Toolsmith.Tools.Engineering" | LC_ALL=C sort)" \
    "$(pick --members 'Ring One' --nested | LC_ALL=C sort)"
check "Sales Team" "$(printf '%s\n' "Alice Test.Sales" "Bob Builder.Sales")" \
    "$(pick --members 'sales team' | LC_ALL=C sort)"
alice="CN=Alice Test,OU=Sales,$VES_AD_BASE"
guid=$(LDAPTLS_CACERT=$VES_AD_CACERT ldapsearch -LLL -o ldif-wrap=no -H "$VES_AD_LDAPS" \
    -D "$VES_AD_BINDDN" -y "$VES_AD_PASSWORD_FILE" -b "$alice" -s base objectGUID | sed -n 's/^objectGUID:: //p')
[ -n "$guid" ] || { echo "ldapsearch gave no objectGUID" >&2; exit 1; }
attrs=$(pick --resolve alice --format json --attrs objectGUID,sAMAccountName,memberOf,description |
    sed -n 's/.*,"attrs":\({.*}\)}$/\1/p')
check "objectGUID, sAMAccountName, description" \
    "{\"objectGUID\":[\"$guid\"],\"sAMAccountName\":[\"alice\"],\"description\":[]}" \
    "$(sed 's/,"memberOf":\[[^]]*\]//' <<<"$attrs")"
check "memberOf" "$(printf '%s\n' "CN=Ring One,OU=Groups,$VES_AD_BASE" "CN=Sales Team,OU=Sales,$VES_AD_BASE" | LC_ALL=C sort)" \
    "$(grep -o '"memberOf":\[[^]]*\]' <<<"$attrs" | grep -o '"CN=[^"]*"' | tr -d '"' | LC_ALL=C sort)"
echo "members on the domain come as expected"
