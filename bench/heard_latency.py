#!/usr/bin/env python3
"""The parts of bench/heard_latency.sh that want a clock in the hand.

  heard_latency.py record FIFO OUT    keep what the sound server plays
  heard_latency.py press WINDOW MOVES TABS OUT
                                      move the Input Level slider by keys
  heard_latency.py press-stop WINDOW MOVES OUT
                                      Stop and Play in turn
  heard_latency.py press-seek WINDOW MOVES OUT
                                      seek 5 s ahead and back in turn
  heard_latency.py press-ui WINDOW MOVES OUT
                                      open menus and drag a slider by mouse
  heard_latency.py analyse OUT        when each move was heard
  heard_latency.py analyse-ui OUT     the dropouts while menus and drags went on
  heard_latency.py analyse-stop OUT WAV
                                      when each Stop and Play was heard
  heard_latency.py analyse-seek OUT WAV
                                      when each seek was heard

Every time is CLOCK_MONOTONIC in nanoseconds (time.monotonic_ns), the clock
PulseAudio's pipe sink keeps its real-time pace by.
"""

import array
import contextlib
import math
import operator
import os
import random
import signal
import statistics
import subprocess
import sys
import time
import wave

RATE = 44100
FRAME_BYTES = 4  # s16le, two channels
NS = 1_000_000_000
# 100 frames are one period of the 441 Hz tone the script plays, so the
# level of a window does not ripple with the phase it starts at.
WINDOW = 100
# A sample this close to zero is silence; the tone passes such values for
# one sample at most at each zero crossing.
SILENT = 4


def record(fifo, out):
    # Reads as soon as the sink writes, so the pipe never fills and the sink
    # never drops: the time of a read is when its first frame is played.
    stopping = False

    def stop(_signum, _frame):
        nonlocal stopping
        stopping = True

    signal.signal(signal.SIGTERM, stop)
    fd = os.open(fifo, os.O_RDONLY)
    with open(out + ".raw", "wb") as raw, open(out + ".reads", "w") as reads:
        while not stopping:
            data = os.read(fd, 1 << 16)
            now = time.monotonic_ns()
            if not data:
                break
            raw.write(data)
            reads.write(f"{now} {len(data)}\n")


def keyboard(window):
    """An xdotool with the window focused, and how to send it a command: it
    returns the times just before and just after the command went out."""
    # One xdotool for the whole run, fed line by line: a fresh xdotool per
    # key would add its own start-up to every move. Each command is followed
    # by getmouselocation, whose answer says the command has been sent.
    xdotool = subprocess.Popen(
        ["xdotool", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1
    )

    def send(command):
        before = time.monotonic_ns()
        xdotool.stdin.write(command + "\ngetmouselocation\n")
        xdotool.stdin.flush()
        xdotool.stdout.readline()
        return before, time.monotonic_ns()

    send(f"windowfocus --sync {window}")
    return xdotool, send


@contextlib.contextmanager
def pressing(window, out):
    """The keyboard's send, and the file each timed press is written to (its
    times before and after, and a word of what it was)."""
    xdotool, send = keyboard(window)
    with open(out + ".presses", "w") as presses:
        yield send, presses
    xdotool.stdin.close()
    xdotool.wait()


def press(window, moves, tabs, out):
    # Page Up raises the level by ten points, Page Down takes them back, so
    # the level stays between 50 and 60 however many moves there are.
    with pressing(window, out) as (send, presses):
        for _ in range(tabs):
            send("key Tab")
            time.sleep(0.1)
        for move in range(moves):
            time.sleep(random.uniform(0.7, 1.5))
            louder = move % 2 == 0
            before, after = send("key " + ("Page_Up" if louder else "Page_Down"))
            presses.write(f"{before} {after} {1 if louder else -1}\n")


def press_stop(window, moves, out):
    # Each Stop is followed by a Play, so the file plays on between them;
    # the last column says which key: 0 Stop, 1 Play.
    with pressing(window, out) as (send, presses):
        for _ in range(moves):
            time.sleep(random.uniform(0.8, 1.6))
            before, after = send("key F11")
            presses.write(f"{before} {after} 0\n")
            time.sleep(random.uniform(0.5, 1.0))
            before, after = send("key F12")
            presses.write(f"{before} {after} 1\n")


def press_seek(window, moves, out):
    # The position bar has the focus as the window opens. Right and Left in
    # turn keep the place within the first half minute or so of the file,
    # however many seeks there are; the last column is the step in seconds.
    with pressing(window, out) as (send, presses):
        for move in range(moves):
            time.sleep(random.uniform(0.8, 1.6))
            ahead = move % 2 == 0
            before, after = send("key " + ("Right" if ahead else "Left"))
            presses.write(f"{before} {after} {5 if ahead else -5}\n")


def press_ui(window, moves, out):
    # What a user does with the mouse while it plays: a menu opened and
    # walked through, then the Tesvia slider's knob dragged up and down.
    with pressing(window, out) as (send, presses):
        for _ in range(moves):
            time.sleep(random.uniform(0.3, 0.8))
            before, after = send("key alt+s")
            presses.write(f"{before} {after} 0\n")
            for _ in range(3):
                time.sleep(0.2)
                send("key Down")
            time.sleep(0.3)
            send("key Escape")
            time.sleep(random.uniform(0.3, 0.8))
            before, after = send(f"mousemove --window {window} 124 187 mousedown 1")
            presses.write(f"{before} {after} 1\n")
            for step in range(30):
                time.sleep(0.02)
                send(f"mousemove_relative -- 0 {3 if step % 15 < 7 else -3}")
            send("mouseup 1")


def silent_runs(samples, start, end):
    """Runs of silent frames in [start, end), as (first frame, frame count)."""
    runs = []
    run_start = None
    for frame in range(start, end):
        quiet = abs(samples[2 * frame]) <= SILENT and abs(samples[2 * frame + 1]) <= SILENT
        if quiet and run_start is None:
            run_start = frame
        elif not quiet and run_start is not None:
            runs.append((run_start, frame - run_start))
            run_start = None
    if run_start is not None:
        runs.append((run_start, end - run_start))
    return runs


def load(out):
    samples = array.array("h")
    with open(out + ".raw", "rb") as raw:
        data = raw.read()
    samples.frombytes(data[: len(data) - len(data) % FRAME_BYTES])
    if sys.byteorder != "little":
        samples.byteswap()
    with open(out + ".reads") as f:
        reads = [tuple(map(int, line.split())) for line in f]
    with open(out + ".presses") as f:
        presses = [tuple(map(int, line.split())) for line in f]
    return samples, reads, presses


def read_lateness(reads):
    """Each read as (its first frame, its time less that frame's place in
    the stream), and the origin: when frame 0 was played."""
    position = 0
    lateness = []
    for when, size in reads:
        lateness.append((position // FRAME_BYTES, when - position * NS // (RATE * FRAME_BYTES)))
        position += size
    # The sink writes each frame no earlier than its time, so a read comes
    # then or later, when the sink or the reader was held up: the early tenth
    # of the reads gives the origin.
    origin = sorted(late for _, late in lateness)[len(lateness) // 10]
    return lateness, origin


def server_stalls(lateness, origin, first, last):
    """Where, while it played, the sound came over 30 ms later than its
    place in the stream: the server's output stalled (or the reader did),
    and a sound card would have run dry. Each as the frame it began at and
    how late it got, in frames."""
    stalls = []
    stalled = False
    for frame, late in lateness:
        if not first <= frame < last:
            continue
        late = (late - origin) * RATE // NS
        if late * 1000 <= 30 * RATE:
            stalled = False
        elif stalled:
            stalls[-1][1] = max(stalls[-1][1], late)
        else:
            stalls.append([frame, late])
            stalled = True
    return stalls


def window_levels(samples, gaps):
    """The RMS of each window, and whether it is clear of any dropout (a
    window that holds part of one says nothing of the level)."""
    levels = []
    for w in range(len(samples) // (2 * WINDOW)):
        chunk = samples[2 * w * WINDOW : 2 * (w + 1) * WINDOW]
        levels.append((sum(v * v for v in chunk) / len(chunk)) ** 0.5)
    valid = [True] * len(levels)
    for start, length in gaps:
        if length * 1000 > RATE:
            for w in range(start // WINDOW, min((start + length) // WINDOW + 1, len(levels))):
                valid[w] = False
    return levels, valid


def heard_moves(levels, valid, presses, window_at):
    """For each press, the first window after it whose level has moved the
    way the key moves it, or None; and the threshold it had to pass."""
    # The level wobbles a little while it is steady: its widest stray over
    # the 50 ms before a press, in the middle of all presses (a press that
    # came while the last move still glided does not count), sets how far a
    # window must stray to count as the move heard.
    strays = []
    for before, _after, _sign in presses:
        w = window_at(before)
        steady = [levels[i] for i in range(max(w - 22, 0), w) if valid[i]]
        if steady:
            reference = statistics.median(steady)
            strays.append(max(abs(v - reference) / reference for v in steady))
    threshold = max(3 * statistics.median(strays), 0.002) if strays else 0.002

    found = []
    search_from = 0
    for before, _after, sign in presses:
        start = max(window_at(before), search_from)
        # The level just before, over eight windows that heard no dropout.
        steady = [levels[i] for i in range(start - 1, max(start - 150, 0), -1) if valid[i]][:8]
        hit = None
        if steady:
            reference = statistics.median(steady)
            for w in range(start, min(start + 3 * RATE // WINDOW, len(levels))):
                if valid[w] and sign * (levels[w] - reference) > threshold * reference:
                    hit = w
                    break
        found.append(hit)
        if hit is not None:
            # The gains glide: the next move is looked for past this one's end.
            w = hit
            while w + 5 < len(levels) and abs(levels[w + 5] - levels[w]) > threshold * levels[w]:
                w += 1
            search_from = w
    return found, threshold


def report_dropouts(first, last, gaps, stalls):
    dropouts = [g for g in gaps if g[1] * 1000 > 5 * RATE]
    played = (last - first) / RATE
    longest = max((length for _, length in dropouts), default=0) * 1000 / RATE
    # A stalled server starves the stream too: once it runs again it plays
    # the stall's length at once, more than the stream holds. A dropout no
    # longer than a stall it follows is the stall's.
    stalled = sum(
        any(frame - RATE // 10 <= start <= frame + late and length <= late for frame, late in stalls)
        for start, length in dropouts
    )
    print(
        f"dropouts over 5 ms in {played:.1f} s played: {len(dropouts)}"
        + (f" (longest {longest:.0f} ms; {stalled} no longer than a server stall just before)" if dropouts else "")
    )
    if dropouts:
        print("dropouts at (s after the first sound): " + " ".join(f"{(start - first) / RATE:.1f}" for start, _ in dropouts))
    longest = max((late for _, late in stalls), default=0) * 1000 / RATE
    print(f"server output stalls over 30 ms: {len(stalls)}" + (f" (longest {longest:.0f} ms)" if stalls else ""))


def analyse_ui(out):
    samples, reads, presses = load(out)
    lateness, origin = read_lateness(reads)
    loud = [i for i in range(len(samples) // 2) if abs(samples[2 * i]) > SILENT or abs(samples[2 * i + 1]) > SILENT]
    if not loud:
        sys.exit("heard_latency: the program played nothing")
    first, last = loud[0], loud[-1] + 1
    print(f"menus opened: {sum(1 for p in presses if p[2] == 0)}, slider drags: {sum(1 for p in presses if p[2] == 1)}")
    gaps = silent_runs(samples, first, last)
    report_dropouts(first, last, gaps, server_stalls(lateness, origin, first, last))


def analyse(out):
    samples, reads, presses = load(out)
    lateness, origin = read_lateness(reads)

    def heard(frame):
        return origin + frame * NS // RATE

    loud = [i for i in range(len(samples) // 2) if abs(samples[2 * i]) > SILENT or abs(samples[2 * i + 1]) > SILENT]
    if not loud:
        sys.exit("heard_latency: the program played nothing")
    first, last = loud[0], loud[-1] + 1
    gaps = silent_runs(samples, first, last)
    stalls = server_stalls(lateness, origin, first, last)

    levels, valid = window_levels(samples, gaps)
    found, threshold = heard_moves(levels, valid, presses, lambda when: (when - origin) * RATE // NS // WINDOW)
    latencies = [(heard(w * WINDOW) - before) / 1e6 for (before, _, _), w in zip(presses, found) if w is not None]

    print(f"moves heard: {len(latencies)} of {len(presses)} (threshold {100 * threshold:.2f}% of the level)")
    if latencies:
        print("per move (ms): " + " ".join(f"{v:.0f}" for v in latencies))
        print(f"key to heard: median {statistics.median(latencies):.0f} ms, worst {max(latencies):.0f} ms")
    sending = max((after - before) / 1e6 for before, after, _ in presses)
    print(f"xdotool: each key sent within {sending:.1f} ms of its time")
    report_dropouts(first, last, gaps, stalls)
    missed = found.count(None)
    if missed:
        sys.exit(f"heard_latency: {missed} moves were not heard")


# Stop and seek: the program plays noise, and a stretch of what the server
# played is found in the file by its likeness to it; the filter changes the
# sound too little to hide where it came from.
PIECE = 441  # 10 ms: the stretch looked up in the file
QUIET = 0.01  # a window below this share of the level before the key is silent


def load_source(path):
    """The left channel of the 16-bit stereo file the program plays, and the
    running sum of its squares."""
    with wave.open(path) as w:
        data = w.readframes(w.getnframes())
    samples = array.array("h")
    samples.frombytes(data)
    if sys.byteorder != "little":
        samples.byteswap()
    left = samples[0::2]
    energy = array.array("d", [0.0])
    for v in left:
        energy.append(energy[-1] + v * v)
    return left, energy


class Place:
    """Where in the file the heard sound [at, at + PIECE) was played from,
    as the difference of the two frames, searched within span of at +
    guess, and how alike the two are (1 at best; noise matched at a wrong
    place stays near 0.05)."""

    def __init__(self, heard, source, at, guess, span):
        left, energy = source
        piece = heard[at : at + PIECE]
        heard_energy = sum(v * v for v in piece)
        self.likeness, self.offset = 0.0, None
        if heard_energy == 0:
            return
        for frame in range(max(at + guess - span, 0), min(at + guess + span, len(left) - PIECE) + 1):
            file_energy = energy[frame + PIECE] - energy[frame]
            if file_energy == 0:
                continue
            dot = sum(map(operator.mul, piece, left[frame : frame + PIECE]))
            likeness = dot / math.sqrt(heard_energy * file_energy)
            if likeness > self.likeness:
                self.likeness, self.offset = likeness, frame - at

    def found(self):
        return self.likeness > 0.5


def placed(heard, source, at, offset):
    """The place of the heard frames from at, looked for near where the
    sound before went on to, then, if a dropout or a stray key moved it,
    three seconds either way."""
    place = Place(heard, source, at, offset, RATE // 5)
    return place if place.found() else Place(heard, source, at, offset, 3 * RATE)


def likeness(heard, source, at, offset, length=WINDOW):
    """How alike the heard frames [at, at + length) and the file's frames
    from at + offset are."""
    left, energy = source
    file_energy = energy[at + offset + length] - energy[at + offset]
    heard_energy = sum(v * v for v in heard[at : at + length])
    dot = sum(map(operator.mul, heard[at : at + length], left[at + offset : at + offset + length]))
    return dot / math.sqrt(file_energy * heard_energy) if file_energy and heard_energy else 0.0


def heard_left(out):
    samples, reads, presses = load(out)
    lateness, origin = read_lateness(reads)
    levels = [
        (sum(v * v for v in samples[2 * w * WINDOW : 2 * (w + 1) * WINDOW : 2]) / WINDOW) ** 0.5
        for w in range(len(samples) // (2 * WINDOW))
    ]
    loud = next((i for i in range(0, len(samples), 2) if abs(samples[i]) > SILENT), None)
    if loud is None:
        sys.exit("heard_latency: the program played nothing")
    return samples[0::2], levels, presses, origin, loud // 2


def level_before(levels, w):
    """The level of the 50 ms before window w."""
    return statistics.median(levels[max(w - 22, 0) : w] or [0])


def first_window(levels, start, test):
    """The first window from start on whose level passes test, or None."""
    return next((w for w in range(start, min(start + 3 * RATE // WINDOW, len(levels))) if test(levels[w])), None)


def silence_before(samples, frame, run=WINDOW):
    """The first frame of the last run of `run` quiet frames before frame."""
    quiet = 0
    while frame > 0:
        frame -= 1
        quiet = quiet + 1 if abs(samples[frame]) <= SILENT else 0
        if quiet == run:
            return frame
    return 0


def print_times(name, times):
    print(f"per {name} (ms): " + " ".join(f"{v:.0f}" for v in times))
    if times:
        print(f"{name}: median {statistics.median(times):.0f} ms, worst {max(times):.0f} ms")


def analyse_stop(out, wav):
    heard, levels, presses, origin, first = heard_left(out)
    source = load_source(wav)

    def frame_at(when):
        return (when - origin) * RATE // NS

    def ms(frames):
        return frames * 1000 / RATE

    # It plays from the start of the file as the window opens.
    offset = -first
    silent_times, sound_times, gaps, failed = [], [], [], 0
    for (stop, _, _), (play, _, _) in zip(presses[0::2], presses[1::2]):
        k = frame_at(stop)
        # What played just before the key, well before any fade-out.
        before = placed(heard, source, k - 2 * PIECE, offset)
        reference = level_before(levels, k // WINDOW)
        silent = first_window(levels, k // WINDOW, lambda level: level < QUIET * reference)
        sound = first_window(levels, max(frame_at(play) // WINDOW, (silent or 0) + 1), lambda level: level > QUIET * reference)
        if not before.found() or silent is None or sound is None:
            failed += 1
            continue
        silent_times.append(ms(silent * WINDOW - k))
        sound_times.append(ms(sound * WINDOW - frame_at(play)))
        # The sound between is digital silence, so its ends are exact. The
        # fade-in may have begun a window or more before its level counted
        # as sound: the silence is found back from there as a run of quiet
        # frames longer than noise ever gives.
        quiet_from = silence_before(heard, sound * WINDOW)
        resumed = next(f for f in range(quiet_from, len(heard)) if abs(heard[f]) > SILENT)
        end = next(f for f in range(quiet_from - 1, 0, -1) if abs(heard[f]) > SILENT) + 1
        # The first sound after Play fades in; 10 ms into it the place is
        # clear. It is looked for a second either way of the end.
        after = Place(heard, source, resumed + PIECE, end + before.offset - resumed, RATE)
        if not after.found():
            failed += 1
            continue
        gaps.append(ms((resumed + after.offset) - (end + before.offset)))
        offset = after.offset

    print(f"stops heard: {len(silent_times)} of {len(presses) // 2}")
    print_times("Stop to silence", silent_times)
    print_times("Play to sound", sound_times)
    if gaps:
        # Play going on from where the fade-out began shows as the fade's
        # length back.
        print("place of the first sound after Play less that of the last before Stop (ms): " + " ".join(f"{v:.1f}" for v in gaps))
        print(f"  least {min(gaps):.1f} ms, most {max(gaps):.1f} ms; -{ms(256):.1f} ms plays the 256 faded frames again whole")
    if failed:
        sys.exit(f"heard_latency: {failed} stops were not heard")


def analyse_seek(out, wav):
    heard, levels, presses, origin, first = heard_left(out)
    source = load_source(wav)

    def frame_at(when):
        return (when - origin) * RATE // NS

    def ms(frames):
        return frames * 1000 / RATE

    offset = -first
    fade_times, new_times, jumps, failed = [], [], [], 0
    for before, _, step in presses:
        k = frame_at(before)
        old = placed(heard, source, k - 2 * PIECE, offset)
        reference = level_before(levels, k // WINDOW)
        # The fade-out has begun once a window is at half the level: the
        # noise's own windows never stray that far.
        fade = first_window(levels, k // WINDOW, lambda level: level < reference / 2)
        if not old.found() or fade is None:
            failed += 1
            continue
        # The new place fades in, at times right after the fade-out's 256
        # frames with no silence between: 50 ms into the sound past them it
        # is clear, a second either way of the step; then its first window
        # is the first one like the file there.
        sound = first_window(levels, fade + 3, lambda level: level > QUIET * reference)
        new = Place(heard, source, (sound or fade) * WINDOW + RATE // 20, old.offset + step * RATE, RATE)
        heard_new = new.found() and next(
            (w for w in range(fade, sound + 1) if levels[w] > QUIET * reference and likeness(heard, source, w * WINDOW, new.offset) > 0.5),
            None,
        )
        if sound is None or heard_new is None or heard_new is False:
            failed += 1
            continue
        fade_times.append(ms(fade * WINDOW - k))
        new_times.append(ms(heard_new * WINDOW - k))
        jumps.append((new.offset - old.offset) / RATE)
        offset = new.offset

    print(f"seeks heard: {len(new_times)} of {len(presses)}")
    print_times("key to fade begins", fade_times)
    print_times("key to new place heard", new_times)
    if jumps:
        print("place after the seek less that before (s): " + " ".join(f"{v:+.2f}" for v in jumps))
    if failed:
        sys.exit(f"heard_latency: {failed} seeks were not heard")

def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "record" and len(sys.argv) == 4:
        record(sys.argv[2], sys.argv[3])
    elif command == "press" and len(sys.argv) == 6:
        press(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif command == "press-stop" and len(sys.argv) == 5:
        press_stop(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif command == "press-seek" and len(sys.argv) == 5:
        press_seek(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif command == "press-ui" and len(sys.argv) == 5:
        press_ui(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif command == "analyse-ui" and len(sys.argv) == 3:
        analyse_ui(sys.argv[2])
    elif command == "analyse" and len(sys.argv) == 3:
        analyse(sys.argv[2])
    elif command == "analyse-stop" and len(sys.argv) == 4:
        analyse_stop(sys.argv[2], sys.argv[3])
    elif command == "analyse-seek" and len(sys.argv) == 4:
        analyse_seek(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
