#!/usr/bin/env bash
# The picker's code page: UTF-8 by default, so that names in every script are shown and printed
# as the directory holds them; 932 and 1252 print UTF-8 too, '?' for what they cannot show.
set -eu
picker=$1
names=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u VESDIR_CODEPAGE "$@" --ldif "$names" \
        --snapshot "$work/shot.png"
}
# The listing's order in UTF-8: the Unicode collation algorithm's, so Łukasz is an L and each
# script's letters follow the Latin ones.
run "$picker" --context Names.World >"$work/out"
diff -u - "$work/out" <<'END'
[Root]
  World
    Names  *
      Adam
      Łukasz
      Mark
      Zoë
      zulu
      Ελένη
      Дмитрий
      営業部
END
# 932: the Japanese OU of RFC 2849's example 4, and '?' for the names 932 has no letters for.
run "$picker" --codepage 932 --context Airius >"$work/out"
diff -u <(printf '[Root]\n  Airius  *\n    営業部\n') "$work/out"
run env VESDIR_CODEPAGE=932 "$picker" --context Names.World >"$work/out"
grep -qx '      Zo?' "$work/out" || { cat "$work/out"; exit 1; }
# 1252 as a host would have it: the Latin names only.
run "$picker" --codepage 1252 --context Names.World >"$work/out"
grep -qx '      ?ukasz' "$work/out" || { cat "$work/out"; exit 1; }
set +e
run "$picker" --codepage 437 >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] && grep -q 'code page 437' "$work/err" || { echo "status $status"; cat "$work/err"; exit 1; }
echo "code pages print as expected"
