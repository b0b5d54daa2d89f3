"""hostsim.exe's volume heard: a tone played aloud into a sound server of its own (sound_bed.py),
its volume halved and then muted by --actions, the recording held against the levels asked for.
The plug-in's side of the same (nothing changes) is in hostsim_player_controls_test.cpp.

    python3 sound_controls_test.py BIN_DIR [unittest arguments]
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_bed  # noqa: E402

BIN = None
RATE = sound_bed.RATE
LEVEL = 16000


class VolumeIsHeard(unittest.TestCase):
    """The volume applies to what is written to the output from the moment it is set, so it is
    heard once the output has played what it held already: within its buffer of half a second
    (and what the sound server holds)."""

    def test_half_then_mute(self):
        folder = tempfile.mkdtemp(prefix="hostsim-volume-")
        song = os.path.join(folder, "square.wav")
        seconds = 4.5
        # A square wave at full LEVEL, never silent, so that the song's start shows.
        sound_bed.write_wav(song, [LEVEL if (i // 100) % 2 else -LEVEL
                                   for i in range(2 * int(seconds * RATE))])
        with sound_bed.SoundServer() as server:
            recorder = sound_bed.Recorder(server)
            recorder.wait_for_data()
            try:
                status, out, err, _ = sound_bed.run_hostsim(
                    BIN, ["--audio", sound_bed.windows_path(song), "--quiet", "--actions",
                          "1:volume=50,2.5:mute"], server.environment())
            finally:
                recorder.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn("no audio output", err)
        left = recorder.samples()[0::2]
        start = next((i for i, s in enumerate(left) if s != 0), None)
        self.assertIsNotNone(start, "nothing was heard")

        def peak(begin, end):  # of the left channel between these seconds of the song
            part = left[start + int(begin * RATE):start + int(end * RATE)]
            self.assertGreater(len(part), 0, "the recording ends before %.1f s" % end)
            return max(abs(s) for s in part)

        cases = [
            # seconds of the song, the level heard there
            ((0.2, 0.9), LEVEL),       # before the volume was set
            ((1.8, 2.4), LEVEL // 2),  # set at 1 s, heard within a second
            ((3.4, 4.2), 0),           # muted at 2.5 s
        ]
        for (begin, end), level in cases:
            with self.subTest(seconds=(begin, end)):
                self.assertLessEqual(abs(peak(begin, end) - level), 2)
        # How soon the change was heard, for whoever reads the log.
        later = next(i for i in range(start + RATE, len(left)) if abs(left[i]) == LEVEL // 2)
        print("the volume set at 1 s was heard at %.3f s of the song" % ((later - start) / RATE))


if __name__ == "__main__":
    BIN = sys.argv.pop(1)
    unittest.main()
