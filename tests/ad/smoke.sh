#!/usr/bin/env bash
# The domain controller of the samba_ad fixture, seen through the standard tools:
# what it holds, which binds it takes, and that its certificate checks out against its CA only.
#   smoke.sh DIR SCRIPTS    DIR as given to samba-ad.sh start; SCRIPTS holds samba-ad.sh
set -uo pipefail
dir=$1
scripts=$2
set -a
. "$dir/env"
set +a
export LDAPTLS_CACERT=$VES_AD_CACERT LDAPTLS_REQCERT=demand
failed=0

fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# The distinguished names of a search, one a line, sorted.
dns() { ldapsearch -LLL -o ldif-wrap=no "$@" dn | sed -n 's/^dn: //p' | sort; }

admin=(-x -H "$VES_AD_LDAPS" -D "$VES_AD_BINDDN" -y "$VES_AD_PASSWORD_FILE")
sales="OU=Sales,$VES_AD_BASE"
expected=$(printf '%s\n' "CN=Alice Test,$sales" "CN=Bob Builder,$sales" "CN=SALES-PC01,$sales" \
    "CN=Sales Team,$sales" | sort)

got=$(dns "${admin[@]}" -b "$sales" -s one)
[ "$got" = "$expected" ] || fail "OU=Sales over ldaps holds"$'\n'"$got"

# What each seeded entry is, as AD reports it: class, category and account name.
while IFS='|' read -r rdn filter; do
    n=$(dns "${admin[@]}" -b "$rdn,$sales" -s base "$filter" | wc -l)
    [ "$n" = 1 ] || fail "$rdn does not match $filter"
done <<'CASES'
CN=Alice Test|(&(objectCategory=person)(objectClass=user)(sAMAccountName=alice)(givenName=Alice)(sn=Test))
CN=Bob Builder|(&(objectCategory=person)(objectClass=user)(sAMAccountName=bob))
CN=Sales Team|(&(objectClass=group)(member=CN=Alice Test,OU=Sales,DC=example,DC=test)(member=CN=Bob Builder,OU=Sales,DC=example,DC=test))
CN=SALES-PC01|(&(objectCategory=computer)(sAMAccountName=SALES-PC01$))
CASES

# A user of the domain binds with her own password (AD has no "who am I").
out=$(ldapsearch -x -LLL -H "$VES_AD_LDAPS" -D "$VES_AD_USER" -y "$VES_AD_USER_PASSWORD_FILE" \
    -b "CN=Alice Test,$sales" -s base sAMAccountName 2>&1)
[[ $out = *'sAMAccountName: alice'* ]] || fail "alice's bind: $out"

out=$(ldapsearch -x -H "$VES_AD_URI" -D "$VES_AD_BINDDN" -y "$VES_AD_PASSWORD_FILE" \
    -b "$VES_AD_BASE" -s base dn 2>&1)
[[ $out = *'Strong(er) authentication required'* ]] || fail "simple bind over plain ldap: $out"

if out=$(LDAPTLS_CACERT=$VES_AD_OTHER_CA ldapsearch "${admin[@]}" -b "$VES_AD_BASE" -s base dn 2>&1); then
    fail "ldaps verified with an unrelated CA"
fi

"$scripts/samba-ad.sh" kinit "$dir" || fail "kinit"
got=$(dns -N -Y GSSAPI -Q -H "$VES_AD_URI" -b "$sales" -s one)
[ "$got" = "$expected" ] || fail "OU=Sales over GSSAPI holds"$'\n'"$got"

# In pages, as a client must read AD's large containers (its MaxPageSize is 1000).
got=$(dns "${admin[@]}" -b "OU=Bulk,$VES_AD_BASE" -s one -E pr=1000/noprompt '(objectCategory=person)')
want=$(seq -f "CN=user%05g,OU=Bulk,$VES_AD_BASE" 5000 | sort)
[ "$got" = "$want" ] || fail "OU=Bulk holds $(wc -l <<<"$got") users, not user00001..user05000"

echo "smoke: $failed failed"
[ $failed = 0 ]
