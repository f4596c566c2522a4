#!/usr/bin/env python3
"""The three parts of bench/heard_latency.sh that want a clock in the hand.

  heard_latency.py record FIFO OUT    keep what the sound server plays
  heard_latency.py press WINDOW MOVES TABS OUT
                                      move the Input Level slider by keys
  heard_latency.py analyse OUT        when each move was heard

Every time is CLOCK_MONOTONIC in nanoseconds (time.monotonic_ns), the clock
PulseAudio's pipe sink keeps its real-time pace by.
"""

import array
import os
import random
import signal
import statistics
import subprocess
import sys
import time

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


def press(window, moves, tabs, out):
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
    for _ in range(tabs):
        send("key Tab")
        time.sleep(0.1)
    # Page Up raises the level by ten points, Page Down takes them back, so
    # the level stays between 50 and 60 however many moves there are.
    with open(out + ".presses", "w") as presses:
        for move in range(moves):
            time.sleep(random.uniform(0.7, 1.5))
            louder = move % 2 == 0
            before, after = send("key " + ("Page_Up" if louder else "Page_Down"))
            presses.write(f"{before} {after} {1 if louder else -1}\n")
    xdotool.stdin.close()
    xdotool.wait()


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
    dropouts = [g for g in gaps if g[1] * 1000 > 5 * RATE]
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
    longest = max((late for _, late in stalls), default=0) * 1000 / RATE
    print(f"server output stalls over 30 ms: {len(stalls)}" + (f" (longest {longest:.0f} ms)" if stalls else ""))
    missed = found.count(None)
    if missed:
        sys.exit(f"heard_latency: {missed} moves were not heard")


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "record" and len(sys.argv) == 4:
        record(sys.argv[2], sys.argv[3])
    elif command == "press" and len(sys.argv) == 6:
        press(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif command == "analyse" and len(sys.argv) == 3:
        analyse(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
