#!/usr/bin/env bash
# The picker's find on the siblings whose names alone would lead to one another
# (tests/client/data/siblings.ldif), on the LDIF file and on the server: every format prints one
# line an object, and the name and the typed name of each JSON line lead, in a new process
# (client_name_probe), to the DN that line gives.
set -eu
picker=$1
probe=$2
data=$3
uri=$4
base=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
for backend in ldif ldap; do
    if [ $backend = ldif ]; then
        dir=(--ldif "$data"); export VESDIR_LDIF=$data; unset VESDIR_URI || true
    else
        dir=(--ldap "$uri"); export VESDIR_URI=$uri; unset VESDIR_LDIF || true
    fi
    export VESDIR_BASE=$base
    for text in helpdesk branch bob carol lead trail admin stop; do
        find=(--find "$text" --context Siblings.shapes)
        env -u DISPLAY "$picker" "${dir[@]}" --base "$base" "${find[@]}" --format json >"$work/json" ||
            fail "$backend: --find $text failed"
        lines=$(wc -l <"$work/json")
        [ "$lines" -gt 0 ] || fail "$backend: --find $text found nothing"
        for format in name typed dn uuid; do
            env -u DISPLAY "$picker" "${dir[@]}" --base "$base" "${find[@]}" --format $format >"$work/out"
            [ "$(wc -l <"$work/out")" = "$lines" ] ||
                fail "$backend: --find $text --format $format printed $(wc -l <"$work/out") lines for $lines objects"
        done
        python3 - "$work/json" "$probe" <<'PY' || fail "$backend: --find $text: a name leads elsewhere"
import json, subprocess, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
names = [r[k] for r in rows for k in ("name", "typed")]
got = subprocess.run([sys.argv[2], *names], capture_output=True, check=True).stdout
got = got.decode("utf-8").split("\n")[:-1]
want = [r["dn"] for r in rows for _ in (0, 1)]
dns = [r["dn"] for r in rows]
bad = [(n, w, g) for n, w, g in zip(names, want, got) if w != g]
for n, w, g in bad:
    print(f"{n!r} leads to {g!r}, not {w!r}", file=sys.stderr)
if len(set(dns)) != len(dns):
    print(f"one object printed twice: {dns}", file=sys.stderr)
sys.exit(1 if bad or len(set(dns)) != len(dns) or len(got) != len(want) else 0)
PY
    done
done
echo "every name found leads to its own entry in a new process"
