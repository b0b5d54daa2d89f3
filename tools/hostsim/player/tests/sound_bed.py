"""What the sound tests and the sound benchmark share, on the Linux side: a sound server of
their own (scripts/sound-server), a recorder of its null sink that places every recorded frame
in time, WAV files made on the spot, and hostsim.exe run under Wine against that server.

Times are seconds of CLOCK_MONOTONIC_RAW, which is what QueryPerformanceCounter counts in a Wine
process: hostsim's --timing log and the recorder's stamps share one clock.
"""

import array
import math
import os
import struct
import subprocess
import tempfile
import threading
import time

RATE = 44100  # the null sink's rate; the recording is 16-bit stereo at it
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))


def monotonic_raw():
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


class SoundServer:
    """A PulseAudio server with a null sink, started for one test and stopped after it."""

    def __init__(self):
        started = subprocess.run([os.path.join(ROOT, "scripts", "sound-server"), "start"],
                                 check=True, capture_output=True, text=True)
        self.folder = started.stdout.strip()
        self.address = "unix:" + os.path.join(self.folder, "pulse", "native")

    def environment(self):
        """An environment for programs that are to play into this server."""
        env = dict(os.environ)
        env["PULSE_SERVER"] = self.address
        return env

    def stop(self):
        subprocess.run([os.path.join(ROOT, "scripts", "sound-server"), "stop", self.folder],
                       check=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()


class Recorder:
    """Records the null sink's monitor with parec and stamps each read. Start it, wait_for_data()
    (its first bytes take about a second to come), play, then stop()."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", "--rate=%d" % RATE, "--channels=2",
             "--latency-msec=2", "-d", "nullsink.monitor"],
            stdout=subprocess.PIPE, env=server.environment())
        self.data = bytearray()
        self.reads = []  # (time of the read, frames recorded by its end)
        self.first = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        pipe = self.process.stdout
        while True:
            piece = os.read(pipe.fileno(), 65536)
            stamp = monotonic_raw()
            if not piece:
                return
            self.data += piece
            self.reads.append((stamp, len(self.data) // 4))
            self.first.set()

    def wait_for_data(self, seconds=10):
        if not self.first.wait(seconds):
            raise AssertionError("parec recorded nothing within %d s" % seconds)
        self.skip = len(self.data) // 4  # frames recorded before the program under test started

    def stop(self):
        time.sleep(0.3)  # the last frames played reach the monitor
        self.process.terminate()
        self.process.wait()
        self.thread.join()
        self.process.stdout.close()

    def samples(self):
        """The recording from where wait_for_data() returned: interleaved 16-bit samples."""
        recorded = array.array("h")
        recorded.frombytes(bytes(self.data[: len(self.data) // 4 * 4]))
        return recorded[2 * self.skip:]

    def frame_time(self, frame):
        """When frame `frame` of samples() reached the recording: the lower envelope of
        (read time less the frames read after it / RATE) over the reads of the tenth of a second
        that follows it. Only the reads just after the frame count, so that frames the recording
        lost elsewhere (a recorder that fell behind) do not move it."""
        frame += self.skip
        best = None
        for stamp, frames in self.reads:
            if frames < frame:
                continue
            if frames > frame + RATE // 10:
                break
            at = stamp - (frames - frame) / RATE
            best = at if best is None else min(best, at)
        if best is None:
            raise AssertionError("no read of the recording followed frame %d" % frame)
        return best

    def frame_times(self):
        """(t0, rate): frame n of samples() reached the recording at t0 + n / rate. The lower
        envelope of (read time less frames read / rate) over the run, as a line fitted through the
        lowest point of each second, since the sink's clock does not run at exactly 44100."""
        points = []
        for start in range(0, len(self.reads), 500):  # reads come every 2 ms: about a second
            chunk = self.reads[start:start + 500]
            base, frames = min((stamp - (frames - self.skip) / RATE, frames - self.skip)
                               for stamp, frames in chunk)
            points.append((frames, base))
        if len(points) < 2:
            frames, base = points[0]
            return base, float(RATE)
        # Least squares of base against frames: base = a + b frames, where b is the deviation of
        # the sink's clock from 1/RATE a frame.
        n = len(points)
        mean_f = sum(f for f, _ in points) / n
        mean_b = sum(b for _, b in points) / n
        var = sum((f - mean_f) ** 2 for f, _ in points)
        slope = sum((f - mean_f) * (b - mean_b) for f, b in points) / var if var else 0.0
        # Keep the line below every point: the envelope is a lower bound.
        a = min(b - slope * f for f, b in points)
        return a, 1.0 / (1.0 / RATE + slope)


def wait_for_sound(recorder, seconds):
    """Waits until the recording holds a sample that is not silent; false after `seconds`."""
    deadline = time.monotonic() + seconds
    looked = 0
    while time.monotonic() < deadline:
        data = bytes(recorder.data[looked:])
        if any(data):
            return True
        looked += len(data)
        time.sleep(0.01)
    return False


def write_wav(path, samples, channels=2, rate=RATE, bits=16, float_samples=False):
    """A plain WAV file of interleaved integer samples (or floats when float_samples)."""
    if float_samples:
        data = struct.pack("<%d%s" % (len(samples), "f" if bits == 32 else "d"), *samples)
        tag = 3
    elif bits == 8:
        data = bytes(samples)
        tag = 1
    elif bits == 16:
        data = array.array("h", samples).tobytes()
        tag = 1
    elif bits == 24:
        data = b"".join(struct.pack("<i", s)[:3] for s in samples)
        tag = 1
    else:
        raise ValueError(bits)
    block = channels * bits // 8
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, tag, channels, rate, rate * block, block, bits)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(header + data)


def tone(seconds, frequency, level=0.5, rate=RATE):
    """Interleaved 16-bit stereo samples of a tone at `level` of full scale, its right side a
    quarter of a period ahead of its left (a sine and a cosine): no frame of it is quiet on both
    sides, not even its first."""
    n = int(round(seconds * rate))
    samples = []
    for i in range(n):
        phase = 2 * math.pi * frequency * i / rate
        samples += (int(round(level * 32767 * math.sin(phase))),
                    int(round(level * 32767 * math.cos(phase))))
    return samples


def quiet_runs(samples, begin, end, threshold=328):
    """The runs of frames in [begin, end) of the recording whose both samples lie within
    `threshold` of zero (1 % of full scale): [(first frame, frames)]."""
    runs, start = [], None
    for i in range(max(begin, 0), min(end, len(samples) // 2)):
        quiet = abs(samples[2 * i]) < threshold and abs(samples[2 * i + 1]) < threshold
        if quiet and start is None:
            start = i
        elif not quiet and start is not None:
            runs.append((start, i - start))
            start = None
    if start is not None:
        runs.append((start, min(end, len(samples) // 2) - start))
    return runs


def first_sound(samples, threshold=328):
    """The first frame of the recording that is not quiet, or None."""
    for i in range(len(samples) // 2):
        if abs(samples[2 * i]) >= threshold or abs(samples[2 * i + 1]) >= threshold:
            return i
    return None


def silence_between_songs(samples, first_frames, window=RATE // 4):
    """Frames of silence the recording holds where one song of `first_frames` frames, loud from
    its first frame to its last (as a tone() is), gives way to the next one, loud from its first:
    the longest quiet run within `window` frames of where the first song's end was heard. None
    when nothing was heard."""
    start = first_sound(samples)
    if start is None:
        return None
    change = start + first_frames
    runs = quiet_runs(samples, change - window, change + window)
    return max((frames for _, frames in runs), default=0)


def streamed_wav_header(channels=2, rate=RATE, bits=16, data_size=0x7FFFF000):
    """The header a streaming writer sends before it knows the length: its sizes placeholders."""
    block = channels * bits // 8
    header = b"RIFF" + struct.pack("<I", (data_size + 36) & 0xFFFFFFFF) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits)
    return header + b"data" + struct.pack("<I", data_size)


class RealTimeFeeder:
    """Writes `data` into `pipe` at the speed of the music (`bytes_per_second`), in pieces of
    10 ms, after `header` at once, on a thread of its own; closes the pipe at the end. `began` is
    the CLOCK_MONOTONIC_RAW time of the first piece."""

    def __init__(self, pipe, header, data, bytes_per_second):
        self.pipe, self.header, self.data, self.rate = pipe, header, data, bytes_per_second
        self.began = None
        self.thread = threading.Thread(target=self._feed, daemon=True)
        self.thread.start()

    def _feed(self):
        piece = self.rate // 100 // 4 * 4
        try:
            self.pipe.write(self.header)
            self.pipe.flush()
            self.began = monotonic_raw()
            for at in range(0, len(self.data), piece):
                due = self.began + at / self.rate
                wait = due - monotonic_raw()
                if wait > 0:
                    time.sleep(wait)
                self.pipe.write(self.data[at:at + piece])
                self.pipe.flush()
        except BrokenPipeError:
            pass
        finally:
            try:
                self.pipe.close()
            except BrokenPipeError:
                pass

    def join(self):
        self.thread.join()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start_hostsim(bin_dir, arguments, env, stdin=subprocess.DEVNULL):
    """Starts the shipped hostsim.exe under Wine, its output to pipes (and its standard input,
    with stdin=subprocess.PIPE, from one the caller writes bytes into)."""
    return subprocess.Popen([os.path.join(ROOT, "cmake", "wine-run"),
                             os.path.join(bin_dir, "hostsim.exe")] + arguments,
                            stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=stdin != subprocess.PIPE, env=env)


def stop_hostsim(process):
    """Ends a hostsim started by start_hostsim that did not end in its time: the program under
    Wine and the tails of cmake/wine-run, found as that script's children, then the script."""
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == process.pid:
            children.append(int(entry))
    for pid in children + [process.pid]:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
    process.wait()


def finish_hostsim(process, began, timeout=300):
    """Waits for hostsim; answers (exit status, stdout, stderr, seconds since `began`). One that
    has not ended within `timeout` seconds is ended, and the wait fails."""
    if process.stdin and process.stdin.closed:
        process.stdin = None  # a pipe its writer has closed: nothing for communicate to close
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        stop_hostsim(process)
        raise
    if isinstance(out, bytes):
        out, err = out.decode(errors="replace"), err.decode(errors="replace")
    return process.returncode, out, err, time.monotonic() - began


def run_hostsim(bin_dir, arguments, env, timeout=300):
    """Runs the shipped hostsim.exe under Wine; answers (exit status, stdout, stderr, seconds)."""
    began = time.monotonic()
    return finish_hostsim(start_hostsim(bin_dir, arguments, env), began, timeout)


def click_song(path, seconds, first_frame=20):
    """A song of silence with short clicks (96 samples, a square pulse of 48 up and 48 down) at
    the starts of render frames spread unevenly over it; answers the clicks' first samples."""
    n = int(seconds * RATE)
    clicks, frame = [], first_frame
    while (frame + 2) * 512 < n:
        clicks.append(frame * 512)
        frame += 31 + frame % 7  # about 0.4 s apart, never in step with anything periodic
    samples = [0] * (2 * n)
    for click in clicks:
        for i in range(96):
            samples[2 * (click + i)] = samples[2 * (click + i) + 1] = 24000 if i < 48 else -24000
    write_wav(path, samples)
    return clicks


def click_onsets(samples, threshold=10000, gap=RATE // 10):
    """The recorded frames at which a click begins: the first loud frame after `gap` quiet ones."""
    onsets, i, n = [], 0, len(samples) // 2
    while i < n:
        if abs(samples[2 * i]) > threshold:
            onsets.append(i)
            i += gap
        else:
            i += 1
    return onsets


def click_offsets(clicks, recorder, timing_path):
    """For each click, milliseconds from hostsim sending the frame that carries it (its "vrnd",
    which the plug-in paints; the next frame sent, where hostsim skipped it) to the click reaching
    the recording: positive when the sound comes after the picture. Fails when the recording does not hold one click for each of the song's."""
    onsets = click_onsets(recorder.samples())
    if len(onsets) != len(clicks):
        raise AssertionError("%d clicks recorded of %d played" % (len(onsets), len(clicks)))
    frequency, frames = read_timing(timing_path)
    offsets = []
    for click, onset in zip(clicks, onsets):
        # A frame that fell behind the sound is skipped: the click is painted by the next one.
        shown = min(frame for frame in frames if frame >= click // 512 + 1)
        sent = frames[shown][0] / frequency
        offsets.append((recorder.frame_time(onset) - sent) * 1000.0)
    return offsets


def read_timing(path, song=1):
    """hostsim's --timing log: (counter ticks a second, {frame: (sent, heard)}) of song `song`."""
    with open(path) as log:
        head = log.readline().split()
        frequency = int(head[3])
        frames = {}
        for line in log:
            words = line.split()
            if int(words[1]) == song:
                frames[int(words[3])] = (int(words[5]), int(words[7]))
    return frequency, frames
