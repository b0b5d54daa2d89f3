#!/bin/sh
# Writes the songs that hostsim's tests play through the system's decoders into the folder given
# (ctest runs it as the fixture hostsim_songs, on the Linux side, before the Wine tests): each
# song as a WAV file and in the compressed formats made from that same WAV, with Debian's ffmpeg.
#   levels      2 s of 16-bit stereo at 44100 Hz: a 440 Hz tone, left at half of full scale and
#               right at a quarter, for 1 s, then 1 s of silence; as WAV, FLAC, MP3, AAC (M4A) and
#               WMA
#   mono24      1 s of 24-bit mono at 48000 Hz, a 440 Hz tone at 0.7; as WAV and FLAC
#   surround    the levels pattern in 5.1, 16 bits: the six channels at 0.5, 0.4, 0.3, 0.2, 0.1
#               and 0.05; as WAV and FLAC
#   no_audio    1 s of moving pictures and no sound, in MP4
# Each file is written beside its final name and moved there, so that a failed run leaves none half made.
set -eu
out=$1
mkdir -p "$out"
command -v ffmpeg >/dev/null || { echo "make_songs: no ffmpeg (scripts/install-deps installs it)" >&2; exit 1; }

make() {  # make NAME [ffmpeg arguments...]: runs ffmpeg to write $out/NAME
    name=$1
    shift
    part="$out/part.$name"
    ffmpeg -hide_banner -loglevel error -nostdin -y "$@" -f "$(format "$name")" "$part"
    mv "$part" "$out/$name"
}
format() {
    case $1 in
        *.wav) echo wav ;;
        *.flac) echo flac ;;
        *.mp3) echo mp3 ;;
        *.m4a) echo ipod ;;
        *.wma) echo asf ;;
        *.mp4) echo mp4 ;;
    esac
}

# A 440 Hz tone at the levels given (one a channel, as fractions of full scale) for 1 s, then 1 s
# of silence: TONE_THEN_SILENCE "LEVEL|LEVEL|...".
tone_then_silence() {
    expression=$(echo "$1" | sed 's/[0-9.][0-9.]*/&*sin(2*PI*440*t)*lt(t\\,1)/g')
    echo "aevalsrc=$expression:s=44100:d=2"
}
make levels.wav -f lavfi -i "$(tone_then_silence "0.5|0.25")" -c:a pcm_s16le
make levels.flac -i "$out/levels.wav" -c:a flac
make levels.mp3 -i "$out/levels.wav" -c:a libmp3lame -b:a 128k
make levels.m4a -i "$out/levels.wav" -c:a aac -b:a 128k
make levels.wma -i "$out/levels.wav" -c:a wmav2 -b:a 128k

make mono24.wav -f lavfi -i "aevalsrc=0.7*sin(2*PI*440*t):s=48000:d=1" -c:a pcm_s24le
make mono24.flac -i "$out/mono24.wav" -c:a flac

make surround.wav -f lavfi -i "$(tone_then_silence "0.5|0.4|0.3|0.2|0.1|0.05")" -channel_layout 5.1 -c:a pcm_s16le
make surround.flac -i "$out/surround.wav" -c:a flac

make no_audio.mp4 -f lavfi -i "testsrc=size=64x64:duration=1:rate=10" -c:v mpeg4
