#!/usr/bin/env bash
# The Debian package on a machine that has none of the build's libraries: a minimal Debian bookworm
# root made with debootstrap, the package installed there with `apt-get install ./vesdir32_*.deb`
# (which must bring every dependency), and the installed picker run by an ordinary user on the
# installed sample: headless with the fonts apt brought and with no fonts at all, then in a window
# on an Xvfb of this machine (when it has Xvfb and xdotool), OK clicked.
# A developer's check, not part of the test command: it downloads some 70 MB.
#
#   sudo tests/install/clean_machine.sh [--keep] [--no-recommends] [--cache DIR] [--out DIR] [DEB]
#
# Without DEB it builds the package as tests/install/package_test.sh does. --keep leaves the root
# in place; --no-recommends installs as `apt-get --no-install-recommends` would; --cache keeps
# debootstrap's downloads for the next run; --out (default out/clean-machine) receives the
# snapshots and the picker's output.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "clean machine: $*" >&2; exit 1; }
step() { printf '\n== %s (%ds)\n' "$*" "$SECONDS"; }

keep=no recommends=yes cache="" out=$src/out/clean-machine deb="" given="$*"
while [ $# -gt 0 ]; do
    case $1 in
    --keep) keep=yes ;;
    --no-recommends) recommends=no ;;
    --cache) cache=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
    --out) out=$2; shift ;;
    -h | --help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) fail "unknown option $1" ;;
    *) deb=$(realpath "$1") ;;
    esac
    shift
done
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it): sudo $0 $given"
[ -z "$deb" ] || [ -f "$deb" ] || fail "no such package: $deb"

# The host's own Debian mirror for bookworm (and its security archive), from one-line .list files
# or deb822 .sources files; deb.debian.org when it names none.
sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && awk '$1 == "deb" { sub(/\[[^]]*\] */, ""); print $2, $3 }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && awk '
            function flush() { if (types ~ /(^| )deb( |$)/) { n = split(suites, s, " ")
                                   for (i = 1; i <= n; i++) print uri, s[i] }
                               types = uri = suites = "" }
            /^[ \t]*$/ { flush(); next }
            /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
            /^URIs:/ { uri = $2 }
            /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
            END { flush() }' "$f"
    done
}
mirror=$(sources | awk '$2 == "bookworm" { print $1; exit }')
security=$(sources | awk '$2 == "bookworm-security" { print $1; exit }')
mirror=${mirror:-http://deb.debian.org/debian}
mirror=${mirror%/}
echo "mirror: $mirror${security:+, security: $security}"

fetch() {
    if command -v curl >/dev/null; then curl -fsS --max-time 20 -o /dev/null "$1"
    else wget -q --timeout=20 -O /dev/null "$1"; fi
}
fetch "$mirror/dists/bookworm/Release" 2>/dev/null ||
    fail "cannot fetch $mirror/dists/bookworm/Release: no network, or the mirror is unreachable"

if ! command -v debootstrap >/dev/null; then
    step "installing debootstrap"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null ||
        fail "could not install debootstrap"
fi

work=$(mktemp -d /var/tmp/vesdir-clean.XXXXXX)
root=$work/root
xpid="" ppid_=""
cleanup() {
    local rc=$?
    [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    # Never delete through a mount: unmount first, and keep the root if anything stays mounted.
    for m in "$root/usr/share/fonts" "$root/tmp/.X11-unix" "$root/proc"; do
        mountpoint -q "$m" 2>/dev/null && { umount "$m" || umount -l "$m"; }
    done
    if [ $keep = yes ]; then
        echo "root kept: $root (chroot $root; rm -rf $work when done)"
    elif grep -q " $root/" /proc/self/mounts; then
        echo "clean machine: something is still mounted under $root; not deleting $work" >&2
    else
        rm -rf "$work"
    fi
    exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$deb" ]; then
    step "building the package"
    . "$src/tests/install/build_deb.sh"
    build_deb "$src" "$work"
fi
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Installed-Size Depends Recommends Suggests

step "debootstrap --variant=minbase bookworm"
args=(--variant=minbase)
[ -n "$cache" ] && args+=(--cache-dir="$cache")
debootstrap "${args[@]}" bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed (log: $work/debootstrap.log)"; }
# What a freshly installed machine has: the release, its updates and its security archive.
{
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -n "$security" ] && echo "deb ${security%/} bookworm-security main"
} >"$root/etc/apt/sources.list"
# No service of any package may start inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive "$@"; }

present=$(in_root sh -c 'ls /usr/lib/*-linux-gnu' | grep -oE '^lib(ldap|SDL2|freetype|fontconfig|png16)' |
    sort -u | tr '\n' ' ' || true)
echo "of libldap, libSDL2, libfreetype, libfontconfig and libpng16 the base system has: ${present:-none}"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
chmod 644 "$root/tmp/$(basename "$deb")"
apt_args=(-y)
[ $recommends = no ] && apt_args+=(--no-install-recommends)
in_root apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update failed"; }
in_root sh -c "cd /tmp && apt-get install ${apt_args[*]} ./$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install failed"; }
sed -n '/^The following NEW packages/,/^Need to get/p' "$work/apt.log"
in_root dpkg-query -W -f='${Status}\n' vesdir32 | grep -q 'install ok installed' ||
    fail "vesdir32 is not installed"
echo "installed: $(in_root dpkg-query -W -f='${Package} ${Version}, Installed-Size ${Installed-Size} KiB' vesdir32)"
echo "fonts in the root: $(in_root sh -c 'find /usr/share/fonts -name "*.[ot]tf" 2>/dev/null' | wc -l) files" \
    "($(in_root dpkg-query -W -f='${db:Status-Status} ${Package}\n' 'fonts-*' 2>/dev/null |
        awk '$1 == "installed" { printf "%s%s", sep, $2; sep = " " }'))"

mechs=$(cd "$root" && ls usr/lib/*/sasl2/ 2>/dev/null | sed -n 's/^lib\(.*\)\.so$/\1/p' | tr '\n' ' ')
echo "SASL modules: ${mechs:-none}"
if [ $recommends = yes ]; then
    [[ " $mechs" == *" gssapiv2 "* ]] || fail "apt did not bring the GSSAPI module it recommends"
fi

# An ordinary user, as a user would run it: no variables of the build, a home of their own.
in_root useradd -m picker
as_user() { chroot --userspec=picker:picker "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
    HOME=/home/picker "$@"; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

step "vesdir-pick --version"
version=$(as_user vesdir-pick --version) || fail "vesdir-pick --version failed"
echo "$version"
[ "$version" = "vesdir-pick $(dpkg-deb -f "$deb" Version)" ] || fail "unexpected version: $version"
man=/usr/share/man/man1/vesdir-pick.1.gz
if in_root sh -c 'command -v man' >/dev/null; then
    in_root man -w vesdir-pick
else
    [ -s "$root$man" ] || fail "no manual page $man"
    echo "$man ($(stat -c %s "$root$man") bytes; man-db is not in the base system)"
fi

# The picker on its default directory, the installed sample; checks the tree and the PNG.
snapshot() { # NAME
    local rc=0
    as_user vesdir-pick --snapshot "/tmp/$1.png" >"$out/$1.txt" 2>"$out/$1.err" || rc=$?
    cat "$out/$1.txt"
    [ -s "$out/$1.err" ] && { echo "standard error:"; cat "$out/$1.err"; }
    [ $rc -eq 0 ] || fail "the picker exited with $rc"
    [ "$(head -n 3 "$out/$1.txt")" = "$(printf '[Root]\n  Acme\n    Sales  *')" ] ||
        fail "the tree does not start at Sales.Acme"
    cp "$root/tmp/$1.png" "$out/$1.png" 2>/dev/null || fail "no snapshot written"
    [ "$(head -c 8 "$out/$1.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$1.png is not a PNG"
    local size
    size=$(stat -c %s "$out/$1.png")
    [ "$size" -gt 2000 ] || fail "$1.png is only $size bytes"
    if command -v identify >/dev/null; then
        local colours
        colours=$(identify -format '%k' "$out/$1.png")
        echo "$out/$1.png: $(identify -format '%wx%h' "$out/$1.png"), $size bytes, $colours colours"
        [ "$colours" -gt 4 ] || fail "$1.png has only $colours colours"
    else
        echo "$out/$1.png: $size bytes"
    fi
}
step "vesdir-pick --snapshot (the fonts apt installed)"
snapshot picker
# A machine may have no fonts at all: the built-in font must stand in.
step "vesdir-pick --snapshot (no fonts at all)"
mkdir -p "$work/nofonts"
mkdir -p "$root/usr/share/fonts"
mount --bind "$work/nofonts" "$root/usr/share/fonts"
in_root rm -rf /var/cache/fontconfig /home/picker/.cache/fontconfig
snapshot picker-nofonts
umount "$root/usr/share/fonts"
if cmp -s "$out/picker.png" "$out/picker-nofonts.png"; then
    echo "the two snapshots are the same: the installed fonts were not used"
else
    echo "the snapshots differ: the first drew its text with an installed face, the second with the built-in font"
fi

# The picker in a window: SDL's X11 display on an X server of the host (Xvfb), OK clicked.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    step "vesdir-pick in a window on Xvfb"
    Xvfb -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$work/display" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=:$(head -n1 "$work/display")
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    # chroot and env exec, so the picker keeps the pid xdotool looks its window up by.
    chroot --userspec=picker:picker "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/picker \
        DISPLAY="$display" vesdir-pick >"$out/window.txt" 2>"$out/window.err" &
    ppid_=$!
    for _ in $(seq 200); do
        grep -q 'ready' "$out/window.err" && break
        kill -0 "$ppid_" 2>/dev/null || { cat "$out/window.err"; fail "the picker exited early"; }
        sleep 0.05
    done
    grep -q 'ready' "$out/window.err" || { cat "$out/window.err"; fail "the picker never became ready"; }
    wid=""
    for _ in $(seq 100); do
        wid=$(DISPLAY=$display xdotool search --pid "$ppid_" 2>/dev/null | tail -n1 || true)
        [ -n "$wid" ] && break
        sleep 0.05
    done
    [ -n "$wid" ] || fail "no window for the picker"
    sleep 0.3
    if command -v import >/dev/null; then DISPLAY=$display import -window "$wid" "$out/window.png"; fi
    # OK sits at the right end of the bar below the tree; Sales, where the picker starts, is picked.
    geometry=$(DISPLAY=$display xdotool getwindowgeometry "$wid" |
        sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    DISPLAY=$display xdotool mousemove --window "$wid" $((${geometry% *} - 2 * 82 + 30)) \
        $((${geometry#* } - 18)) click 1
    for _ in $(seq 100); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.05; done
    rc=0
    wait "$ppid_" || rc=$?
    ppid_=""
    cat "$out/window.txt"
    [ $rc -eq 0 ] || { cat "$out/window.err"; fail "the windowed picker exited with $rc"; }
    [ "$(cat "$out/window.txt")" = Sales.Acme ] || fail "OK did not print Sales.Acme"
    umount "$root/tmp/.X11-unix"
    kill "$xpid"
    xpid=""
else
    echo "no Xvfb and xdotool here: the windowed run is left out"
fi
step "done"
