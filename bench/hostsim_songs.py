"""hostsim's figures of songs in real time, heard through a sound server of our own
(scripts/sound-server):

- the silence added between two songs of a playlist, per pair of formats: a WAV song of a tone
  loud from its first sample to its last, then a song of another tone, loud from its first sample,
  as WAV and as MP3, FLAC and M4A made from that WAV file by ffmpeg; the longest run of the
  recording within a quarter of a second of the first song's end in which both channels stay
  under 1 % of full scale (sound_bed.silence_between_songs), each song having none of its own;
- the frames sent and skipped for a song that a pipe sends at the speed of the music: a WAV song
  written into hostsim's standard input in pieces of 10 ms as they are due, with the sizes a
  streaming writer leaves (sound_bed.RealTimeFeeder), against the same song from a file.

    python3 bench/hostsim_songs.py BUILD_DIR     (scripts/bench hostsim-songs runs it)
"""

import array
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "hostsim", "player", "tests"))
import sound_bed  # noqa: E402

RATE = sound_bed.RATE
FRAME_MS = 512 * 1000.0 / RATE
RUNS = 3
FIRST_SECONDS = 1.5
PAIRS = [
    # name, the second song's file, ffmpeg's codec for it, goal in milliseconds (none: for scale)
    ("WAV -> WAV", "second.wav", None, 1.0),
    ("WAV -> MP3", "second.mp3", ["-c:a", "libmp3lame", "-b:a", "192k"], FRAME_MS),
    ("WAV -> FLAC", "second.flac", ["-c:a", "flac"], FRAME_MS),
    ("WAV -> M4A", "second.m4a", ["-c:a", "aac", "-b:a", "192k"], FRAME_MS),
    # A song of another rate goes on a stream of its own: hostsim does not resample.
    ("WAV -> WAV at 48000 Hz", "second48k.wav", None, None),
]


def played(out):
    """The last line of hostsim: 'played N of M frames ...'."""
    lines = [line for line in out.splitlines() if line.startswith("played ")]
    return lines[-1] if lines else "(no last line)"


def make_songs(folder):
    first = os.path.join(folder, "first.wav")
    first_samples = sound_bed.tone(FIRST_SECONDS, 441)
    sound_bed.write_wav(first, first_samples)
    second = os.path.join(folder, "second.wav")
    sound_bed.write_wav(second, sound_bed.tone(1.5, 661.5))
    sound_bed.write_wav(os.path.join(folder, "second48k.wav"),
                        sound_bed.tone(1.5, 661.5, rate=48000), rate=48000)
    for _, name, codec, _ in PAIRS:
        if codec:
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                            second] + codec + [os.path.join(folder, name)], check=True)
    return first, len(first_samples) // 2


def silence_after_first(bin_dir, first, first_frames, second):
    """Milliseconds of silence between `first` and `second` played one after the other."""
    with sound_bed.SoundServer() as server:
        recorder = sound_bed.Recorder(server)
        recorder.wait_for_data()
        status, out, err, _ = sound_bed.run_hostsim(
            bin_dir, ["--quiet", "--audio", sound_bed.windows_path(first), "--audio",
                      sound_bed.windows_path(second)], server.environment())
        recorder.stop()
    if status != 0:
        raise SystemExit("hostsim failed: " + err)
    frames = sound_bed.silence_between_songs(recorder.samples(), first_frames)
    if frames is None:
        raise SystemExit("nothing was heard of " + second)
    return frames * 1000.0 / RATE


def gaps(bin_dir, folder):
    first, first_frames = make_songs(folder)
    print("hostsim, silence added between two songs (%d runs each; each song loud from its first "
          "sample to its last)" % RUNS)
    for name, file, _, goal in PAIRS:
        found = [silence_after_first(bin_dir, first, first_frames, os.path.join(folder, file))
                 for _ in range(RUNS)]
        aim = ("none, for scale (a new stream)" if goal is None else
               "under %.1f ms%s" % (goal, "" if goal == 1.0 else " (a frame)"))
        print("  %-22s median %6.2f ms, worst %6.2f ms   goal: %s"
              % (name, statistics.median(found), max(found), aim))


def pipe_against_file(bin_dir, folder):
    seconds = 10
    samples = sound_bed.tone(seconds, 441)
    song = os.path.join(folder, "pipe.wav")
    sound_bed.write_wav(song, samples)
    with sound_bed.SoundServer() as server:
        status, out, err, _ = sound_bed.run_hostsim(
            bin_dir, ["--quiet", "--audio", sound_bed.windows_path(song)], server.environment())
        if status != 0:
            raise SystemExit("hostsim failed: " + err)
        from_file = played(out)
        began = time.monotonic()
        hostsim = sound_bed.start_hostsim(bin_dir, ["--quiet", "--audio", "-"],
                                          server.environment(), stdin=subprocess.PIPE)
        feeder = sound_bed.RealTimeFeeder(hostsim.stdin, sound_bed.streamed_wav_header(),
                                          array.array("h", samples).tobytes(), 4 * RATE)
        feeder.join()
        status, out, err, _ = sound_bed.finish_hostsim(hostsim, began)
        if status != 0:
            raise SystemExit("hostsim failed reading the pipe: " + err)
        from_pipe = played(out)
    print("hostsim, a %d-second WAV song sent by a pipe at the speed of the music" % seconds)
    print("  from the pipe: %s" % from_pipe)
    print("  from a file:   %s   goal: the pipe as the file" % from_file)


def main():
    bin_dir = os.path.join(sys.argv[1], "bin")
    with tempfile.TemporaryDirectory(prefix="hostsim-songs-bench-") as folder:
        gaps(bin_dir, folder)
        pipe_against_file(bin_dir, folder)


if __name__ == "__main__":
    main()
