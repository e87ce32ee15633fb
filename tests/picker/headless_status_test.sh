#!/usr/bin/env bash
# The headless runs' exit status: a directory that cannot be read, a box, a failed find or an
# empty text is status 2 with a word on standard error, whatever the start showed; a start that
# worked is 0, on the LDIF file and on the test server.
set -eu
picker=$1
sample=$2
uri=$3
base=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
down=(--ldap ldap://127.0.0.1:1/ --base "$base")

# status | first line printed | what standard error says | arguments
while IFS='|' read -r want first said args; do
    eval "set -- $args"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --no-remember "$@" >"$work/out" 2>"$work/err" ||
        status=$?
    [ "$status" = "$want" ] || fail "$args: status $status, expected $want: $(cat "$work/err")"
    [ "$(head -n1 "$work/out")" = "$first" ] || fail "$args: printed $(head -n1 "$work/out")"
    [ -z "$said" ] || grep -qF -- "$said" "$work/err" || fail "$args: stderr is $(cat "$work/err"), expected $said"
done <<TABLE
0|[Root]  *||--ldif "$sample" --context '[Root]' --snapshot "$work/s.png"
0|[Root]  *||--ldap "$uri" --base "$base" --snapshot "$work/s.png"
2|[Root]  *|the top of the tree cannot be listed (-625)|${down[*]} --snapshot "$work/s.png"
2|[Root]|[MessageBox] Control Error!: NWDSReadObjectInfo error -625|${down[*]} --context Sales.Acme --snapshot "$work/s.png"
2|[Root]  *|the find failed (-625)|${down[*]} --find bob --snapshot "$work/s.png"
0|bob.Sales.Acme||--ldap "$uri" --base "$base" --find bob --context Sales.Acme --snapshot "$work/s.png"
2||the find failed (-625)|${down[*]} --find bob
2||--find: the text to find is empty|--ldif "$sample" --find ''
2||--find: the text to find is empty|--ldap "$uri" --base "$base" --find= --snapshot "$work/s.png"
TABLE
echo "headless statuses as expected"
