#!/bin/sh
# wine-run on a machine without Wine, run on the Linux side by ctest with a PATH that holds every
# program of the real one but Wine's: each way of calling it ends at once with exit status 127 and
# one line on stderr that names what is missing and how to install it, and leaves nothing behind
# (no prefix folder, no lock file beside it).
#   wine_run_test.sh WINE_RUN
set -eu
wine_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "wine_run_test: $*" >&2
    failures=$((failures + 1))
}

# path_without NAME...: a folder of links to the programs on PATH, those named NAME left out.
path_without() {
    folder=$work/path-$(echo "$*" | tr ' ' -)
    mkdir -p "$folder"
    old_ifs=$IFS
    IFS=:
    for dir in $PATH; do
        IFS=$old_ifs
        for program in "$dir"/*; do
            name=${program##*/}
            for left_out in "$@"; do [ "$name" = "$left_out" ] && continue 2; done
            [ -x "$program" ] && [ ! -e "$folder/$name" ] && ln -s "$program" "$folder/$name"
        done
    done
    IFS=$old_ifs
    echo "$folder"
}

# A build tree as wine-run finds one: its prefix goes beside CMakeCache.txt.
mkdir -p "$work/build/bin"
: >"$work/build/CMakeCache.txt"
: >"$work/build/bin/program.exe"
without_wine=$(path_without wine wineboot wineserver)
without_server=$(path_without wineserver)

# name | PATH | WINEPREFIX ("-": unset) | arguments | the prefix that must not appear | missing
while IFS='|' read -r name path prefix arguments left missing; do
    status=0
    # The arguments are split into words on purpose.
    if [ "$prefix" = - ]; then
        env -u WINEPREFIX PATH="$path" "$wine_run" $arguments >"$work/out" 2>"$work/err" || status=$?
    else
        env WINEPREFIX="$prefix" PATH="$path" "$wine_run" $arguments >"$work/out" 2>"$work/err" ||
            status=$?
    fi
    expected="wine-run: Wine is not installed ($missing not on PATH): scripts/install-deps"
    expected="$expected installs it (Debian's wine and wine32:i386)"
    [ "$status" = 127 ] || fail "$name: exit status $status, not 127"
    [ "$(cat "$work/err")" = "$expected" ] ||
        fail "$name: stderr is \"$(cat "$work/err")\", not \"$expected\""
    [ ! -s "$work/out" ] || fail "$name: wrote to stdout: $(cat "$work/out")"
    [ ! -e "$left" ] || fail "$name: left the prefix $left behind"
    [ ! -e "$left.lock" ] || fail "$name: left the lock file $left.lock behind"
    rm -rf "$left" "$left.lock"
done <<CASES
prepare with a prefix|$without_wine|$work/prefix|--prepare|$work/prefix|wine wineboot wineserver
a program of a build tree|$without_wine|-|$work/build/bin/program.exe --help|$work/build/wineprefix|wine wineboot wineserver
Wine without its server|$without_server|$work/prefix|--prepare|$work/prefix|wineserver
CASES
[ "$failures" -eq 0 ] || exit 1
echo "wine_run_test: each run without Wine said so in one line and left nothing behind"
