#!/usr/bin/env bash
# The picker with a screen reader's view of it: Xvfb, a private session bus with the
# accessibility bus it launches, and picker_a11y.py reading and driving the window; then the
# same picker without any bus, picking by keyboard alone.
#   picker_a11y.sh PICKER SAMPLE
set -u
picker=$1
sample=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xpid=""
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$work/err" >&2 2>/dev/null
    exit 1
}

Xvfb -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_MOUSE_FOCUS_CLICKTHROUGH=1 SDL_FRAMEBUFFER_ACCELERATION=0
options=(--ldif "$sample" --context Sales.Acme --no-remember)

# pyatspi is the system Python's.
dbus-run-session -- /usr/bin/python3 "$here/picker_a11y.py" "$picker" "$work/out" "$work/err" \
    "${options[@]}" || fail "with the accessibility bus"

# No bus at all: nothing is asked of one, nothing is said of its absence, and the keys work.
# (A sanitizer's list of the suppressions it used is not the picker's.)
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0" "$picker" "${options[@]}" \
    >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 200); do
    grep -q ready "$work/err" && break
    sleep 0.05
done
# The window can be named a moment after the picker says it is ready.
wid=
for _ in $(seq 100); do
    wid=$(xdotool search --pid "$pid" 2>/dev/null | tail -n1)
    [ -n "$wid" ] && break
    sleep 0.05
done
[ -n "$wid" ] || fail "no window without a bus"
xdotool windowfocus --sync "$wid" 2>/dev/null
sleep 0.3
# Type-ahead: b to Björn, b again to bob, and Return picks him.
for k in b b Return; do
    xdotool key --window "$wid" $k
    sleep 0.15
done
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit $rc without a bus"
[ "$(cat "$work/out")" = "bob.Sales.Acme" ] || fail "picked '$(cat "$work/out")' without a bus"
[ "$(grep -v '^vesdir-pick: ready' "$work/err")" = "" ] || fail "said something without a bus"
echo "ok"
