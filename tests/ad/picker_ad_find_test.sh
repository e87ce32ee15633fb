#!/usr/bin/env bash
# --find and --format on the test domain: the objectGUID in its usual text form, checked against
# the bytes ldapsearch reads; the DN, JSON, a computer apart from users, the domain's own
# containers as units, a unit and a group of one name.
set -eu
# shellcheck source=tests/ad/picker_common.sh
. "$(dirname "$0")/picker_common.sh"
export XDG_STATE_HOME=$work/state
find_() {
    env -u DISPLAY "$picker" --ldap "$VES_AD_LDAPS" --base "$VES_AD_BASE" --bind "$VES_AD_BINDDN" \
        --password-file "$VES_AD_PASSWORD_FILE" --find "$@" 2>"$work/err"
}
# The objectGUID of DN as ldapsearch reads it, in its text form: the first three fields
# little-endian, the rest as they come.
guid_of() {
    local b
    b=($(LDAPTLS_CACERT=$VES_AD_CACERT ldapsearch -LLL -o ldif-wrap=no -H "$VES_AD_LDAPS" \
        -D "$VES_AD_BINDDN" -y "$VES_AD_PASSWORD_FILE" -b "$1" -s base objectGUID |
        sed -n 's/^objectGUID:: //p' | base64 -d | od -An -tx1 -v))
    [ ${#b[@]} = 16 ] || { echo "ldapsearch gave no objectGUID for $1" >&2; exit 1; }
    local g="{${b[3]}${b[2]}${b[1]}${b[0]}-${b[5]}${b[4]}-${b[7]}${b[6]}-${b[8]}${b[9]}-${b[10]}${b[11]}${b[12]}${b[13]}${b[14]}${b[15]}}"
    echo "${g^^}"
}
dn=$(find_ 'alice tes' --class User --format dn)
check "the DN" "cn=Alice Test,ou=Sales,$VES_AD_BASE" "$dn"
guid=$(guid_of "$dn")
check "the objectGUID" "$guid" "$(find_ 'alice tes' --class User --format uuid)"
check "JSON" "{\"name\":\"Alice Test.Sales\",\"typed\":\"CN=Alice Test.OU=Sales\",\"dn\":\"$dn\",\"uuid\":\"$guid\",\"class\":\"User\"}" \
    "$(find_ 'alice tes' --class User --format json)"
check "a computer" "SALES-PC01.Sales" "$(find_ sales-pc --class Computer)"
# The domain's own containers are units, whatever classes they name.
for name in LostAndFound 'NTDS Quotas' Infrastructure FileLinks DFSR-GlobalSettings \
    Dfs-Configuration 'Password Settings Container'; do
    check "the class of $name" '"class":"Organizational Unit"}' \
        "$(find_ "$name" --format json | grep -o '"class":.*')"
done
# A unit and a group of one name in one container: two objects, each named and identified as
# its own entry.
group="cn=Helpdesk,ou=Support,$VES_AD_BASE" unit="ou=Helpdesk,ou=Support,$VES_AD_BASE"
check "the unit and the group named Helpdesk" "$(sort <<JSON
{"name":"Helpdesk.Support","typed":"CN=Helpdesk.OU=Support","dn":"$group","uuid":"$(guid_of "$group")","class":"Group"}
{"name":"OU=Helpdesk.Support","typed":"OU=Helpdesk.OU=Support","dn":"$unit","uuid":"$(guid_of "$unit")","class":"Organizational Unit"}
JSON
)" "$(find_ helpdesk --format json | sort)"
set +e
find_ sales-pc --class User >/dev/null
status=$?
set -e
check "a computer is no user" 1 "$status"
# The domain answers a subtree search with continuation references to its other partitions:
# each is said on standard error, whether it is followed or not.
said() { # said SETTING PATTERN: the find's standard error under referrals = SETTING holds PATTERN
    VESDIR_REFERRALS=$1 find_ partitions >/dev/null || true
    grep -qE "$2" "$work/err" || { printf 'referrals = %s: wanted /%s/ in:\n' "$1" "$2"; cat "$work/err"; exit 1; }
}
ref="ldaps?://[^ ]+/CN=Configuration,$VES_AD_BASE"
# Followed, the partition's CN=Partitions is found, or why not is said (its host name, the
# domain's, may not resolve here).
found=$(find_ partitions || true)
[ "$found" = Partitions.Configuration ] || grep -q "CN=Configuration,$VES_AD_BASE" "$work/err" ||
    { echo "the Configuration partition was neither searched nor said to be left out"; cat "$work/err"; exit 1; }
said report "vesdir client: the search below $VES_AD_BASE goes on at $ref; not followed \(referrals = report\)"
said ignore "vesdir client: the search below $VES_AD_BASE goes on at $ref; not followed \(referrals = ignore\)"
echo "find and formats on the domain work as expected"
