#!/usr/bin/env bash
# The picker's find on the siblings whose names alone would lead to one another
# (tests/client/data/siblings.ldif), on the LDIF file and on the server: every format prints one
# line an object, the same object on the same line, and the name and the typed name of each lead,
# in a new process (client_name_probe, one for all the names of a find), to the DN that line
# gives. Two finds reach every kind of hostile sibling: "b" the multi-valued Bobs, their lookalike
# user and group, the locality beside the unit and the tab; "l" the unit and group of one name,
# the child of the locality, the spaces at a value's ends and the newline.
set -eu
picker=$1
probe=$2
uri=$3
base=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
# The siblings alone under the entries their names pass through: every process reads the LDIF
# file whole, and the whole test directory takes long to read in a sanitizer build.
{
    printf 'version: 1\n\ndn: %s\nobjectClass: domain\ndc: vesdir\n\n' "$base"
    printf 'dn: dc=shapes,%s\nobjectClass: domain\ndc: shapes\n\n' "$base"
    grep -v '^version:' "$(dirname "$0")/data/siblings.ldif"
} >"$work/siblings.ldif"
for backend in ldif ldap; do
    if [ $backend = ldif ]; then
        dir=(--ldif "$work/siblings.ldif"); export VESDIR_LDIF=$work/siblings.ldif
        unset VESDIR_URI || true
    else
        dir=(--ldap "$uri"); export VESDIR_URI=$uri; unset VESDIR_LDIF || true
    fi
    export VESDIR_BASE=$base
    for text in b l; do
        for format in json name typed dn uuid; do
            env -u DISPLAY "$picker" "${dir[@]}" --base "$base" --find "$text" \
                --context Siblings.shapes --format $format >"$work/$format" ||
                fail "$backend: --find $text --format $format failed"
        done
        python3 - "$work" "$probe" <<'PY' || fail "$backend: --find $text: a name leads elsewhere"
import json, subprocess, sys
work, probe = sys.argv[1:]
def lines(format):
    text = open(f"{work}/{format}", encoding="utf-8", newline="").read()
    return text.split("\n")[:-1]
rows = [json.loads(line) for line in lines("json")]
bad = [] if rows else ["nothing found"]
for format in ("name", "typed", "dn", "uuid"):
    got = lines(format)
    if got != [r[format] for r in rows]:
        bad.append(f"--format {format} printed {got}, the JSON lines {[r[format] for r in rows]}")
names = [r[k] for r in rows for k in ("name", "typed")]
got = subprocess.run([probe, *names], capture_output=True, check=True).stdout
got = got.decode("utf-8").split("\n")[:-1]
want = [r["dn"] for r in rows for _ in (0, 1)]
if len(got) != len(want):
    bad.append(f"the probe printed {len(got)} lines for {len(want)} names")
bad += [f"{n!r} leads to {g!r}, not {w!r}" for n, w, g in zip(names, want, got) if w != g]
dns = [r["dn"] for r in rows]
if len(set(dns)) != len(dns):
    bad.append(f"one object printed twice: {dns}")
for b in bad:
    print(b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
    done
done
echo "every name found leads to its own entry in a new process"
