#!/bin/sh
# The shipped hostsim.exe reading songs that are no file on disk, run on the Linux side by ctest
# (these need a real pipe and a real FIFO): a WAV file through standard input ("--audio -") and
# through a FIFO gives the plug-in the very messages that the file on disk gives; a WAV cut short
# in a pipe plays the frames it holds after one warning; an MP3 in a pipe goes to the system's
# decoder (through a temporary file, which is gone afterwards) and plays as long as from the disk;
# an empty pipe is one line and exit status 2; a seek in a pipe is one line, and the song plays on.
#   pipe_test.sh BIN_FOLDER WINE_RUN
set -eu
bin=$1
wine_run=$2
songs=$bin/songs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "pipe_test: $*" >&2
    failures=$((failures + 1))
}

# play NAME AUDIO [STDIN]: plays AUDIO to the fixture plug-in, which logs what it gets in
# $work/NAME.log; hostsim's output, errors and exit status go to $work/NAME.out, .err, .status.
play() {
    name=$1
    audio=$2
    status=0
    HOSTSIM_FIXTURE_LOG="Z:$work/$name.log" "$wine_run" "$bin/hostsim.exe" --fast --quiet \
        --audio "$audio" "$bin/hostsim_fixture_sound.dll" >"$work/$name.out" 2>"$work/$name.err" ||
        status=$?
    echo "$status" >"$work/$name.status"
    # Lines as the Linux tools read them: without the CR of Windows's line ends.
    tr -d '\r' <"$work/$name.err" >"$work/$name.lines" && mv "$work/$name.lines" "$work/$name.err"
}

expect_status() {  # expect_status NAME STATUS
    [ "$(cat "$work/$1.status")" = "$2" ] ||
        fail "$1: exit status $(cat "$work/$1.status"), not $2: $(cat "$work/$1.err")"
}

# The fixture's log without the window's repaints, which come when the system says.
messages() { grep -v '^handler vupd' "$work/$1.log" || true; }
renders() { grep -c '^handler vrnd' "$work/$1.log" || true; }

for song in levels.wav mono24.wav surround.wav; do
    play "disk-$song" "Z:$songs/$song"
    expect_status "disk-$song" 0
    [ "$(renders "disk-$song")" -gt 0 ] || fail "$song from the disk: no frames"

    cat "$songs/$song" | play "stdin-$song" -
    expect_status "stdin-$song" 0
    [ -s "$work/stdin-$song.err" ] && fail "$song from standard input: $(cat "$work/stdin-$song.err")"
    messages "disk-$song" >"$work/disk.messages"
    messages "stdin-$song" >"$work/stdin.messages"
    cmp -s "$work/disk.messages" "$work/stdin.messages" ||
        fail "$song from standard input: other messages than from the disk"

    mkfifo "$work/fifo"
    cat "$songs/$song" >"$work/fifo" &
    writer=$!
    play "fifo-$song" "Z:$work/fifo"
    wait "$writer" || true
    rm "$work/fifo"
    expect_status "fifo-$song" 0
    [ -s "$work/fifo-$song.err" ] && fail "$song through a FIFO: $(cat "$work/fifo-$song.err")"
    messages "fifo-$song" >"$work/fifo.messages"
    cmp -s "$work/disk.messages" "$work/fifo.messages" ||
        fail "$song through a FIFO: other messages than from the disk"
done

# levels.wav cut short after 100000 bytes: 16-bit stereo, 4 bytes a frame.
head -c 100000 "$songs/levels.wav" >"$work/cut.wav"
cat "$work/cut.wav" | play cut -
expect_status cut 0
there=$(sed -n 's/^hostsim: -: the file is cut short: its "data" chunk counts [0-9]* bytes, \([0-9]*\) are there$/\1/p' "$work/cut.err")
if [ "$(wc -l <"$work/cut.err")" != 1 ] || [ -z "$there" ]; then
    fail "a WAV cut short in a pipe: not the one warning but: $(cat "$work/cut.err")"
else
    frames=$(((there / 4 + 511) / 512))
    [ "$(renders cut)" = "$frames" ] || fail "a WAV cut short in a pipe: $(renders cut) frames, not $frames"
    # Its frames are those of the whole song, but for the last, which the cut fills with silence.
    grep '^handler vrnd' "$work/disk-levels.wav.log" | head -n $((frames - 1)) >"$work/whole.frames"
    grep '^handler vrnd' "$work/cut.log" | head -n $((frames - 1)) >"$work/cut.frames"
    cmp -s "$work/whole.frames" "$work/cut.frames" || fail "a WAV cut short in a pipe: other frames"
fi

temporary_files() { find "$WINEPREFIX/drive_c" -name 'hsm*.tmp' 2>/dev/null | wc -l; }
prefix=$(cd "$bin/.." && pwd)/wineprefix
export WINEPREFIX=${WINEPREFIX:-$prefix}
before=$(temporary_files)
play disk-mp3 "Z:$songs/levels.mp3"
cat "$songs/levels.mp3" | play stdin-mp3 -
expect_status stdin-mp3 0
[ "$(renders stdin-mp3)" = "$(renders disk-mp3)" ] && [ "$(renders disk-mp3)" -gt 0 ] ||
    fail "an MP3 from standard input: $(renders stdin-mp3) frames, from the disk $(renders disk-mp3)"
[ "$(temporary_files)" = "$before" ] || fail "an MP3 from standard input left its temporary file"

play empty - </dev/null
expect_status empty 2
[ "$(cat "$work/empty.err")" = "hostsim: -: the file is empty" ] ||
    fail "an empty pipe: $(cat "$work/empty.err")"

# A seek in a WAV file from a pipe, which cannot go back: one line, and it plays on from where it
# was, every frame of it.
status=0
cat "$songs/levels.wav" | HOSTSIM_FIXTURE_LOG="Z:$work/seek.log" "$wine_run" "$bin/hostsim.exe" \
    --fast --quiet --audio - --actions 0.5:seek=0.1 "$bin/hostsim_fixture_sound.dll" \
    >"$work/seek.out" 2>"$work/seek.err" || status=$?
[ "$status" = 0 ] || fail "a seek in a pipe: exit status $status"
[ "$(tr -d '\r' <"$work/seek.err")" = \
    "hostsim: - cannot seek: it is read once, in order, and cannot go to another place" ] ||
    fail "a seek in a pipe: $(cat "$work/seek.err")"
[ "$(renders seek)" = "$(renders disk-levels.wav)" ] ||
    fail "a seek in a pipe: $(renders seek) frames, not $(renders disk-levels.wav)"

[ "$failures" = 0 ] || exit 1
echo "pipe_test: all passed"
