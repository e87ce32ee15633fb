#!/usr/bin/env bash
# The picker's headless snapshot of a container of 30,000 users (start, list it, write the PNG,
# print the tree as text) beside a plain libldap program that reads and prints the same container
# (plain_listing.c), whole processes, on a private slapd (scripts/slapd.sh).
#   picker_vs_plain.sh BIN DIR PORT start      starts the server of DIR on PORT, prints both commands
#   picker_vs_plain.sh BIN DIR PORT time [N]   times the two in turn N times (default 9), prints
#                                              the median wall seconds of each and their ratio
#   picker_vs_plain.sh BIN DIR PORT stop
# BIN is the build's bin folder (vesdir-pick and picker_plain_listing). For figures that hold on
# a shared machine, time the two printed commands with a whole-process timer that runs them in
# turn, pinned to one core.
set -euo pipefail
bin=$1 dir=$2 port=$3
here=$(cd "$(dirname "$0")/../.." && pwd)
base="dc=vesdir,dc=test"
uri="ldap://127.0.0.1:$port/"
picker="env -u DISPLAY XDG_STATE_HOME=$dir $bin/vesdir-pick --ldap $uri --base $base --context Big --snapshot $dir/snapshot.png"
plain="$bin/picker_plain_listing $uri ou=Big,$base"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

case ${4:-start} in
start)
    "$here/scripts/slapd.sh" start "$dir" "$port" >/dev/null
    echo "$picker"
    echo "$plain"
    ;;
time)
    runs=${5:-9}
    [ -f "$dir/slapd.pid" ] || "$here/scripts/slapd.sh" start "$dir" "$port" >/dev/null
    lines=$($picker | wc -l)
    [ "$lines" -eq 30002 ] || { echo "the picker printed $lines lines, not 30002" >&2; exit 1; }
    lines=$($plain | wc -l)
    [ "$lines" -eq 30000 ] || { echo "the plain program printed $lines lines, not 30000" >&2; exit 1; }
    : >"$dir/picker.times"
    : >"$dir/plain.times"
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N); $picker >/dev/null; t1=$(date +%s%N)
        $plain >/dev/null; t2=$(date +%s%N)
        echo $(((t1 - t0) / 1000)) >>"$dir/picker.times"
        echo $(((t2 - t1) / 1000)) >>"$dir/plain.times"
    done
    a=$(median <"$dir/picker.times") b=$(median <"$dir/plain.times")
    awk -v a="$a" -v b="$b" -v n="$runs" 'BEGIN {
        printf "picker %.3f s, plain %.3f s (median wall of %d), ratio %.2f\n", a / 1e6, b / 1e6, n, a / b }'
    ;;
stop)
    "$here/scripts/slapd.sh" stop "$dir"
    ;;
esac
