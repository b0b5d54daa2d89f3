#!/bin/sh
# The commands' --help, run on the Linux side by ctest: each prints its usage on stdout and ends
# with status 0 at once, before it installs, builds or starts anything. The programs they would
# start first are stand-ins on PATH that note each call; none may be called, and the build tree
# named by BUILD_DIR must not appear.
#   help_test.sh SOURCE_FOLDER
set -eu
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "help_test: $*" >&2
    failures=$((failures + 1))
}

mkdir "$work/stand-ins"
for program in apt-get sudo dpkg cmake ctest ninja clang-format Xvfb wine wineboot wineserver \
    pulseaudio ffmpeg python3; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$program" "$work/called" \
        >"$work/stand-ins/$program"
    chmod +x "$work/stand-ins/$program"
done

# script | words its usage holds, separated by commas
while IFS='|' read -r script words; do
    build=$work/build-${script##*/}
    status=0
    env -u DISPLAY PATH="$work/stand-ins:$PATH" BUILD_DIR="$build" "$root/$script" --help \
        >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" = 0 ] || fail "$script --help: exit status $status, not 0"
    [ ! -s "$work/err" ] || fail "$script --help: wrote to stderr: $(cat "$work/err")"
    head -n 1 "$work/out" | grep -q "^usage: $script" ||
        fail "$script --help: the first line is \"$(head -n 1 "$work/out")\", not its usage"
    old_ifs=$IFS
    IFS=,
    for word in $words; do
        grep -qF -- "$word" "$work/out" || fail "$script --help: the usage does not say \"$word\""
    done
    IFS=$old_ifs
    [ ! -s "$work/called" ] || fail "$script --help: started $(cat "$work/called")"
    [ ! -e "$build" ] || fail "$script --help: made the build tree $build"
    rm -f "$work/called"
done <<CASES
scripts/test|PRESET,BUILD_DIR,FUZZ_SECONDS,ctest,clang-mingw-i686,-R
scripts/demo|--docs,docs/,BUILD/demo/,hostsim-frames.png,hostsim-playback.png,blockpeek-viewer.png
scripts/bench|validate,hostsim-memory,hostsim-sound,hostsim-songs,800 MB,BUILD/bench-songs,minutes
CASES
[ "$failures" -eq 0 ] || exit 1
echo "help_test: each command's --help printed its usage at once and started nothing"
