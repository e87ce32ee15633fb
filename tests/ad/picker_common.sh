# Sourced by the picker's tests on the test domain, with the picker and the domain's folder as
# $1 and $2: the domain's settings, a work folder removed at the end, and check.
picker=$1
dir=$2
# shellcheck disable=SC1091
. "$dir/env"
export VESDIR_CACERT=$VES_AD_CACERT
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() { # check WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || { printf '%s:\nwanted:\n%s\ngot:\n%s\n' "$1" "$2" "$3"; cat "$work/err"; exit 1; }
}
