"""hostsim.exe heard: each test starts a sound server of its own with a null sink (what several
programs play into one sink is recorded as their sum, so tests running at once must not share
one), records the sink's monitor with parec, and plays a song through the shipped hostsim.exe
under Wine.

    python3 sound_test.py BIN_DIR [unittest arguments]
"""

import array
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_bed  # noqa: E402

BIN = None
RATE = sound_bed.RATE
NO_OUTPUT_LINE = "hostsim: no audio output: playing silently, paced by the clock"


def recorded_frames(samples):
    return [(samples[2 * i], samples[2 * i + 1]) for i in range(len(samples) // 2)]


def compare_in_order(expected, recorded, tolerance):
    """Walks the expected frames through the recording from its first frame that is not silent,
    allowing runs of silent frames inserted where the sink ran dry. Answers (frames matched,
    frames of silence inserted, the first frame that differs or None)."""
    start = next((j for j, frame in enumerate(recorded) if frame != (0, 0)), None)
    if start is None:
        return 0, 0, 0
    i, j, inserted = 0, start, 0
    while i < len(expected) and j < len(recorded):
        want, got = expected[i], recorded[j]
        if abs(want[0] - got[0]) <= tolerance and abs(want[1] - got[1]) <= tolerance:
            i += 1
        elif got == (0, 0):
            inserted += 1
        else:
            return i, inserted, i
        j += 1
    return i, inserted, None if i == len(expected) else i


class SoundCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hostsim-sound-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def play(self, server, song, *options, record=True):
        """Plays `song` aloud through hostsim into `server`; answers the run and the recorder."""
        recorder = sound_bed.Recorder(server) if record else None
        if recorder:
            recorder.wait_for_data()
        try:
            run = sound_bed.run_hostsim(
                BIN, ["--audio", sound_bed.windows_path(song), "--quiet"] + list(options),
                server.environment())
        finally:
            if recorder:
                recorder.stop()
        return run, recorder


class RecordingIsTheSong(SoundCase):
    """What hostsim plays is the song, at its own resolution: the recording equals it sample for
    sample once aligned, allowing silence inserted by an underrun. The sink records 16-bit stereo,
    so a mono song is heard on both sides, an 8-bit one shifted up to 16 bits, and a 24-bit or a
    float one within one step of 16 bits (the server's conversion rounds). Through WASAPI, and
    through waveOut when told to."""

    def test_formats(self):
        generator = random.Random(15)
        seconds = 3
        n = seconds * RATE

        def level():  # never silent, so that inserted silence cannot be mistaken for the song
            return generator.choice([-1, 1]) * generator.randint(2000, 30000)

        cases = [
            # name, channels, bits, float, samples, what the sink should record of each frame,
            # how far it may be from that, hostsim's options
            ("16-bit stereo", 2, 16, False, lambda: [level() for _ in range(2 * n)],
             lambda s, i: (s[2 * i], s[2 * i + 1]), 0, []),
            ("16-bit stereo through waveOut", 2, 16, False, lambda: [level() for _ in range(2 * n)],
             lambda s, i: (s[2 * i], s[2 * i + 1]), 0, ["--audio-output", "waveout"]),
            ("8-bit stereo", 2, 8, False, lambda: [128 + level() // 256 for _ in range(2 * n)],
             lambda s, i: ((s[2 * i] - 128) << 8, (s[2 * i + 1] - 128) << 8), 0, []),
            ("8-bit mono", 1, 8, False, lambda: [128 + level() // 256 for _ in range(n)],
             lambda s, i: ((s[i] - 128) << 8, (s[i] - 128) << 8), 0, []),
            ("24-bit stereo", 2, 24, False, lambda: [level() * 256 + generator.randint(0, 255)
                                                     for _ in range(2 * n)],
             lambda s, i: (s[2 * i] >> 8, s[2 * i + 1] >> 8), 1, []),
            ("32-bit float stereo", 2, 32, True, lambda: [level() / 32768.0 for _ in range(2 * n)],
             lambda s, i: (round(s[2 * i] * 32768), round(s[2 * i + 1] * 32768)), 1, []),
        ]
        for name, channels, bits, is_float, make, expect, tolerance, options in cases:
            with self.subTest(name):
                samples = make()
                song = self.path(name.replace(" ", "_") + ".wav")
                sound_bed.write_wav(song, samples, channels=channels, bits=bits,
                                    float_samples=is_float)
                with sound_bed.SoundServer() as server:
                    (status, out, err, _), recorder = self.play(server, song, *options)
                self.assertEqual(status, 0, err)
                self.assertNotIn("no audio output", err)
                expected = [expect(samples, i) for i in range(n)]
                matched, inserted, differs = compare_in_order(
                    expected, recorded_frames(recorder.samples()), tolerance)
                self.assertIsNone(differs, "%s: frame %s of %d differs (%d matched)" %
                                  (name, differs, n, matched))
                self.assertLessEqual(inserted, RATE // 10, "%s: %d frames of silence inserted" %
                                     (name, inserted))


class PicturesKeepStepWithTheSound(SoundCase):
    """Each click is heard within a frame at 60 a second (16.7 ms) of the frame that carries it
    being sent to the plug-in, the median over 30 s, and none beyond 50 ms; also when the song is
    paused for two and a half seconds in the middle and resumed (sound and pictures stand still
    together, and go on together)."""

    def test_clicks_over_thirty_seconds(self):
        song = self.path("clicks.wav")
        clicks = sound_bed.click_song(song, 30)
        cases = [
            # name, extra options, the least time the playback takes
            ("straight through", [], 30.0),
            ("paused and resumed", ["--actions", "12:pause,14.5:resume"], 32.5),
        ]
        for name, options, least in cases:
            with self.subTest(name):
                timing = self.path(name.replace(" ", "_") + ".txt")
                with sound_bed.SoundServer() as server:
                    (status, out, err, took), recorder = self.play(
                        server, song, "--timing", sound_bed.windows_path(timing), *options)
                self.assertEqual(status, 0, err)
                self.assertNotIn("no audio output", err)
                self.assertGreaterEqual(took, least)
                offsets = sound_bed.click_offsets(clicks, recorder, timing)
                worst = max(offsets, key=abs)
                self.assertLessEqual(abs(statistics.median(offsets)), 16.7, (name, offsets))
                self.assertLessEqual(abs(worst), 50.0, (name, offsets))


class WithoutSound(SoundCase):
    """Muted, or with no sound server at all, hostsim still plays in real time; with no server it
    says so in one line and its exit status does not change."""

    def test_no_server_and_mute(self):
        song = self.path("tone.wav")
        seconds = 2
        sound_bed.write_wav(song, [8000 if (i // 50) % 2 else -8000 for i in range(2 * seconds * RATE)])
        cases = [
            # name, extra options, with a server, the lines hostsim writes on standard error
            ("no server", [], False, [NO_OUTPUT_LINE]),
            ("muted", ["--mute"], True, []),
        ]
        for name, options, with_server, lines in cases:
            with self.subTest(name):
                if with_server:
                    with sound_bed.SoundServer() as server:
                        (status, out, err, took), recorder = self.play(server, song, *options)
                    heard = [s for s in recorder.samples() if s != 0]
                    self.assertEqual(heard, [], "%s: %d samples heard" % (name, len(heard)))
                else:
                    env = dict(os.environ)
                    env["PULSE_SERVER"] = "unix:" + self.path("no-server")
                    status, out, err, took = sound_bed.run_hostsim(
                        BIN, ["--audio", sound_bed.windows_path(song), "--quiet"] + options, env)
                self.assertEqual(status, 0, err)
                said = [line for line in err.splitlines() if line.startswith("hostsim")]
                self.assertEqual(said, lines)
                # Frames that fall behind on a busy machine are skipped, the song's time is not.
                played = re.search(r"played \d+ of 173 frames \(2\.00 s of audio\) in ([0-9.]+) s",
                                   out)
                self.assertIsNotNone(played, out)
                self.assertGreaterEqual(float(played.group(1)), seconds - 0.02)
                self.assertGreaterEqual(took, seconds)

    def test_server_lost_while_playing(self):
        song = self.path("tone.wav")
        seconds = 4
        sound_bed.write_wav(song, [8000 if (i // 50) % 2 else -8000
                                   for i in range(2 * seconds * RATE)])
        server = sound_bed.SoundServer()
        try:
            recorder = sound_bed.Recorder(server)
            recorder.wait_for_data()
            began = time.monotonic()
            hostsim = sound_bed.start_hostsim(
                BIN, ["--audio", sound_bed.windows_path(song), "--quiet"], server.environment())
            # The server goes once the song is heard, however long hostsim took to start.
            heard = sound_bed.wait_for_sound(recorder, 60)
        finally:
            server.stop()
        recorder.stop()
        self.assertTrue(heard, "nothing was heard before the server went")
        status, out, err, took = sound_bed.finish_hostsim(hostsim, began)
        self.assertEqual(status, 0, err)
        said = [line for line in err.splitlines() if line.startswith("hostsim")]
        self.assertEqual(len(said), 1, err)
        self.assertRegex(said[0], r"^hostsim: audio output lost \(.+\): playing on silently, "
                                  r"paced by the clock$")
        played = re.search(r"played \d+ of 345 frames \(4\.00 s of audio\) in ([0-9.]+) s", out)
        self.assertIsNotNone(played, out)
        self.assertGreaterEqual(float(played.group(1)), seconds - 0.02)


def played_line(out):
    """hostsim's last line: (frames sent, frames in all, frames skipped), or None."""
    found = re.search(r"played (\d+) of (\d+) frames \([0-9.]+ s of audio\) in [0-9.]+ s"
                      r"(?:, (\d+) skipped as they fell behind the sound)?", out)
    if not found:
        return None
    return int(found.group(1)), int(found.group(2)), int(found.group(3) or 0)


class SongsEnd(SoundCase):
    """Every song ends when its samples end, played aloud or muted: the songs whose decoders
    announce a length that their samples do not reach (an M4A, an MP3, the MP3 cut short) among
    them, and the playlist goes on after them."""

    def test_decoded_songs_end_in_real_time(self):
        songs = os.path.join(BIN, "songs")
        half = self.path("half.mp3")
        with open(os.path.join(songs, "levels.mp3"), "rb") as whole:
            data = whole.read()
        with open(half, "wb") as cut:
            cut.write(data[: len(data) // 2])
        other_rate = self.path("48000.wav")
        sound_bed.write_wav(other_rate, sound_bed.tone(1, 440, rate=48000), rate=48000)
        cases = [
            # name, songs, seconds of sound, the frames of the last line, hostsim's options
            ("M4A aloud", [os.path.join(songs, "levels.m4a")], 2, 173, []),
            ("M4A muted", [os.path.join(songs, "levels.m4a")], 2, 173, ["--mute"]),
            ("MP3 aloud", [os.path.join(songs, "levels.mp3")], 2, 173, []),
            ("an MP3 cut short, aloud", [half], 1, None, []),
            ("a playlist of M4A, MP3 and FLAC, aloud",
             [os.path.join(songs, name) for name in ("levels.m4a", "levels.mp3", "levels.flac")],
             6, 519, []),
            # Another rate goes on a stream of its own.
            ("a playlist of two rates, aloud", [os.path.join(songs, "levels.wav"), other_rate],
             3, 173 + 94, []),
        ]
        for name, paths, seconds, frames, options in cases:
            with self.subTest(name):
                arguments = ["--quiet"] + options
                for path in paths:
                    arguments += ["--audio", sound_bed.windows_path(path)]
                with sound_bed.SoundServer() as server:
                    status, out, err, took = sound_bed.run_hostsim(
                        BIN, arguments, server.environment(), timeout=seconds + 30)
                self.assertEqual(status, 0, err)
                self.assertLess(took, seconds + 15, out)
                played = played_line(out)
                self.assertIsNotNone(played, out)
                if frames:
                    self.assertEqual(played[1], frames, out)


class SongsFollowEachOther(SoundCase):
    """Two WAV songs one after the other: the second one's first sample is heard right after the
    first one's last, the silence between them (of which each song has none) under a frame of
    512 samples; and the recording holds both, sample for sample."""

    def test_no_gap_between_two_wav_songs(self):
        first, second = self.path("first.wav"), self.path("second.wav")
        first_samples = sound_bed.tone(1.5, 441)
        second_samples = sound_bed.tone(1.5, 661.5)
        sound_bed.write_wav(first, first_samples)
        sound_bed.write_wav(second, second_samples)
        with sound_bed.SoundServer() as server:
            (status, out, err, _), recorder = self.play(
                server, first, "--audio", sound_bed.windows_path(second))
        self.assertEqual(status, 0, err)
        self.assertNotIn("no audio output", err)
        recorded = recorder.samples()
        silence = sound_bed.silence_between_songs(recorded, len(first_samples) // 2)
        self.assertIsNotNone(silence, "nothing was heard")
        self.assertLess(silence, 512, "%d frames of silence between the songs" % silence)
        expected = [(first_samples[2 * i], first_samples[2 * i + 1])
                    for i in range(len(first_samples) // 2)]
        expected += [(second_samples[2 * i], second_samples[2 * i + 1])
                     for i in range(len(second_samples) // 2)]
        matched, inserted, differs = compare_in_order(expected, recorded_frames(recorded), 0)
        self.assertIsNone(differs, "frame %s differs (%d matched)" % (differs, matched))
        self.assertLessEqual(inserted, RATE // 10, "%d frames of silence inserted" % inserted)


class SkippedNearTheEnd(SoundCase):
    """A skip in the last moments of a song, when the next one's first samples are on their way
    to the sound already: the next song is heard from its first sample, whole."""

    def test_the_next_song_plays_from_its_start(self):
        first, second = self.path("first.wav"), self.path("second.wav")
        sound_bed.write_wav(first, sound_bed.tone(2, 441))
        second_samples = sound_bed.tone(1.5, 661.5)
        sound_bed.write_wav(second, second_samples)
        with sound_bed.SoundServer() as server:
            (status, out, err, _), recorder = self.play(
                server, first, "--audio", sound_bed.windows_path(second), "--actions", "1.6:next")
        self.assertEqual(status, 0, err)
        recorded = recorded_frames(recorder.samples())
        expected = [(second_samples[2 * i], second_samples[2 * i + 1])
                    for i in range(len(second_samples) // 2)]
        # Where the second song's first frames are heard, the rest of it follows.
        start = expected[:16]
        begin = next((i for i in range(len(recorded)) if recorded[i:i + 16] == start), None)
        self.assertIsNotNone(begin, "the second song's first frames were not heard")
        matched, inserted, differs = compare_in_order(expected, recorded[begin:], 0)
        self.assertIsNone(differs, "frame %s differs (%d matched)" % (differs, matched))
        self.assertLessEqual(inserted, RATE // 10, "%d frames of silence inserted" % inserted)


class PipeInRealTime(SoundCase):
    """A WAV song through standard input, sent at the speed of the music by a streaming writer
    (its sizes left at 0x7FFFF000): it plays as from a file, every frame sent to the plug-in as
    its sound is heard, none skipped but for a few a busy machine may leave behind, its sound
    unbroken; its length is unknown, and its end no cut."""

    def test_a_pipe_fed_in_real_time_gets_its_frames(self):
        seconds = 4
        samples = sound_bed.tone(seconds, 441)
        data = array.array("h", samples).tobytes()
        timing = self.path("timing.txt")
        with sound_bed.SoundServer() as server:
            recorder = sound_bed.Recorder(server)
            recorder.wait_for_data()
            began = time.monotonic()
            hostsim = sound_bed.start_hostsim(
                BIN, ["--quiet", "--audio", "-", "--timing", sound_bed.windows_path(timing)],
                server.environment(), stdin=subprocess.PIPE)
            feeder = sound_bed.RealTimeFeeder(hostsim.stdin, sound_bed.streamed_wav_header(),
                                              data, 4 * RATE)
            feeder.join()
            status, out, err, _ = sound_bed.finish_hostsim(hostsim, began, timeout=60)
            recorder.stop()
        self.assertEqual(status, 0, err)
        said = [line for line in err.splitlines() if line.startswith("hostsim")]
        self.assertEqual(said, [])
        self.assertIn("audio: -, 2 channels of 16-bit integer PCM at 44100 Hz, of a length not "
                      "known before its end", out)
        sent, frames, skipped = played_line(out)
        self.assertEqual(frames, 345, out)
        self.assertEqual(sent + skipped, frames, out)
        self.assertLessEqual(skipped, 5, out)
        # Sent as they were heard, from the first frame's time to the last one's.
        frequency, logged = sound_bed.read_timing(timing)
        sent_at = sorted(ticks / frequency for ticks, _ in logged.values())
        self.assertGreater(sent_at[-1] - sent_at[0], seconds - 0.3)
        self.assertLess(sent_at[0] - feeder.began, 1.0)
        expected = recorded_frames(samples)
        matched, inserted, differs = compare_in_order(expected, recorded_frames(recorder.samples()),
                                                      0)
        self.assertIsNone(differs, "frame %s differs (%d matched)" % (differs, matched))
        self.assertLessEqual(inserted, RATE // 10, "%d frames of silence inserted" % inserted)


if __name__ == "__main__":
    BIN = sys.argv.pop(1)
    unittest.main()
