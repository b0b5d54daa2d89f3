"""hostsim.exe heard: each test starts a sound server of its own with a null sink (what several
programs play into one sink is recorded as their sum, so tests running at once must not share
one), records the sink's monitor with parec, and plays a song through the shipped hostsim.exe
under Wine.

    python3 sound_test.py BIN_DIR [unittest arguments]
"""

import os
import random
import re
import statistics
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


if __name__ == "__main__":
    BIN = sys.argv.pop(1)
    unittest.main()
