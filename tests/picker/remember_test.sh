#!/usr/bin/env bash
# Where the picker starts from the remembered containers ($XDG_STATE_HOME/vesdir32/
# last-containers, a line "directory<TAB>container" each): the one of the directory it is given,
# however the file is named, never another directory's, and only while it is a container; a
# context given, or --no-remember, wins. Headless snapshots; what a pick stores is the
# end-to-end test's (picker_e2e.sh remember).
set -eu
picker=$1
uri=$2
base=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
state=$XDG_STATE_HOME/vesdir32/last-containers
mkdir -p "$(dirname "$state")" "$work/sub"
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$here/data/home.ldif" "$work/a.ldif"
cp "$work/a.ldif" "$work/b.ldif"
ln -s "$work/a.ldif" "$work/sub/link.ldif"
a="ldif $(realpath "$work/a.ldif")"
b="ldif $(realpath "$work/b.ldif")"
ldap="ldap $uri $base"
tab=$'\t'
# The selected line of a headless start: the container it started in.
start() { env -u DISPLAY -u WAYLAND_DISPLAY -u VESDIR_LDIF -u VESDIR_URI -u VESDIR_BASE \
    "$picker" --snapshot "$work/shot.png" "$@" 2>>"$work/err" | grep -F '*' | sed 's/ *\*$//;s/^ *//'; }
# STATE-LINES WANT picker-args...
expect() {
    local lines=$1 want=$2 got
    shift 2
    printf '%s' "$lines" >"$state"
    got=$(cd "$work/sub" && start "$@")
    [ "$got" = "$want" ] || fail "$* with [$lines]: started in '$got', expected '$want'"
}
expect "$a${tab}Kept.Home"$'\n' Kept --ldif "$work/a.ldif"
# The same file by another name: relative, through a link, from the environment.
expect "$a${tab}Kept.Home"$'\n' Kept --ldif ../a.ldif
expect "$a${tab}Kept.Home"$'\n' Kept --ldif link.ldif
printf '%s\tKept.Home\n' "$a" >"$state"
got=$(cd "$work/sub" && VESDIR_LDIF=../a.ldif env -u DISPLAY "$picker" --snapshot "$work/s.png" |
    grep -F '*' | sed 's/ *\*$//;s/^ *//')
[ "$got" = Kept ] || fail "VESDIR_LDIF: started in '$got'"
# Each directory its own line, whatever the order; nobody else's.
both="$b${tab}Gone.Home"$'\n'"$a${tab}Kept.Home"$'\n'
expect "$both" Kept --ldif "$work/a.ldif"
expect "$both" Gone --ldif "$work/b.ldif"
expect "$b${tab}Gone.Home"$'\n' '[Root]' --ldif "$work/a.ldif"
expect "$a.bak${tab}Gone.Home"$'\n' '[Root]' --ldif "$work/a.ldif"
expect "x$a${tab}Gone.Home"$'\n' '[Root]' --ldif "$work/a.ldif"
expect "$a${tab}Kept.Home"$'\n' '[Root]' --ldap "$uri" --base "$base"
# A server is its address and base together.
expect "$ldap${tab}Sales.Acme"$'\n' Sales --ldap "$uri" --base "$base"
expect "$ldap${tab}Sales.Acme"$'\n' '[Root]' --ldap "$uri" --base "o=Acme,$base"
expect "ldap $uri o=Acme,$base${tab}Sales"$'\n' Sales --ldap "$uri" --base "o=Acme,$base"
# What is not a container now is not where a start goes.
expect "$a${tab}Ben.Gone.Home"$'\n' '[Root]' --ldif "$work/a.ldif"
expect "$a${tab}Nowhere.Home"$'\n' '[Root]' --ldif "$work/a.ldif"
expect "$a${tab}Bad..Name"$'\n' '[Root]' --ldif "$work/a.ldif"
expect "$a"$'\n' '[Root]' --ldif "$work/a.ldif"
# A context given and --no-remember win over what is remembered.
expect "$a${tab}Kept.Home"$'\n' Gone --ldif "$work/a.ldif" --context Gone.Home
expect "$a${tab}Kept.Home"$'\n' '[Root]' --ldif "$work/a.ldif" --no-remember
# No state file, or one that cannot be read: the configured start.
rm -f "$state"
[ "$(start --ldif "$work/a.ldif")" = '[Root]' ] || fail "without a state file"
mkdir "$state"
[ "$(start --ldif "$work/a.ldif")" = '[Root]' ] || fail "with a folder for a state file"
echo "the remembered container is recalled for its own directory alone"
