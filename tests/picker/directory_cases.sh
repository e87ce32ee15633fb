# Sourced by the picker's tests that run each case on the LDIF file the test server is loaded
# from and on the server: $1 the picker, $2 that file, $3 the server's address, $4 its base; a
# work folder removed at the end, fail, and expect.
picker=$1
data=$2
uri=$3
base=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
# expect STATUS WANT-STDOUT picker-args...: run with the directory options in dir
expect() {
    local want_status=$1 want=$2 status=0
    shift 2
    env -u DISPLAY "$picker" "${dir[@]}" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = "$want_status" ] || fail "$* (${dir[*]}): status $status, expected $want_status: $(cat "$work/err")"
    diff -u <(printf '%s' "$want") "$work/out" || fail "$* (${dir[*]}): output differs"
}
