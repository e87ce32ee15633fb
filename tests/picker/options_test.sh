#!/usr/bin/env bash
# The picker's command line: both forms of a value, and values and options it must refuse.
set -eu
picker=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --ldif "$sample" "$@"; }

# --opt=value and --opt value mean the same.
run --find bob --context Sales.Acme --format typed >"$work/spaced"
run --find=bob --context=Sales.Acme --format=typed >"$work/joined"
[ -s "$work/spaced" ] || fail "the find printed nothing"
diff -u "$work/spaced" "$work/joined" || fail "--opt=value differs from --opt value"
run --context=Sales.Acme --scale=2 --snapshot="$work/s.png" >/dev/null ||
    fail "--scale=2 --snapshot=FILE refused"
[ -s "$work/s.png" ] || fail "--snapshot=FILE wrote nothing"

# args | what standard error must say; each is refused with status 2 and no output.
while IFS='|' read -r args want; do
    status=0
    # shellcheck disable=SC2086 # the table's arguments are words
    run $args --snapshot "$work/r.png" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 2 ] || fail "$args: status $status, expected 2"
    [ ! -s "$work/out" ] || fail "$args: printed $(cat "$work/out")"
    grep -qF -- "$want" "$work/err" || fail "$args: stderr is $(cat "$work/err"), expected $want"
done <<'TABLE'
--scale abc|--scale is a whole number
--scale=2x|--scale is a whole number
--scale 0|--scale is a whole number
--scale 99999999999|--scale is a whole number
--codepage 65001x|--codepage is a code page number
--codepage=437|code page 437
--format=bogus|--format is name, typed, dn, uuid or json
--referrals sometimes|--referrals is follow, report or ignore
--colour|unknown option --colour
--typed=yes|--typed takes no value
stray|unexpected argument stray
--ldap ldap://127.0.0.1:1/|--ldif and --ldap exclude each other
--tls-cert c.pem|--tls-cert and --tls-key go together
TABLE
status=0
run --context >/dev/null 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -qF -- '--context needs a value' "$work/err" ||
    fail "a missing value: status $status, $(cat "$work/err")"
echo "options read as expected"
