#!/usr/bin/env bash
# Builds the Debian package as a packager would (Release, prefix /usr, warnings as errors, no tests),
# unpacks it into a throwaway root with dpkg -x and runs what it holds from there: the picker on
# the packaged sample directory, and a host built against the packaged CMake package and
# pkg-config file. Everything must be found inside the root, with nothing pointing into it.
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

. "$(dirname "$0")/build_deb.sh"
build_deb "$src" "$work"

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
# What is loaded at run time: the default face, the faces for other scripts and emoji, and
# GSSAPI's SASL module (its own message names it).
recommends=$(dpkg-deb -f "$deb" Recommends)
for want in fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji libsasl2-modules-gssapi-mit; do
    [[ ", $recommends," == *", $want "* || ", $recommends," == *", $want,"* ]] ||
        fail "Recommends lacks $want: $recommends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
for want in usr/bin/vesdir-pick 'usr/lib/*/libvesdir32.so' 'usr/lib/*/libplatform.so' \
    'usr/lib/*/libvesclient.so' 'usr/lib/*/libnetwin32.so' 'usr/lib/*/liblocwin32.so' \
    'usr/lib/*/libclxwin32.so' usr/include/vesdir32/vesdir32.h usr/include/vesdir32/platform/win32.h \
    usr/include/vesdir32/platform/vesplat.h 'usr/lib/*/cmake/vesdir32/vesdir32Config.cmake' \
    'usr/lib/*/pkgconfig/vesdir32.pc' usr/share/vesdir32/acme.ldif usr/share/vesdir32/vesdir.conf \
    usr/share/man/man1/vesdir-pick.1.gz; do
    found=no
    while read -r f; do
        # shellcheck disable=SC2053 # a pattern on purpose
        [[ $f == $want ]] && found=yes && break
    done <"$work/contents"
    [ $found = yes ] || fail "the package lacks $want"
done

root=$work/root
dpkg -x "$deb" "$root"
# Every library a packaged program or library names comes with it or from a package in Depends:
# on a machine with none of the build's libraries apt installs those and nothing else.
libdir=$(echo "$root"/usr/lib/*-linux-gnu)
find "$root" -type f \( -name '*.so*' -o -path "$root/usr/bin/*" \) >"$work/elves"
while read -r elf; do
    LD_LIBRARY_PATH=$libdir ldd "$elf" >"$work/ldd" 2>/dev/null || continue
    for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
        grep -q "^[[:space:]]*$soname => /" "$work/ldd" || fail "$elf needs $soname, found nowhere"
        sed -n "s/^[[:space:]]*$soname => \(\/[^ ]*\) .*/\1/p" "$work/ldd"
    done
done <"$work/elves" | grep -v "^$root/" | sort -u >"$work/needed"
[ -s "$work/needed" ] || fail "ldd found no libraries the package needs"
while read -r lib; do
    owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(realpath "$lib")" 2>/dev/null ||
        dpkg -S "/usr$lib" 2>/dev/null) || fail "no package holds $lib"
    owner=${owner%%:*}
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
        fail "$lib is in $owner, which Depends lacks: $depends"
done <"$work/needed"
pick=$root/usr/bin/vesdir-pick
# Nothing of the build or the caller's setup may help the unpacked copy find its pieces.
clean=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_STATE_HOME="$work/state")

[ "$("${clean[@]}" "$pick" --version)" = "vesdir-pick $version" ] ||
    fail "--version does not print vesdir-pick $version"

# The manual page names every option --help lists.
zcat "$root/usr/share/man/man1/vesdir-pick.1.gz" | sed 's/\\-/-/g' >"$work/man"
for opt in $("${clean[@]}" "$pick" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$opt" "$work/man" || fail "the manual page lacks $opt"
done
[ -z "$(zcat "$root/usr/share/man/man1/vesdir-pick.1.gz" | groff -man -ww -z 2>&1)" ] ||
    fail "the manual page has groff warnings"

# The picker on the packaged sample (its default directory), its libraries and modules from the root.
"${clean[@]}" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$pick" --no-remember \
    --snapshot "$work/shot.png" >"$work/tree" 2>"$work/err" || { cat "$work/err"; fail "picker failed"; }
[ "$(head -c 4 "$work/shot.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "no PNG written"
[ "$(head -n 3 "$work/tree")" = "$(printf '[Root]\n  Acme\n    Sales  *')" ] ||
    { cat "$work/tree"; fail "the tree does not start at Sales.Acme"; }
sed -n 's/^dn: [a-zA-Z]*=\([^,+]*\),ou=Sales,o=Acme$/\1/p' "$root/usr/share/vesdir32/acme.ldif" \
    >"$work/sales"
[ -s "$work/sales" ] || fail "no objects under Sales in the packaged sample"
while read -r name; do
    grep -qxF "      $name" "$work/tree" || { cat "$work/tree"; fail "$name is not listed"; }
done <"$work/sales"
loaded=$(cat "$work"/ld.* | sed -n 's/.*calling init: \(.*lib\(platform\|vesdir32\|vesclient\|netwin32\)\.so\)$/\1/p')
[ "$(echo "$loaded" | grep -c .)" -eq 4 ] || fail "not the four libraries loaded: $loaded"
outside=$(echo "$loaded" | grep -v "^$root/" || true)
[ -z "$outside" ] || fail "loaded from outside the root: $outside"

# A host built against the packaged CMake package and pkg-config file.
"${clean[@]}" cmake -S "$src/tests/install/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$root/usr" \
    >"$work/log" 2>&1 || { cat "$work/log"; fail "the CMake package was not usable"; }
cmake --build "$work/host" >"$work/log" 2>&1 || { cat "$work/log"; fail "host build failed"; }
"${clean[@]}" "$work/host/host" >/dev/null || fail "the host on the CMake package failed"
pc=$(echo "$root"/usr/lib/*/pkgconfig)
# shellcheck disable=SC2046 # the flags are words
cc -o "$work/host-pc" "$src/tests/install/host/host.c" $(PKG_CONFIG_PATH="$pc" pkg-config --cflags --libs vesdir32)
"${clean[@]}" "$work/host-pc" >/dev/null || fail "the host on pkg-config failed"
echo "$(basename "$deb") built, unpacked and run"
