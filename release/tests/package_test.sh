#!/bin/sh
# The release as a user gets it, run on the Linux side by ctest. cpack packs the build tree's
# release into its ZIP, in a folder of the test's own, and the ZIP is unpacked into a fresh one:
# that holds one folder named as the ZIP with exactly the shipped files, and the programs run from
# there under Wine. hostsim plays its test signal to the tintvis.dll beside it and checks that DLL
# with --validate; blockpub publishes the block and viewershot starts the blockpeek.exe beside it,
# presses its button and gets the block's twelve lines; formconv converts the viewer's form
# description into the very stream that the build put into blockpeek.exe.
#   package_test.sh BUILD_FOLDER VERSION CPACK CMAKE WINE_RUN FORM_TEXT FORM_STREAM DOC...
set -eu
build=$1
version=$2
cpack=$3
cmake=$4
wine_run=$5
form_text=$6
form_stream=$7
shift 7
name=tintvis-blockpeek-$version-win32
work=$(mktemp -d)
publisher=
stop_publisher() {
    [ -n "$publisher" ] || return 0
    "$wine_run" "$folder/blockpub.exe" --stop >/dev/null 2>&1 || true
    wait "$publisher" 2>/dev/null || true
    publisher=
}
trap 'stop_publisher; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "package_test: $*" >&2
    failures=$((failures + 1))
}
# Wine sees the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# Lines as the Linux tools read them: without the CR of Windows's line ends.
lines() { tr -d '\r' <"$1"; }

# The package, made as a user makes it from a built tree.
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
    exit 1
fi
zip=$work/package/$name.zip
[ -f "$zip" ] || { fail "no $name.zip; cpack made: $(ls "$work/package")"; exit 1; }
[ "$(find "$work/package" -maxdepth 1 -type f | wc -l)" = 1 ] ||
    fail "cpack made more than the ZIP: $(find "$work/package" -maxdepth 1 -type f)"

# Unpacked into a fresh folder: one folder, with the programs and the DLL side by side and the
# user's pages, and nothing else.
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip")
folder=$work/unpacked/$name
{
    for file in tintvis.dll blockpeek.exe hostsim.exe blockpub.exe viewershot.exe formconv.exe "$@"; do
        echo "$name/$file"
    done
} | sort >"$work/expected.list"
(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort) >"$work/unpacked.list"
cmp -s "$work/expected.list" "$work/unpacked.list" ||
    fail "the ZIP's files are not the release's:
$(diff "$work/expected.list" "$work/unpacked.list" | sed -n 's/^[<>]/  &/p')"
[ -d "$folder" ] || { fail "no folder $name in the ZIP"; exit 1; }

# The build tree's prefix serves for these programs too: they are no part of any build tree.
WINEPREFIX=$(cd "$build" && pwd)/wineprefix
export WINEPREFIX

# hostsim beside tintvis.dll: plays the test signal to that DLL, from wherever it is started.
status=0
(cd "$work" && "$wine_run" "$folder/hostsim.exe" --fast --quiet) >"$work/play.out" 2>"$work/play.err" ||
    status=$?
[ "$status" = 0 ] || fail "hostsim --fast: exit status $status: $(lines "$work/play.err")"
lines "$work/play.out" | grep -qxF "plug-in: $(windows_path "$folder/tintvis.dll")" ||
    fail "hostsim did not play the tintvis.dll beside it: $(lines "$work/play.out" | grep '^plug-in')"
lines "$work/play.out" | grep -qF 'display name      "Tinctorama" (10 characters)' ||
    fail "hostsim got no registration of \"Tinctorama\""
lines "$work/play.out" | grep -q '^played \([0-9]*\) of \1 frames' ||
    fail "hostsim did not play every frame: $(lines "$work/play.out" | tail -n 1)"

# hostsim --validate, as an author of a plug-in runs it in the folder of the DLL.
status=0
(cd "$folder" && "$wine_run" ./hostsim.exe --validate --strictness 1 tintvis.dll) \
    >"$work/validate.out" 2>"$work/validate.err" || status=$?
[ "$status" = 0 ] || fail "hostsim --validate tintvis.dll: exit status $status:
$(lines "$work/validate.out" | grep -v PASS | head -n 20)"
lines "$work/validate.out" | head -n 1 |
    grep -qxF "hostsim --validate: tintvis.dll ($(windows_path "$folder/tintvis.dll"))" ||
    fail "hostsim --validate checked another file: $(lines "$work/validate.out" | head -n 1)"

# blockpub publishes the block; viewershot starts the blockpeek.exe beside it and presses its
# button once: the press appends the block's four texts and eight numbers, blockpub's defaults
# ("text[N]", N) but for those given here.
"$wine_run" "$folder/blockpub.exe" --text 0="from the release" --text 3="its fourth text" \
    --value 5=-7 --seconds 120 >"$work/blockpub.out" 2>&1 &
publisher=$!
for _ in $(seq 200); do
    grep -q publishing "$work/blockpub.out" && break
    kill -0 "$publisher" 2>/dev/null || break
    sleep 0.05
done
if grep -q publishing "$work/blockpub.out"; then
    status=0
    "$wine_run" "$folder/viewershot.exe" "$(windows_path "$work/viewer.png")" \
        >"$work/shot.out" 2>"$work/shot.err" || status=$?
    [ "$status" = 0 ] || fail "viewershot: exit status $status: $(lines "$work/shot.out") $(lines "$work/shot.err")"
    # The viewer's order: texts 0, 2, 1, 3, then numbers 2, 3, 0, 1, 4 to 7.
    printf 'press 1: %s\n' "from the release" text[2] text[1] "its fourth text" 2 3 0 1 4 -7 6 7 \
        >"$work/shot.expected"
    lines "$work/shot.out" | grep '^press ' >"$work/shot.lines" || true
    cmp -s "$work/shot.expected" "$work/shot.lines" ||
        fail "blockpeek's press did not show the block:
$(diff "$work/shot.expected" "$work/shot.lines" | sed -n 's/^[<>]/  &/p')"
    [ "$(head -c 4 "$work/viewer.png" 2>/dev/null | od -An -c | tr -d ' ')" = "211PNG" ] ||
        fail "viewershot saved no picture of the viewer"
else
    fail "blockpub did not publish: $(lines "$work/blockpub.out")"
fi
stop_publisher

# formconv makes the viewer's form stream as the build's own formconv did.
status=0
"$wine_run" "$folder/formconv.exe" "$(windows_path "$form_text")" "$(windows_path "$work/Unit1.form")" \
    >"$work/formconv.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "formconv: exit status $status: $(lines "$work/formconv.out")"
cmp -s "$form_stream" "$work/Unit1.form" ||
    fail "formconv made another stream from $(basename "$form_text") than the build's"

[ "$failures" = 0 ] || exit 1
echo "package_test: all passed"
