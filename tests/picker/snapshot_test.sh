#!/usr/bin/env bash
# The picker's headless run: the start path opened, the picture written, the lines printed.
set -eu
picker=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$picker" --ldif "$sample" --context Sales.Acme \
    --snapshot "$work/shot.png" >"$work/out"
head -c 8 "$work/shot.png" | od -An -tx1 | grep -q '89 50 4e 47' || { echo "no PNG written"; exit 1; }
head -n 6 "$work/out" >"$work/head"
printf '[Root]\n  Acme\n    Sales  *\n      East\n      Europe\n      West\n' | diff -u - "$work/head"
# Typed names: the same path with attribute types.
env -u DISPLAY "$picker" --ldif "$sample" --context Sales.Acme --typed --snapshot "$work/t.png" |
    head -n 3 | diff -u <(printf '[Root]\n  O=Acme\n    OU=Sales  *\n') -
# Only users to pick: the start path, the units of Sales to open, its users and no group.
env -u DISPLAY "$picker" --ldif "$sample" --context Sales.Acme --class User --snapshot "$work/u.png" |
    sed -n 4,7p | diff -u <(printf '      East\n      Europe\n      West\n      Alice\n') -
# A failed start: a directory that cannot be read.
set +e
env -u DISPLAY "$picker" --ldif /nonexistent.ldif --snapshot "$work/x.png" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || { echo "failed start gave status $status"; cat "$work/err"; exit 1; }
grep -q 'could not be opened' "$work/err"
# The box of a host's window still has the library's texts.
grep -q "^\[MessageBox\] Control Error!: Create Context Failed with 'ERR_CONTEXT_CREATION'" \
    "$work/err" || { cat "$work/err"; exit 1; }
# An error box during the start: the picture is still written, the status says it failed.
set +e
env -u DISPLAY "$picker" --ldif "$sample" --context Nowhere.Acme --snapshot "$work/n.png" \
    >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || { echo "a start with an error box gave status $status"; cat "$work/err"; exit 1; }
grep -q '^\[MessageBox\] .*-601' "$work/err" || { cat "$work/err"; exit 1; }
grep -qx 'vesdir-pick: no object Nowhere.Acme in the directory' "$work/err" || { cat "$work/err"; exit 1; }
# More objects than lines: one box, and how many were left out.
{
    printf 'version: 1\n\ndn: o=Big\nobjectClass: organization\no: Big\n\n'
    for i in $(seq 1 33000); do
        printf 'dn: cn=u%s,o=Big\nobjectClass: inetOrgPerson\ncn: u%s\nsn: x\n\n' "$i" "$i"
    done
} >"$work/big.ldif"
env -u DISPLAY "$picker" --ldif "$work/big.ldif" --context Big --snapshot "$work/b.png" \
    >"$work/out" 2>"$work/err" || true
[ "$(grep -c '^\[MessageBox\]' "$work/err")" = 1 ] || { cat "$work/err"; exit 1; }
grep -q '^vesdir-pick: 235 objects of this container were not shown: .*--class$' "$work/err" ||
    { cat "$work/err"; exit 1; }
echo "snapshot runs as expected"
