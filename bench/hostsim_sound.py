"""hostsim's figures in real time, heard through a sound server of our own (scripts/sound-server):

- picture to sound: a 30-second song of clicks, each at the start of a render frame; for each,
  the time from hostsim sending the frame that carries it (the "vrnd" the plug-in paints) to the
  click reaching the sink's recording; median and worst, positive when the sound comes after the
  picture (tools/hostsim/player/tests/sound_bed.py has the measuring);
- hostsim's own processor time per second of playback: user and system time of the hostsim
  process alone (not the wineserver's, not the sound server's), playing to a plug-in that does
  nothing (hostsim_fixture_sound.dll without its log), the difference between a 22-second and a
  2-second song over the 20 seconds between them, so that starting and ending count for nothing.

    python3 bench/hostsim_sound.py BUILD_DIR     (scripts/bench hostsim-sound runs it)
"""

import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "hostsim", "player", "tests"))
import sound_bed  # noqa: E402


def offsets(bin_dir, folder):
    song, timing = os.path.join(folder, "clicks.wav"), os.path.join(folder, "timing.txt")
    clicks = sound_bed.click_song(song, 30)
    with sound_bed.SoundServer() as server:
        recorder = sound_bed.Recorder(server)
        recorder.wait_for_data()
        status, out, err, _ = sound_bed.run_hostsim(
            bin_dir, ["--quiet", "--audio", sound_bed.windows_path(song), "--timing",
                      sound_bed.windows_path(timing)], server.environment())
        recorder.stop()
    if status != 0:
        raise SystemExit("hostsim failed: " + err)
    return sound_bed.click_offsets(clicks, recorder, timing), out.strip().splitlines()[-1]


def processor_seconds(bin_dir, song, env, *options):
    """User and system seconds of the hostsim process playing `song` to the do-nothing plug-in."""
    env = dict(env, WINEDEBUG="-all")
    process = subprocess.Popen(
        ["wine", os.path.join(bin_dir, "hostsim.exe"), "--quiet", "--audio",
         sound_bed.windows_path(song), *options,
         os.path.join(bin_dir, "hostsim_fixture_sound.dll")],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit("hostsim failed with status %d" % process.returncode)
    return usage.ru_utime + usage.ru_stime


def processor_per_second(bin_dir, folder, env, *options):
    short, long = os.path.join(folder, "short.wav"), os.path.join(folder, "long.wav")
    for path, seconds in ((short, 2), (long, 22)):
        if not os.path.exists(path):
            sound_bed.write_wav(path, [(i * 37) % 20000 - 10000
                                       for i in range(2 * seconds * sound_bed.RATE)])
    runs = 3
    shorts = [processor_seconds(bin_dir, short, env, *options) for _ in range(runs)]
    longs = [processor_seconds(bin_dir, long, env, *options) for _ in range(runs)]
    return (statistics.median(longs) - statistics.median(shorts)) / 20.0


def main():
    bin_dir = os.path.join(sys.argv[1], "bin")
    with tempfile.TemporaryDirectory(prefix="hostsim-sound-bench-") as folder:
        found, played = offsets(bin_dir, folder)
        worst = max(found, key=abs)
        print("hostsim, picture to sound (30 s of clicks, %d clicks; %s)" % (len(found), played))
        print("  median %+.1f ms, worst %+.1f ms (from %+.1f to %+.1f)   goal: median within "
              "16.7 ms, none beyond 50 ms" % (statistics.median(found), worst, min(found),
                                              max(found)))
        with sound_bed.SoundServer() as server:
            aloud = processor_per_second(bin_dir, folder, server.environment())
            muted = processor_per_second(bin_dir, folder, server.environment(), "--mute")
        print("hostsim's own processor time per second of playback (a plug-in that does nothing)")
        print("  %.1f ms a second playing aloud through WASAPI; %.1f ms muted   goal: none, "
              "for scale" % (aloud * 1000, muted * 1000))


if __name__ == "__main__":
    main()
