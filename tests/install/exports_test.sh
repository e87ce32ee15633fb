#!/usr/bin/env bash
# What each shared library of the build exports: its defined dynamic symbols (less the ones the
# linker adds to any object) against the list kept in exports/<file>.txt. A library without a
# list, or a list without its library, fails too.
set -u
libdir=$1
lists=$(dirname "$0")/exports
status=0
shopt -s nullglob
for lib in "$libdir"/*.so; do
    name=$(basename "$lib")
    list=$lists/${name%.so}.txt
    if [ ! -f "$list" ]; then
        echo "$name: no list of its exports in $list"
        status=1
        continue
    fi
    actual=$(nm -D --defined-only -P "$lib" | awk '{print $1}' |
        grep -vxE '_init|_fini|_edata|_end|__bss_start' | LC_ALL=C sort)
    if ! diff -u --label "$list" --label "$name" <(grep -v '^#' "$list" | LC_ALL=C sort) \
        <(echo "$actual"); then
        status=1
    fi
done
for list in "$lists"/*.txt; do
    name=$(basename "$list" .txt).so
    if [ ! -f "$libdir/$name" ]; then
        echo "$list: no $name in $libdir"
        status=1
    fi
done
[ $status = 0 ] && echo "every library exports its list and nothing else"
exit $status
