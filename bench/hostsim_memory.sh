#!/usr/bin/env bash
# hostsim's peak memory playing songs of 10 s, 10 min and 1 h, as WAV and as MP3, with --fast:
# the songs are made here with ffmpeg (kept in BUILD/bench-songs for the next run), and each run
# of the shipped hostsim.exe with tintvis.dll is measured by GNU time as the largest resident set
# of the processes it waited for, which is the Wine process that runs hostsim (the wineserver is
# already running and not counted). Beside it, how long hostsim takes from its start until the first
# frame in real time, whatever the song's length: a run closed by --actions at 0.5 s of the song,
# less those 0.5 s (Wine's start of the program included).
#   bench/hostsim_memory.sh BUILD     (scripts/bench hostsim-memory runs it on a display)
set -euo pipefail
build=$1
songs=$build/bench-songs
mkdir -p "$songs"

make_song() {  # make_song NAME SECONDS: a 440 Hz tone left and 660 Hz right, 16-bit at 44100 Hz
    local name=$1 seconds=$2
    [ -s "$songs/$name" ] && return
    local codec=(-c:a pcm_s16le -f wav)
    [ "${name##*.}" = mp3 ] && codec=(-c:a libmp3lame -b:a 128k -f mp3)
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi \
        -i "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=44100:d=$seconds" \
        "${codec[@]}" "$songs/part.$name"
    mv "$songs/part.$name" "$songs/$name"
}

echo "hostsim's peak memory playing a song with --fast (tintvis.dll; largest resident set of the"
echo "Wine process, in MiB), and the time the run took; the start in real time (a run closed at"
echo "0.5 s, less 0.5 s); goals: the same memory and the same start whatever the length"
printf '  %-14s %10s %12s %12s %12s\n' song "file MiB" "peak MiB" "run s" "start s"
for kind in wav mp3; do
    for length in 10s:10 10min:600 1h:3600; do
        name=${length%%:*}.$kind
        make_song "$name" "${length##*:}"
        output=$(/usr/bin/time -f '%M' -o "$songs/peak.txt" cmake/wine-run "$build/bin/hostsim.exe" \
            --fast --quiet --audio "Z:$songs/$name" 2>"$songs/errors.txt") || {
            echo "hostsim failed on $name: $(cat "$songs/errors.txt")" >&2
            exit 1
        }
        played=$(echo "$output" | sed -n 's/^played .* in \([0-9.]*\) s.*/\1/p')
        began=$(date +%s.%N)
        cmake/wine-run "$build/bin/hostsim.exe" --quiet --actions 0.5:close --audio "Z:$songs/$name" \
            >/dev/null 2>&1 || true
        start=$(awk -v a="$began" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a - 0.5 }')
        file_mib=$(awk -v b="$(stat -c %s "$songs/$name")" 'BEGIN { printf "%.1f", b / 1048576 }')
        peak_mib=$(awk -v k="$(tail -n 1 "$songs/peak.txt")" 'BEGIN { printf "%.1f", k / 1024 }')
        printf '  %-14s %10s %12s %12s %12s\n' "$name" "$file_mib" "$peak_mib" "${played:-?}" "$start"
    done
done
