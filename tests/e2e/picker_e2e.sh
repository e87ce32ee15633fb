#!/usr/bin/env bash
# End-to-end tests of the picker: a real X server (Xvfb), the picker in a real SDL window, real
# input through xdotool, and what the picker prints and exits with. Screenshots of each state go
# to the artifacts folder.
#   picker_e2e.sh PICKER ARTIFACTS SCENARIO [picker options...]
set -u
picker=$1
artifacts=$2
scenario=$3
shift 3
mkdir -p "$artifacts"
work=$(mktemp -d)
xpid=""
ppid_=""
cleanup() {
    [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($scenario): $*" >&2
    echo "--- picker stderr:" >&2
    cat "$work/err" >&2 2>/dev/null
    echo "--- picker stdout:" >&2
    cat "$work/out" >&2 2>/dev/null
    exit 1
}

start_x() {
    Xvfb -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$work/display" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts the picker and waits until it has drawn its window; sets wid, tx, ty (the tree's client
# origin in window coordinates) and lh (line height).
start_picker() {
    SDL_MOUSE_FOCUS_CLICKTHROUGH=1 SDL_FRAMEBUFFER_ACCELERATION=0 \
        "$picker" "$@" >"$work/out" 2>"$work/err" &
    ppid_=$!
    for _ in $(seq 200); do
        grep -q 'ready' "$work/err" && break
        kill -0 "$ppid_" 2>/dev/null || fail "picker exited early"
        sleep 0.05
    done
    grep -q 'ready' "$work/err" || fail "picker never became ready"
    local geometry
    geometry=$(grep -o 'tree=[0-9]*,[0-9]* line=[0-9]*' "$work/err" | head -n1)
    tx=$(echo "$geometry" | sed 's/tree=\([0-9]*\),.*/\1/')
    ty=$(echo "$geometry" | sed 's/tree=[0-9]*,\([0-9]*\).*/\1/')
    lh=$(echo "$geometry" | sed 's/.*line=\([0-9]*\)/\1/')
    wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --pid "$ppid_" 2>/dev/null | tail -n1)
        [ -n "$wid" ] && break
        sleep 0.05
    done
    [ -n "$wid" ] || fail "no window for the picker"
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    sleep 0.3
}

shot() { /usr/bin/import -window "$wid" "$artifacts/$scenario-$1.png" 2>/dev/null || true; }

# x of the text of a node at level L (root column, indent 20, one 23-pixel picture slot, gap 4).
text_x() { echo $((tx + ($1 + 1) * 20 + 23 + 4 + 6)); }
button_x() { echo $((tx + $1 * 20 + 10)); }
line_y() { echo $((ty + $1 * lh + lh / 2)); }

click() { # x y [modifier]
    if [ -n "${3:-}" ]; then xdotool keydown "$3"; fi
    xdotool mousemove --window "$wid" "$1" "$2" click 1
    if [ -n "${3:-}" ]; then xdotool keyup "$3"; fi
    sleep 0.6 # keep separate clicks apart from double clicks
}
double_click() {
    xdotool mousemove --window "$wid" "$1" "$2" click --repeat 2 --delay 80 1
    sleep 0.6
}
key() {
    xdotool key --window "$wid" "$@"
    sleep 0.15
}
click_ok() { # OK sits at the right end of the bar below the tree
    local geometry
    geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    xdotool mousemove --window "$wid" $((${geometry% *} - 2 * 82 + 30)) $((${geometry#* } - 18)) click 1
}

finish() { # expected status, expected output file
    local status=0
    for _ in $(seq 100); do
        kill -0 "$ppid_" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$ppid_" 2>/dev/null && fail "picker still running"
    wait "$ppid_"
    status=$?
    ppid_=""
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
    diff -u "$2" "$work/out" >&2 || fail "printed names differ"
}

start_x
case "$scenario" in
pick_keyboard | ldap_pick_keyboard)
    # Start in Sales.Acme: [Root], Acme, Sales (focus), then Sales's objects in class order.
    start_picker "$@"
    shot start
    key b # type-ahead: the first object after the focus beginning with b (Björn)
    shot typed
    key b # the same letter again goes on to the next one

    key Return
    printf 'bob.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
keyboard_only)
    # No mouse: the tree has the focus on Sales at the start, Down goes to East, Tab to OK and
    # Enter presses it.
    start_picker "$@"
    key Down
    key Tab
    shot ok-focused
    key Return
    printf 'East.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
tab_order)
    # Tab goes tree -> OK -> Cancel -> find field -> tree, Shift+Tab back; the focused button
    # shows a frame that goes with the focus. The last steps pick East with Space on OK, which
    # only that order reaches.
    start_picker "$@"
    read -r w h < <(xdotool getwindowgeometry "$wid" |
        sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    buttons() { # the window's OK and Cancel as two pictures, NAME-ok.png and NAME-cancel.png
        /usr/bin/import -window "$wid" "$work/$1.png" 2>/dev/null || fail "no picture of the window"
        convert "$work/$1.png" -crop "76x24+$((w - 164))+$((h - 29))" +repage "$work/$1-ok.png"
        convert "$work/$1.png" -crop "76x24+$((w - 82))+$((h - 29))" +repage "$work/$1-cancel.png"
    }
    differ() { # pixels that differ between two pictures
        compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
    }
    buttons start
    key Tab
    buttons ok
    [ "$(differ start-ok ok-ok)" != 0 ] || fail "OK with the focus shows no frame"
    [ "$(differ start-cancel ok-cancel)" = 0 ] || fail "Cancel changed while OK had the focus"
    key Tab
    buttons cancel
    [ "$(differ start-ok cancel-ok)" = 0 ] || fail "OK kept a frame after the focus left"
    [ "$(differ start-cancel cancel-cancel)" != 0 ] || fail "Cancel with the focus shows no frame"
    key Tab
    buttons find
    [ "$(differ start-cancel find-cancel)" = 0 ] || fail "Cancel kept a frame after the focus left"
    cp "$work/find.png" "$artifacts/$scenario-find.png"
    key Tab # the tree
    key shift+Tab shift+Tab # the find field, Cancel
    key shift+Tab shift+Tab # OK, the tree
    key Down
    key Tab
    key space
    printf 'East.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
class_user)
    # --class User: the units stay to be opened, OK refuses one, and the users below it (no
    # group among them) are picked.
    start_picker "$@" --class User
    key Down # East
    key Tab
    key Return
    sleep 0.5
    shot refused
    kill -0 "$ppid_" 2>/dev/null || fail "OK picked the unit East"
    key shift+Tab
    key Return # opens East
    key Down   # Key Accounts, a unit
    key Down   # Olivia Rossi, the first user; the group East Sales is not listed
    shot user
    key Tab
    key Return
    printf 'Olivia Rossi.East.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
title)
    # The window's title names the tree, or says what --title says.
    : >"$work/want"
    for run in "--tree ACME|Select objects — ACME" "--title Pick a user|Pick a user"; do
        title=${run#*|}
        read -r option value <<<"${run%%|*}"
        start_picker "$@" "$option" "$value"
        [ "$(xdotool getwindowname "$wid")" = "$title" ] ||
            fail "title '$(xdotool getwindowname "$wid")', expected '$title'"
        key Escape
        finish 1 "$work/want"
    done
    ;;
open_and_pick)
    start_picker "$@"
    # East (line 3, level 3) opens with a double click; its button closes it again.
    double_click "$(text_x 3)" "$(line_y 3)"
    shot east-open
    click "$(button_x 3)" "$(line_y 3)"
    shot east-closed
    # Europe (line 4) opens with its button; its only child is the group Europe Sales.
    click "$(button_x 3)" "$(line_y 4)"
    shot europe-open
    click "$(text_x 4)" "$(line_y 5)"
    key Down Up
    shot europe-sales
    key Return
    printf 'Europe Sales.Europe.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
multiple)
    start_picker --multiple "$@"
    # Lines 8..12 are Alice, Björn, bob, Carol, Dave (users after the units and groups).
    click "$(text_x 3)" "$(line_y 8)"
    click "$(text_x 3)" "$(line_y 10)" shift
    click "$(text_x 3)" "$(line_y 12)" ctrl
    shot selected
    click_ok
    printf 'Alice.Sales.Acme\nBjörn.Sales.Acme\nbob.Sales.Acme\nDave.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
wheel)
    start_picker "$@"
    # Three notches down scroll nine lines: the top row then shows line 9 (Björn).
    xdotool mousemove --window "$wid" "$(text_x 3)" "$(line_y 5)"
    for _ in 1 2 3; do
        xdotool click 5
        sleep 0.1
    done
    sleep 0.3
    shot scrolled
    click "$(text_x 3)" "$(line_y 0)"
    key Return
    printf 'Björn.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
unicode_typeahead)
    # Names.World in every script; the focus on Names. Typed characters arrive as text input.
    start_picker "$@"
    shot start
    key Greek_epsilon # Ελένη
    shot greek
    key lstroke # Łukasz, by its lower case
    shot typed
    key Return
    printf '\xc5\x81ukasz.Names.World\n' >"$work/want"
    finish 0 "$work/want"
    ;;
escape)
    start_picker "$@"
    key Down Down
    shot moved
    key Escape
    : >"$work/want"
    finish 1 "$work/want"
    ;;
find_pick)
    # Ctrl+F, a part of a name, Enter: the results in the tree's place; Down, Enter opens the
    # tree at the second one with it selected; Enter picks it.
    start_picker "$@"
    key ctrl+f
    xdotool type --window "$wid" --delay 40 smith
    key Return
    shot results
    key Down Return
    shot opened
    key Return
    printf 'Zo\xc3\xab Smith.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
find_click)
    # / goes to the field; Escape there goes back to the tree (the picker stays); a click on a
    # result opens it, OK picks it.
    start_picker "$@"
    key slash
    xdotool type --window "$wid" --delay 40 mallory
    key Escape
    kill -0 "$ppid_" 2>/dev/null || fail "Escape in the find field ended the picker"
    key slash Return
    shot results
    click $((tx + 40)) $((ty + 8))
    shot opened
    click_ok
    printf 'Mallory.Sales.Acme\n' >"$work/want"
    finish 0 "$work/want"
    ;;
find_top)
    # A result right below the top: the tree opens the top and selects it; OK picks it.
    start_picker "$@"
    key slash
    xdotool type --window "$wid" --delay 40 umbrel
    key Return
    shot results
    click $((tx + 40)) $((ty + 8))
    shot opened
    click_ok
    printf 'Umbrella\n' >"$work/want"
    finish 0 "$work/want"
    ;;
find_past_limit)
    # A result in a container of more objects than the tree's lines, past them: the library's
    # box says so, the picker says which was not opened, and OK picks nothing else.
    {
        printf 'version: 1\n\ndn: o=Big\nobjectClass: organization\no: Big\n\n'
        for i in $(seq 1 33000); do
            printf 'dn: cn=u%s,o=Big\nobjectClass: inetOrgPerson\ncn: u%s\nsn: x\n\n' "$i" "$i"
        done
    } >"$work/big.ldif"
    start_picker --ldif "$work/big.ldif" --no-remember
    key slash
    xdotool type --window "$wid" --delay 40 u9999
    key Return
    shot results
    click $((tx + 40)) $((ty + 8))
    for _ in $(seq 100); do
        grep -q 'was not opened' "$work/err" && break
        # The library's box of the line limit, a window of its own: Return is its OK.
        box=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Control Error!".*/\1/p')
        if [ -n "$box" ]; then
            xdotool windowfocus --sync "$box" 2>/dev/null
            xdotool key Return
        fi
        sleep 0.2
    done
    grep -qF 'u9999.Big was not opened: its container holds more objects than' "$work/err" ||
        fail "no word on the result past the lines"
    shot refused
    click_ok
    sleep 0.5
    kill -0 "$ppid_" 2>/dev/null || fail "OK picked something"
    key Escape
    : >"$work/want"
    finish 1 "$work/want"
    ;;
wrong_password)
    # Opening the top binds: the library's box gives the code, then the picker's own box the
    # client's reason, one after the other; Escape then cancels.
    printf 'not-the-password\n' >"$work/wrong.pw"
    chmod 600 "$work/wrong.pw"
    start_picker "$@" --password-file "$work/wrong.pw" --no-remember
    key Return # opens the top, which has the focus
    seen=""
    for _ in $(seq 100); do
        tree=$(xwininfo -root -tree)
        library=$(echo "$tree" | sed -n 's/^ *\(0x[0-9a-f]*\) "Control Error!".*/\1/p' | head -n1)
        reason=$(echo "$tree" | sed -n 's/^ *\(0x[0-9a-f]*\) "Directory client".*/\1/p' | head -n1)
        if [ -n "$library" ]; then
            [ -z "$reason" ] || fail "the reason came before the library's box was answered"
            seen="library"
            xdotool windowfocus --sync "$library" 2>/dev/null
            xdotool key Return
        elif [ -n "$reason" ]; then
            [ "$seen" = library ] || fail "the reason came without the library's box"
            seen="reason"
            /usr/bin/import -window "$reason" "$artifacts/$scenario-reason.png" 2>/dev/null || true
            xdotool windowfocus --sync "$reason" 2>/dev/null
            xdotool key Return
            break
        fi
        sleep 0.2
    done
    [ "$seen" = reason ] || fail "no box with the client's reason after the library's ($seen)"
    grep -qF "failed: Invalid credentials" "$work/err" || fail "the client did not say why"
    sleep 0.5
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    key Escape
    : >"$work/want"
    finish 1 "$work/want"
    ;;
remember)
    # A pick in Gone.Home is where the next run starts, without --context and unless told not
    # to; once Gone is deleted, the configured context (the top) again.
    export XDG_STATE_HOME=$work/state
    cp "$(dirname "$0")/../picker/data/home.ldif" "$work/home.ldif"
    # Another directory's line stays; this one's earlier line gives way to the new one.
    state=$XDG_STATE_HOME/vesdir32/last-containers
    home="ldif $(realpath "$work/home.ldif")"
    mkdir -p "$(dirname "$state")"
    printf 'ldif /elsewhere.ldif\tAway\n%s\tKept.Home\n' "$home" >"$state"
    start_picker --ldif "$work/home.ldif" --context Gone.Home
    click "$(text_x 3)" "$(line_y 3)"
    shot ben
    key Return
    printf 'Ben.Gone.Home\n' >"$work/want"
    finish 0 "$work/want"
    printf '%s\tGone.Home\nldif /elsewhere.ldif\tAway\n' "$home" | diff -u - "$state" ||
        fail "the state file does not hold the pick's container"
    snap() { env -u DISPLAY "$picker" --ldif "$work/home.ldif" --snapshot "$work/s.png" "$@" 2>>"$work/err"; }
    [ "$(snap | grep -F '*')" = "    Gone  *" ] || fail "the second run did not start in Gone: $(snap)"
    [ "$(snap --no-remember | grep -F '*')" = "[Root]  *" ] || fail "--no-remember started elsewhere"
    sed -i '/^dn: ou=Gone/,$d' "$work/home.ldif"
    [ "$(snap | grep -F '*')" = "[Root]  *" ] || fail "a deleted container was not left: $(snap)"
    ;;
two_lines)
    # Lines 2 and 3 (level 2, below the start container): each picked alone, then both, print
    # the lines of the file $VES_E2E_WANT (line 2's object first), each its own object.
    want=${VES_E2E_WANT:?the file of what the two lines print}
    # OK, as Return would open a container
    start_picker "$@"
    click "$(text_x 2)" "$(line_y 2)"
    click_ok
    head -n 1 "$want" >"$work/want"
    finish 0 "$work/want"
    start_picker "$@"
    click "$(text_x 2)" "$(line_y 3)"
    click_ok
    tail -n 1 "$want" >"$work/want"
    finish 0 "$work/want"
    start_picker --multiple "$@"
    click "$(text_x 2)" "$(line_y 2)"
    click "$(text_x 2)" "$(line_y 3)" ctrl
    shot both
    click_ok
    finish 0 "$want"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
