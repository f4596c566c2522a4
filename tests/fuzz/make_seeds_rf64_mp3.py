#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets rf64_sparse_file and
mp3_stream_decoding (corpus/<target>/). Not run by the build; run it again
only to change the seeds. The MP3 seeds take their frames' bytes from the
test fixtures in tests/data."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "data")

FOUR_GIB = 1 << 32
LARGE_HEADER = 80


def chunk(cid, body, size=None):
    return cid + struct.pack("<I", len(body) if size is None else size) + body


def fmt(channels, rate, bits, tag=1):
    align = bits // 8 * channels
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, align * rate, align, bits))


def rf64(fmt_chunk, data_size, table=b"", frames=None):
    """An RF64 header as the program writes it (80 bytes with a plain fmt
    chunk), its sizes in ds64 only, and the first samples after it."""
    body = struct.pack("<QQQI", data_size + 72, data_size, frames or 0, len(table) // 12) + table
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + chunk(b"ds64", body) + fmt_chunk + \
        b"data" + struct.pack("<I", 0xFFFFFFFF)


def ramp(count, width=2):
    return b"".join(struct.pack("<i", (i * 977) % 60000 - 30000)[4 - width:] for i in range(count))


def reaching_the_end(make, samples):
    """The header `make` gives for a data size, and the first samples: the
    target makes the file 4 GiB and 80 bytes longer than its input, and the
    data chunk reaches the file's end."""
    return make(FOUR_GIB + LARGE_HEADER + len(samples)) + samples


rf64_seeds = {
    # The program's own output: 16-bit stereo at 44100 Hz.
    "own_output": reaching_the_end(lambda n: rf64(fmt(2, 44100, 16), n), ramp(256)),
    # Mono: more frames than a 32-bit count holds.
    "mono_past_2g_frames": reaching_the_end(lambda n: rf64(fmt(1, 44100, 16), n), ramp(256)),
    # 24 bits, read through libsndfile.
    "twenty_four_bits": reaching_the_end(lambda n: rf64(fmt(2, 48000, 24), n), ramp(384, 3)),
    # A table of other chunks' sizes after the three sizes.
    "ds64_table": reaching_the_end(lambda n: rf64(fmt(2, 44100, 16), n, b"LIST" + struct.pack("<Q", 0)), ramp(256)),
    # A data chunk that runs past the end of the file.
    "data_past_the_end": rf64(fmt(2, 44100, 16), 2 * FOUR_GIB) + ramp(256),
}


def frames_of(name):
    """The bytes after a fixture's first frame header, and the two bytes
    that make the target plant a header of the same kind."""
    with open(os.path.join(data, name), "rb") as f:
        mp3 = f.read()
    at = 0
    if mp3[:3] == b"ID3":
        at = 10 + sum((mp3[6 + i] & 0x7F) << (7 * (3 - i)) for i in range(4))
    while not (mp3[at] == 0xFF and mp3[at + 1] & 0xE0 == 0xE0):
        at += 1
    return mp3[at + 4:at + 4 + 6000]


def plant(version, bit_rate_index, rate_index, mode, payload):
    a = version | (bit_rate_index - 1) << 1 | rate_index << 5
    b = 1 | mode << 1
    return bytes([a, b]) + payload


mp3_seeds = {
    "mpeg1_44100_stereo": plant(1, 9, 0, 0, frames_of("tone44k_stereo.mp3")),
    "mpeg1_48000_stereo": plant(1, 9, 1, 0, frames_of("tone48k_stereo.mp3")),
    "mpeg2_22050_mono": plant(0, 8, 0, 3, frames_of("tone22k_mono.mp3")),
    "mpeg1_rate_changes": plant(1, 9, 0, 0, frames_of("tone44k_stereo.mp3")[:2000] + frames_of("tone22k_mono.mp3")),
    "zeros_after_the_search": plant(1, 14, 2, 1, bytes(3000)),
}

for target, seeds in {"rf64_sparse_file": rf64_seeds, "mp3_stream_decoding": mp3_seeds}.items():
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, content in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
