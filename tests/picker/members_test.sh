#!/usr/bin/env bash
# --members [--nested] on the LDIF file the test server is loaded from and on the server: direct
# members, groups three deep that hold each other (each member once, the group itself not among
# them), members that are no entry of the tree, a group named as --resolve takes names, and the
# exit statuses.
set -eu
# shellcheck source=tests/picker/directory_cases.sh
. "$(dirname "$0")/directory_cases.sh"
# Members come in the order of the member values, a group's after the group.
s=Scripts.shapes
for backend in ldif ldap; do
    if [ $backend = ldif ]; then dir=(--ldif "$data"); export VESDIR_BASE=$base; else dir=(--ldap "$uri" --base "$base"); fi
    expect 0 "Quentin Rowe.$s"$'\n'"Relief.$s"$'\n' --members 'Night Shift.Scripts.shapes'
    expect 0 "Quentin Rowe.$s"$'\n'"Relief.$s"$'\n' --members 'night shift'
    # Nested: Night Shift holds Relief, Relief holds Reserve, Reserve holds Night Shift.
    expect 0 "Quentin Rowe.$s"$'\n'"Relief.$s"$'\n'"Marta Lind.North.$s"$'\n'"Reserve.$s"$'\n'"Marta Lind.South.$s"$'\n' \
        --members 'night shift' --nested
    expect 0 "Marta Lind.South.$s"$'\n'"Night Shift.$s"$'\n'"Quentin Rowe.$s"$'\n'"Relief.$s"$'\n'"Marta Lind.North.$s"$'\n' \
        --members reserve --nested
    expect 0 "cn=Marta Lind,ou=South,ou=Scripts,dc=shapes,$base"$'\n'"cn=Night Shift,ou=Scripts,dc=shapes,$base"$'\n' \
        --members reserve --format dn
    # A member gone and one of another directory are left out.
    expect 0 "Quentin Rowe.$s"$'\n' --members leftovers
    # Not a group, no such group; a user's name is no group's.
    expect 1 '' --members qrowe
    expect 1 '' --members 'nobody at all'
    expect 2 '' --nested
    expect 2 '' --members ''
done
echo "members come as expected"
