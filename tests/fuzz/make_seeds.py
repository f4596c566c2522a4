#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (corpus/<target>/). Not run by the
build; run it again only to change the seeds. The MP3 seeds are cut from
the test fixtures in tests/data."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "data")


def chunk(cid, body, size=None):
    return cid + struct.pack("<I", len(body) if size is None else size) + body


def fmt(channels, rate, bits, tag=1, extra=b"", avg=None):
    align = bits // 8 * channels
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, align * rate if avg is None else avg,
                                      align, bits) + extra)


def riff(chunks, size=None):
    return b"RIFF" + struct.pack("<I", 4 + len(chunks) if size is None else size) + b"WAVE" + chunks


def ramp(count, width=2):
    if width == 1:
        return bytes((i * 7) & 0xFF for i in range(count))
    return b"".join(struct.pack("<h", (i * 977) % 30000 - 15000) for i in range(count))


def extensible(channels, rate, bits, subformat=1, avg=None):
    guid = struct.pack("<H", subformat) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
    extra = struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) + guid
    return fmt(channels, rate, bits, 0xFFFE, extra, avg)


def mp3(name, length):
    with open(os.path.join(data, name), "rb") as f:
        return f.read()[:length]


wavs = {
    "stereo16": riff(fmt(2, 44100, 16) + chunk(b"data", ramp(64))),
    "mono8_22050": riff(fmt(1, 22050, 8) + chunk(b"data", ramp(200, 1))),
    "list_and_odd_chunk": riff(fmt(2, 44100, 16) + chunk(b"LIST", b"INFOabc") + b"\0" + chunk(b"data", ramp(40))),
    "fmt18": riff(fmt(1, 48000, 16, extra=b"\0\0") + chunk(b"data", ramp(96))),
    "extensible": riff(extensible(2, 44100, 16) + chunk(b"data", ramp(64))),
    "alaw": riff(fmt(1, 8000, 8, tag=6) + chunk(b"data", ramp(160, 1))),
    "streaming_sizes": riff(fmt(2, 44100, 16) + chunk(b"data", ramp(80), 0xFFFFFFFF), 0xFFFFFFFF),
    "data_beyond_end": riff(fmt(1, 44100, 16) + chunk(b"data", ramp(50), 4000)),
    "huge_rate": riff(fmt(2, 1000000000, 16) + chunk(b"data", ramp(64))),
    "extensible_huge_rate": riff(extensible(2, 0xFFFFFFFF, 16, avg=0xFFFFFFFF) + chunk(b"data", ramp(64))),
}
mp3s = {
    "mpeg1_44100": mp3("tone44k_stereo.mp3", 1600),
    "mpeg2_22050_mono": mp3("tone22k_mono.mp3", 1200),
    "mpeg1_48000": mp3("tone48k_stereo.mp3", 1400),
    "id3_tagged": b"ID3\x04\x00\x00\x00\x00\x00\x20" + bytes(32) + mp3("tone44k_stereo_notag.mp3", 1200),
}
def fixture(name, length=16384):
    """A test fixture, cut to the longest input the fuzzer takes."""
    with open(os.path.join(data, name), "rb") as f:
        return f.read()[:length]


def samples24(count):
    return b"".join(struct.pack("<i", (i * 977 % 60000 - 30000) * 256)[:3] for i in range(count))


def id3(size):
    return b"ID3\x04\x00\x00" + bytes((size >> s) & 0x7F for s in (21, 14, 7, 0)) + bytes(size)


# What the converting input hands to libsndfile.
decoded = {
    "flac": fixture("tone44k_stereo.flac"),
    "flac_behind_id3": id3(64) + fixture("tone44k_stereo.flac", 12000),
    "ogg_vorbis": fixture("tone44k_stereo.ogg"),
    "opus": fixture("tone48k_stereo.opus"),
    "aiff": fixture("tone44k_stereo.aiff"),
    "rf64": fixture("tone44k_mono_rf64.wav"),
    "junk_first": fixture("junk_first.wav"),
    "extensible24": fixture("sine24_48k_mono.wav"),
    "extensible_float": fixture("float_overs_stereo.wav", 4096),
    "plain24": riff(fmt(2, 48000, 24) + chunk(b"data", samples24(300))),
    "float32": riff(fmt(1, 44100, 32, tag=3) + chunk(b"fact", struct.pack("<I", 100)) +
                    chunk(b"data", b"".join(struct.pack("<f", (i % 50) / 25 - 1) for i in range(100)))),
    "bext_first24": riff(chunk(b"bext", b"recorder" + bytes(594)) + fmt(2, 44100, 24) + chunk(b"data", samples24(200))),
    "three_channels24": riff(fmt(3, 44100, 24) + chunk(b"data", samples24(90))),
}
settings = {
    "plain": b"LoadFile=/home/user/music/song.wav\r\nStereo=1\r\nTrackBar1=50\r\n",
    "escapes": b"Name\\x3D=va\\\\lue\\n\\x0\\tend\rLone\nNUL\\",
}
mimeapps = {
    "added": b"[Default Applications]\naudio/x-wav=other.desktop\n\n[Added Associations]\n"
             b"audio/x-wav=other.desktop;\naudio/mpeg=ruvowf.desktop;player.desktop;\n",
    "comments": b"# comment\n[Removed Associations]\naudio/x-wav=x.desktop\n[Added Associations]\n\n",
}

corpora = {
    "wave_file": wavs,
    "converting_input": {**wavs, **mp3s, **decoded},
    "mp3_frame_search": mp3s,
    "sndfile_decoder": decoded,
    "settings_text": settings,
    "mimeapps_list": mimeapps,
}
for target, seeds in corpora.items():
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, content in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
