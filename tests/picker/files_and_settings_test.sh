#!/usr/bin/env bash
# Files that are no files, or endless ones, where the picker or its client reads one: each run
# ends at once (a FIFO is never waited on) with words saying what the file is, and with status 2
# where the browser cannot start; a bad state file only loses the remembered container. And
# settings that are no numbers, said as they were given.
set -u
picker=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo"
truncate -s 1G "$work/huge"
chmod 600 "$work/huge"
fail() {
    echo "FAIL: $*"
    cat "$work/err"
    exit 1
}
# Each row: expected status, what standard error says, the environment and the options.
while IFS='|' read -r want said vars args; do
    # shellcheck disable=SC2086 # words on purpose
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$work/state" $vars timeout 20 "$picker" \
        $args --snapshot "$work/shot.png" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = "$want" ] || fail "$vars $args: status $status, not $want"
    grep -qF -- "$said" "$work/err" "$work/out" || fail "$vars $args: no '$said'"
done <<ROWS
2|LDIF file $work/fifo is not a regular file||--ldif $work/fifo
2|LDIF file /dev/zero is not a regular file||--ldif /dev/zero
2|LDIF file $work is a folder, not a file||--ldif $work
2|configuration file $work/fifo is not a regular file|VESDIR_CONFIG=$work/fifo|
2|configuration file /dev/zero is not a regular file|VESDIR_CONFIG=/dev/zero|
2|configuration file $work/huge is larger than 16 kB|VESDIR_CONFIG=$work/huge|
2|password file $work/fifo is not a regular file||--ldap ldap://127.0.0.1:1/ --base o=x --bind cn=x --password-file $work/fifo
2|password file $work/huge is larger than 4 kB||--ldap ldap://127.0.0.1:1/ --base o=x --bind cn=x --password-file $work/huge
2|VESDIR_CODEPAGE is a code page number (65001, 1252 or 932), not 'abc'|VESDIR_CODEPAGE=abc|--ldif $sample
ROWS
# The state file as a FIFO, then as a sparse gigabyte: the sample opens where it is configured.
mkdir -p "$work/state/vesdir32"
for kind in fifo huge; do
    rm -f "$work/state/vesdir32/last-containers"
    if [ $kind = fifo ]; then mkfifo "$work/state/vesdir32/last-containers"; else
        truncate -s 1G "$work/state/vesdir32/last-containers"
    fi
    env -u DISPLAY XDG_STATE_HOME="$work/state" timeout 20 "$picker" --ldif "$sample" \
        --snapshot "$work/shot.png" >"$work/out" 2>"$work/err" || fail "state file $kind"
    grep -q '^\[Root\]' "$work/out" || fail "state file $kind: no tree"
done
echo "every hostile file ended at once"
