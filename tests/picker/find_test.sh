#!/usr/bin/env bash
# The picker's --find and --format, on the LDIF file the test server is loaded from and on the
# server itself: names, typed names, DNs, identifiers (the file's entryUUID kept by the server,
# the server's own checked with ldapsearch), JSON, literal filter syntax, the cap, exit statuses.
set -eu
# shellcheck source=tests/picker/directory_cases.sh
. "$(dirname "$0")/directory_cases.sh"
alice_uuid=6a0c6e2a-4d3b-4c1e-9f7a-0d1e2f3a4b5c
alice_dn="cn=Alice Test,cn=Users,dc=shapes,$base"
for backend in ldif ldap; do
    if [ $backend = ldif ]; then dir=(--ldif "$data"); export VESDIR_BASE=$base; else dir=(--ldap "$uri" --base "$base"); fi
    expect 0 $'Alice Test.Users.shapes\n' --find 'alice T'
    expect 0 $'CN=Alice Test.CN=Users.DC=shapes\n' --find 'alice T' --format typed
    expect 0 $'CN=Alice Test.CN=Users.DC=shapes\n' --find 'alice T' --typed
    expect 0 "$alice_dn"$'\n' --find 'alice T' --format dn
    expect 0 "$alice_uuid"$'\n' --find 'alice T' --format uuid
    expect 0 '{"name":"Alice Test.Users.shapes","typed":"CN=Alice Test.CN=Users.DC=shapes","dn":"'"$alice_dn"'","uuid":"'$alice_uuid'","class":"User"}'$'\n' \
        --find 'alice T' --format json
    # A computer is no User; the find is below --context when it is given.
    expect 1 '' --find ws0 --context shapes --class User
    expect 0 $'WS01.Users.shapes\n' --find ws0 --context shapes --class Computer
    expect 0 $'bob.Sales.Acme\n' --find bob --context Sales.Acme
    # Filter syntax is text: a name holding it is found, nothing else is.
    expect 0 $'Odd *(x)\\\\.eu.shapes\n' --find '*'
    expect 0 $'Odd *(x)\\\\.eu.shapes\n' --find '(x)\'
    expect 1 '' --find ')(objectClass=*'
    expect 1 '' --find 'nobody-is-called-this'
    # The cap: 500 names, and standard error says more matched.
    env -u DISPLAY "$picker" "${dir[@]}" --find user --class User >"$work/out" 2>"$work/err"
    [ "$(wc -l <"$work/out")" = 500 ] || fail "$backend: the cap printed $(wc -l <"$work/out") names"
    grep -q 'more objects match than the 500 printed' "$work/err" || fail "$backend: the cap was not told"
    expect 2 '' --find bob --format bogus
    # Lookalikes that 1252 shows alike: each found under a name of its own that leads back to it.
    look=(--find jos --context Unshown.Lookalikes.shapes --codepage 1252)
    env -u DISPLAY "$picker" "${dir[@]}" "${look[@]}" --format dn | LC_ALL=C sort >"$work/dns"
    for v in 'cn=Josć' 'cn=JOSč' 'cn=Josš' 'ou=Josđ'; do
        echo "$v,ou=Unshown,ou=Lookalikes,dc=shapes,$base"
    done | LC_ALL=C sort | diff -u - "$work/dns" || fail "$backend: lookalikes lead elsewhere"
    env -u DISPLAY "$picker" "${dir[@]}" "${look[@]}" | LC_ALL=C sort >"$work/names"
    printf '%s.Unshown.Lookalikes.shapes\n' 'JOS\u{010D}' 'Jos\u{0107}' 'Jos\u{0111}' 'Josš' |
        LC_ALL=C sort | diff -u - "$work/names" || fail "$backend: lookalikes named alike"
    # Twins in either canonical form (José precomposed and decomposed): in 65001 they show alike,
    # so the decomposed one is coded; in 1252 it shows its mark as '?', coded on the server, where
    # a find does not know every sibling. Each leads to its own entry.
    composed=.Composed.Lookalikes.shapes
    for page in 1252 65001; do
        # names on the command line are in the code page
        jose=José twin='Jose\u{0301}'
        if [ $page = 1252 ]; then jose=$'Jos\xe9'; [ $backend = ldap ] || twin='Jose?'; fi
        expect 0 "José$composed"$'\n'"$twin$composed"$'\n' --find jos --context "${composed#.}" --codepage $page
        expect 0 "cn=José,ou=Composed,ou=Lookalikes,dc=shapes,$base"$'\n'$'ou=Jose\xcc\x81'",ou=Composed,ou=Lookalikes,dc=shapes,$base"$'\n' \
            --resolve "$jose$composed; $twin$composed" --codepage $page --format dn
    done
    # Pasted as it is drawn, the decomposed twin is itself; in another case, the composed one.
    expect 0 $'ou=Jose\xcc\x81'",ou=Composed,ou=Lookalikes,dc=shapes,$base"$'\n'"cn=José,ou=Composed,ou=Lookalikes,dc=shapes,$base"$'\n' \
        --resolve $'Jose\xcc\x81'"$composed; JOS"$'E\xcc\x81'"$composed" --codepage 65001 --format dn
done
# An identifier of the server's own, as ldapsearch reads it.
dir=(--ldap "$uri" --base "$base")
want=$(ldapsearch -x -LLL -H "$uri" -b "cn=bob,ou=Sales,o=Acme,$base" -s base entryUUID | sed -n 's/^entryUUID: //p')
[ -n "$want" ] || fail "ldapsearch gave no entryUUID"
expect 0 "$want"$'\n' --find bob --context Sales.Acme --format uuid
# A server that does not answer: status 2.
dir=(--ldap ldap://127.0.0.1:1/ --base "$base")
expect 2 '' --find bob
echo "find and formats work as expected"
