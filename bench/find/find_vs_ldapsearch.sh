#!/usr/bin/env bash
# The picker's --find for one user among 30,000 beside ldapsearch with the same filter, whole
# processes, on a private slapd (scripts/slapd.sh).
#   find_vs_ldapsearch.sh PICKER DIR PORT start   starts the server of DIR on PORT, prints both commands
#   find_vs_ldapsearch.sh PICKER DIR PORT stop
# Time the two printed commands with a whole-process timer that runs them in turn.
set -euo pipefail
picker=$1 dir=$2 port=$3
here=$(cd "$(dirname "$0")/../.." && pwd)
base="dc=vesdir,dc=test"
case ${4:-start} in
start)
    "$here/scripts/slapd.sh" start "$dir" "$port" >/dev/null
    uri="ldap://127.0.0.1:$port/"
    # The picker's filter for --find user12345, as it sends it (no class filter).
    v='=*user12345*)'
    filter="(|(name$v(cn$v(ou$v(o$v(uid$v(displayName$v(sAMAccountName$v)"
    echo "env -u DISPLAY XDG_STATE_HOME=/tmp $picker --ldap $uri --base $base --find user12345"
    echo "ldapsearch -x -LLL -H $uri -b $base -E pr=1000/noprompt $filter cn ou o uid displayName sAMAccountName"
    ;;
stop)
    "$here/scripts/slapd.sh" stop "$dir"
    ;;
esac
