#!/usr/bin/env bash
# --resolve on the LDIF file the test server is loaded from and on the server itself: names that
# stand for one object, for several, for none; lists with spaces, empty names and escapes; text
# with filter syntax taken literally; the formats and the exit statuses.
set -eu
# shellcheck source=tests/picker/directory_cases.sh
. "$(dirname "$0")/directory_cases.sh"
quentin=$'Quentin Rowe.Scripts.shapes\n'
north='Marta Lind.North.Scripts.shapes'
south='Marta Lind.South.Scripts.shapes'
for backend in ldif ldap; do
    if [ $backend = ldif ]; then dir=(--ldif "$data"); export VESDIR_BASE=$base; else dir=(--ldap "$uri" --base "$base"); fi
    # One object: by its full name typeless and typed, its uid, mail, display name and common
    # name, in any case.
    for name in 'Quentin Rowe.Scripts.shapes' 'CN=Quentin Rowe.OU=Scripts.DC=shapes' qrowe QROWE \
        quentin.rowe@scripts.test 'q. rowe' 'Quentin Rowe'; do
        expect 0 "$quentin" --resolve "$name"
    done
    # A list: one line a name in its order, spaces around names and empty names dropped.
    expect 0 "$quentin"$'Marta Lind.North.Scripts.shapes\nSemi;Colon.Scripts.shapes\n' \
        --resolve ' qrowe ;mlind;; Semi\;Colon ;'
    # \; is a ';' of the name; a bare ';' parts it.
    expect 1 '' --resolve 'Semi;Colon'
    grep -q '^vesdir-pick: Semi: no object has this name$' "$work/err" || fail "$backend: 'Semi' not named"
    grep -q '^vesdir-pick: Colon: no object has this name$' "$work/err" || fail "$backend: 'Colon' not named"
    # Filter syntax is text: the name holding it resolves, the rest stands for nothing.
    expect 0 $'Odd *(x)\\\\.eu.shapes\n' --resolve 'Odd *(x)\'
    expect 1 '' --resolve '*'
    expect 1 '' --resolve 'qrowe)(uid=*'
    expect 1 '' --resolve 'qrow'
    # Several objects: none printed, each on standard error; a name and a mail address.
    for name in 'Marta Lind' desk@scripts.test; do
        expect 3 '' --resolve "$name"
        for want in "$north" "$south"; do
            grep -qxF "$want" "$work/err" || fail "$backend: $name: candidate $want not listed"
        done
    done
    # Below --context and with --class, the same name stands for one.
    expect 0 "$north"$'\n' --resolve 'Marta Lind' --context North.Scripts.shapes
    expect 1 '' --resolve qrowe --class Group
    expect 0 $'Night Shift.Scripts.shapes\n' --resolve 'night shift' --class Group
    # The names that resolve are printed; one that stands for none wins over several.
    expect 1 "$quentin" --resolve 'qrowe; Marta Lind; nobody'
    expect 3 "$quentin" --resolve 'qrowe; Marta Lind'
    expect 0 $'CN=Quentin Rowe.OU=Scripts.DC=shapes\n' --resolve qrowe --format typed
    expect 0 "cn=Quentin Rowe,ou=Scripts,dc=shapes,$base"$'\n' --resolve qrowe --format dn
    expect 2 '' --resolve ' ; '
    expect 2 '' --resolve qrowe --find q
done
# A server that does not answer: status 2.
dir=(--ldap ldap://127.0.0.1:1/ --base "$base")
expect 2 '' --resolve qrowe
echo "names resolve as expected"
