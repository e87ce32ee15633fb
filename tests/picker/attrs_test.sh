#!/usr/bin/env bash
# --attrs with --format json on the LDIF file the test server is loaded from and on the server:
# an attribute of one value, of several, a binary one (base64, as ldapsearch writes it), one the
# object does not hold, names in the case they were asked in, for found and resolved objects.
set -eu
# shellcheck source=tests/picker/directory_cases.sh
. "$(dirname "$0")/directory_cases.sh"
# attrs STATUS WANT picker-args...: the "attrs" member of each line printed
attrs() {
    local want_status=$1 want=$2 status=0
    shift 2
    env -u DISPLAY "$picker" "${dir[@]}" --format json "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = "$want_status" ] || fail "$* (${dir[*]}): status $status, expected $want_status: $(cat "$work/err")"
    diff -u <(printf '%s' "$want") <(sed -n 's/.*,"attrs":\({.*}\)}$/\1/p' "$work/out") ||
        fail "$* (${dir[*]}): attributes differ"
}
photo=$(ldapsearch -x -LLL -o ldif-wrap=no -H "$uri" -b "cn=Quentin Rowe,ou=Scripts,dc=shapes,$base" -s base jpegPhoto |
    sed -n 's/^jpegPhoto:: //p')
[ -n "$photo" ] || fail "ldapsearch gave no jpegPhoto"
quentin='{"mail":["quentin.rowe@scripts.test"],"telephoneNumber":["+1 555 0100","+1 555 0101"],"jpegPhoto":["'$photo'"],"description":[]}'
for backend in ldif ldap; do
    if [ $backend = ldif ]; then dir=(--ldif "$data"); export VESDIR_BASE=$base; else dir=(--ldap "$uri" --base "$base"); fi
    list=(--attrs 'mail, telephoneNumber,jpegPhoto,description')
    attrs 0 "$quentin"$'\n' --resolve qrowe "${list[@]}"
    attrs 0 "$quentin"$'\n' --find 'quentin r' "${list[@]}"
    # Asked in another case than the directory's: named as asked.
    attrs 0 $'{"MAIL":["desk@scripts.test"],"UID":["mlind"]}\n{"MAIL":["desk@scripts.test"],"UID":["mlind2"]}\n' \
        --find 'marta lind' --attrs MAIL,UID
    attrs 0 '{"member":["cn=Marta Lind,ou=South,ou=Scripts,dc=shapes,'"$base"'","cn=Night Shift,ou=Scripts,dc=shapes,'"$base"'"]}'$'\n' \
        --resolve Reserve --attrs member
    attrs 2 '' --resolve qrowe --attrs mail,
done
dir=(--ldif "$data")
status=0
env -u DISPLAY "$picker" "${dir[@]}" --resolve qrowe --attrs mail >/dev/null 2>"$work/err" || status=$?
[ $status = 2 ] && grep -q -- '--attrs adds to --format json' "$work/err" || fail "--attrs without json: status $status"
echo "attributes come as expected"
