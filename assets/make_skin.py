#!/usr/bin/python3
"""Draws the pictures of the main window's skin, the about box and the icon.

Needs Debian's python3-pil, python3-numpy and fonts-dejavu-core. Every
picture is drawn from fixed seeds and fixed geometry, so a re-run writes the
same bytes.

    assets/make_skin.py                     # rewrites the pictures beside this script
    assets/make_skin.py --mockup out.png    # also composes a window mock-up
"""

import argparse
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = Path(__file__).resolve().parent
FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")  # fonts-dejavu-core
SANS = FONT_DIR / "DejaVuSans.ttf"
SANS_BOLD = FONT_DIR / "DejaVuSans-Bold.ttf"

WHITE = np.array([255.0, 255.0, 255.0])
PANEL = np.array([50.0, 53.0, 58.0])  # graphite of the brushed panel
RECESS = np.array([27.0, 29.0, 32.0])  # floor of the deep wells
AMBER = np.array([255.0, 176.0, 64.0])
LAMP_RED = np.array([255.0, 64.0, 44.0])

# Colours the program's transparent labels read well in over this skin.
TEXT_LIGHT = (222, 226, 230)  # titles, scale marks, panel text
TEXT_AMBER = (255, 184, 74)  # readouts under the sliders


# ---------------------------------------------------------------- helpers


def font(path, size):
    return ImageFont.truetype(str(path), size)


def blur(a, sx, sy=None):
    """Separable Gaussian blur of a 2-D (or H×W×C) array; edges repeat."""
    sy = sx if sy is None else sy
    for axis, sigma in ((1, sx), (0, sy)):
        if sigma <= 0:
            continue
        r = int(3 * sigma + 0.5)
        k = np.exp(-0.5 * (np.arange(-r, r + 1) / sigma) ** 2)
        k /= k.sum()
        pad = [(0, 0)] * a.ndim
        pad[axis] = (r, r)
        p = np.pad(a, pad, mode="edge")
        out = np.zeros_like(a, dtype=np.float64)
        for i, kv in enumerate(k):
            sl = [slice(None)] * a.ndim
            sl[axis] = slice(i, i + a.shape[axis])
            out += kv * p[tuple(sl)]
        a = out
    return a


def shift(a, dx, dy):
    """Moves an array by whole pixels, filling with zeros."""
    out = np.zeros_like(a)
    h, w = a.shape[:2]
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = a[ys, xs]
    return out


def downsample(a, ss):
    h, w = a.shape[0] // ss, a.shape[1] // ss
    return a.reshape(h, ss, w, ss, *a.shape[2:]).mean(axis=(1, 3))


def shape_mask(w, h, draw, ss=4):
    """Antialiased coverage (0..1) of whatever `draw(d, s)` fills at scale s."""
    im = Image.new("L", (w * ss, h * ss), 0)
    draw(ImageDraw.Draw(im), ss)
    return downsample(np.asarray(im, np.float64) / 255.0, ss)


def rrect(x, y, w, h, r, ss=4):
    """Draw function for a rounded rectangle covering pixels x..x+w-1, y..y+h-1."""

    def draw(d, s):
        d.rounded_rectangle((x * s, y * s, (x + w) * s - 1, (y + h) * s - 1), radius=r * s, fill=255)

    return draw


def ellipse(cx, cy, rx, ry):
    def draw(d, s):
        d.ellipse(((cx - rx) * s, (cy - ry) * s, (cx + rx) * s - 1, (cy + ry) * s - 1), fill=255)

    return draw


def text_mask(w, h, text, fnt_path, size, x, y, shear=0.0, ss=4, anchor="la"):
    """Coverage of `text` drawn at (x, y), optionally slanted by `shear` (italic)."""
    im = Image.new("L", (w * ss, h * ss), 0)
    ImageDraw.Draw(im).text((x * ss, y * ss), text, fill=255, font=font(fnt_path, size * ss), anchor=anchor)
    if shear:
        # Slant about row y so the letters stay where they were put.
        im = im.transform(im.size, Image.AFFINE, (1, shear, -shear * y * ss, 0, 1, 0), Image.BICUBIC)
    return downsample(np.asarray(im, np.float64) / 255.0, ss)


def over(img, mask, colour, opacity=1.0):
    m = np.clip(mask * opacity, 0.0, 1.0)[..., None]
    return img * (1.0 - m) + np.asarray(colour, np.float64) * m


def lighten(img, mask, amount):
    return img + np.asarray(amount, np.float64) * mask[..., None]


def darken(img, mask, factor):
    return img * (1.0 - np.clip(mask * factor, 0.0, 1.0))[..., None]


def to_u8(img):
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def grid(w, h, ss):
    """Sample centres of a supersampled w×h picture, in picture pixels."""
    ys, xs = np.mgrid[0 : h * ss, 0 : w * ss]
    return (xs + 0.5) / ss, (ys + 0.5) / ss


# ---------------------------------------------------------- brushed metal


def brushed_metal(w, h, seed, base=PANEL, amp=5.0, streak=26.0):
    """Horizontally brushed metal: long streaks, fine grain, a soft sheen."""
    rng = np.random.RandomState(seed)
    # Noise with a margin, so that the blur's repeated edges stay outside.
    m = int(3 * streak) + 8
    streaks = blur(rng.standard_normal((h, w + 2 * m)), streak, 0.35)[:, m : m + w]
    streaks /= streaks.std()
    grain = blur(rng.standard_normal((h, w + 16)), 2.0, 0.0)[:, 8 : 8 + w]
    grain /= grain.std()
    lum = amp * streaks + 0.45 * amp * grain
    img = np.asarray(base, np.float64)[None, None, :] + lum[..., None]
    ys, xs = np.mgrid[0:h, 0:w] / max(w, h)
    # Light from the upper left, a broad diagonal sheen and a darker foot.
    sheen = np.exp(-(((xs * 0.8 + ys) - 0.35) ** 2) / 0.05)
    light = 1.0 + 0.10 * sheen - 0.10 * (ys * max(w, h) / h)
    return img * light[..., None]


def calm(img, mask, base, keep):
    """Flattens the texture inside `mask` towards `base`, keeping `keep` of it."""
    flat = np.asarray(base, np.float64)[None, None, :] + keep * (img - img.mean(axis=(0, 1)))
    return img * (1 - mask[..., None]) + flat * mask[..., None]


def recess(img, mask, floor=RECESS, keep=0.35, shadow=0.55, rim=55.0):
    """Sinks the area under `mask` into the panel: darker floor, an inner
    shadow along the top and left, a bright rim along the bottom and right."""
    img = calm(img, mask, floor, keep)
    inner = mask * (1.0 - blur(shift(mask, 2, 2), 1.3))
    img = darken(img, np.clip(inner, 0, 1), shadow)
    lower_rim = np.clip(shift(mask, 1, 1) - mask, 0, 1)
    upper_rim = np.clip(shift(mask, -1, -1) - mask, 0, 1)
    img = lighten(img, lower_rim, rim)
    return darken(img, upper_rim, 0.35)


def raise_plate(img, mask, lift=10.0, rim=40.0):
    """Lifts the area under `mask` a little: lighter face, bevelled edges."""
    img = lighten(img, mask, lift)
    top = np.clip(mask - shift(mask, 1, 1), 0, 1)
    bottom = np.clip(mask - shift(mask, -1, -1), 0, 1)
    img = lighten(img, top, rim)
    img = darken(img, bottom, 0.45)
    shade = np.clip(blur(shift(mask, 2, 3), 1.6) - mask, 0, 1)
    return darken(img, shade, 0.5)


def engrave_text(img, mask, colour, depth=0.6, rim=35.0):
    """Text cut into the metal: dark letters with a light lower edge."""
    img = lighten(img, np.clip(shift(mask, 0, 1) - mask, 0, 1), rim)
    return over(img, mask, colour, depth)


# ------------------------------------------------------------ background

BG_W, BG_H = 529, 337
SLIDER_COLUMNS = (8, 88, 168)  # left edges, y 32, 73 × 273
SLIDER_X = (25, 109, 188)  # slider controls, y 60, 30 × 217
SLIDER_Y, SLIDER_H, KNOB_W = 60, 217, 14


def knob_line_y(offset):
    """Window row of the knob's anchor for a given knob offset."""
    return SLIDER_Y + offset + KNOB_W // 2


def detent_rows():
    travel = SLIDER_H - KNOB_W - 1
    return [knob_line_y(p * travel // 100) for p in (0, 25, 50, 75, 100)]


OVERFLOW_LAMP_AT = (263, 40)  # suggested place of the 16 × 16 lamp in its group


def background():
    w, h = BG_W, BG_H
    img = brushed_metal(w, h, seed=1)

    def sink(x, y, bw, bh, r, **kw):
        nonlocal img
        img = recess(img, shape_mask(w, h, rrect(x, y, bw, bh, r)), **kw)

    # Progress bar strip.
    sink(4, 6, 439, 21, 3, floor=RECESS * 0.8, keep=0.15)

    for cx in SLIDER_COLUMNS:
        # The column's shallow tray, a readout window at its foot.
        sink(cx, 32, 73, 273, 5, floor=PANEL * 0.78, keep=0.6, shadow=0.45, rim=40.0)
        sink(cx + 5, 284, 63, 18, 3, floor=RECESS * 0.7, keep=0.1)
    for sx in SLIDER_X:
        gx = sx + 15
        top, bottom = knob_line_y(0) - 5, knob_line_y(SLIDER_H - KNOB_W - 1) + 5
        sink(gx - 3, top, 6, bottom - top, 3, floor=np.array([10.0, 11.0, 12.0]), keep=0.0, shadow=0.7, rim=45.0)
        for i, row in enumerate(detent_rows()):
            length = 7 if i % 2 == 0 else 5
            tick = shape_mask(w, h, rrect(gx - 12 - length - 1, row, length, 1, 0))
            img = darken(img, tick, 0.6)
            img = lighten(img, shift(tick, 0, 1), 35.0)

    # Overflow lamp group with the lamp's socket, and the switch's well.
    sink(256, 32, 89, 33, 4, floor=PANEL * 0.78, keep=0.6, shadow=0.45, rim=40.0)
    lx, ly = OVERFLOW_LAMP_AT
    socket = shape_mask(w, h, ellipse(lx + 8, ly + 8, 10, 10))
    img = recess(img, socket, floor=RECESS * 0.7, keep=0.1, shadow=0.6)
    sink(350, 30, 92, 36, 7, floor=RECESS * 0.8, keep=0.1)

    # Seats of the buttons.
    for bx in (255, 320, 384):
        sink(bx - 2, 70, 61, 53, 5, floor=PANEL * 0.7, keep=0.4, shadow=0.4, rim=35.0)
    for bx in (256, 352):
        sink(bx - 2, 126, 93, 29, 5, floor=PANEL * 0.7, keep=0.4, shadow=0.4, rim=35.0)

    # Information panel: deep and quiet, text goes on it.
    sink(254, 158, 189, 149, 5, floor=RECESS * 0.75, keep=0.08, shadow=0.5)

    return to_u8(img)


# ------------------------------------------------------------------ sprites


def sprite(rgb_ss, alpha_ss, ss, under, threshold=0.3):
    """Folds a supersampled drawing into an opaque bitmap with white outside.

    Edge pixels are mixed with `under` (the panel the sprite sits on), since
    the bitmap has no partial transparency; pixels mostly outside become white,
    the transparent colour. No pixel inside is pure white."""
    a = alpha_ss[..., None]
    cov = downsample(alpha_ss, ss)
    colour = downsample(rgb_ss * a, ss) / np.maximum(cov, 1e-9)[..., None]
    out = colour * cov[..., None] + np.asarray(under, np.float64) * (1 - cov[..., None])
    out = to_u8(out)
    inside = cov >= threshold
    white = np.all(out == 255, axis=-1) & inside
    out[white] = (254, 254, 252)
    out[~inside] = 255
    return out


def save_bmp(pixels, name):
    Image.fromarray(pixels, "RGB").save(HERE / name, format="BMP")


def overflow_lamps():
    ss, size = 16, 16
    x, y = grid(size, size, ss)
    c = size / 2.0
    r = np.hypot(x - c, y - c)
    alpha = (r <= 7.7).astype(np.float64)
    bezel = r > 6.0
    # Chrome bezel, lit from the upper left.
    ang = ((x - c) + (y - c)) / np.maximum(r, 1e-6)
    ring = 120.0 - 55.0 * ang + 25.0 * np.cos((r - 6.85) * 3.0)
    bezel_rgb = np.stack([ring, ring * 1.02, ring * 1.06], axis=-1)
    # Lens: a dome with its hot spot high on the left.
    hx, hy = c - 1.2, c - 1.6
    d = np.hypot(x - hx, y - hy) / 6.0
    glint = np.exp(-(np.hypot(x - (c - 2.2), y - (c - 2.6)) ** 2) / 1.4)
    lit = LAMP_RED[None, None, :] * (1.0 - 0.3 * np.clip(d, 0, 1))[..., None]
    lit = lit + np.array([0.0, 150.0, 110.0]) * np.exp(-(d**2) / 0.3)[..., None]
    lit = lit + np.array([0.0, 60.0, 70.0]) * glint[..., None]
    dark = np.array([92.0, 30.0, 30.0])[None, None, :] * (1.0 - 0.6 * np.clip(d, 0, 1))[..., None]
    dark = dark + np.array([70.0, 60.0, 62.0]) * glint[..., None]
    edge = np.clip((r - 5.2) / 0.8, 0, 1)[..., None]  # dark lip inside the bezel
    # The lit lens throws its light on the bezel too.
    bezel_lit = bezel_rgb * 0.75 + np.array([70.0, 8.0, 4.0])
    out = {}
    for name, lens, ring_rgb, lip in (("overflow_on.bmp", lit, bezel_lit, 0.3), ("overflow_off.bmp", dark, bezel_rgb, 0.55)):
        lens = lens * (1 - lip * edge)
        rgb = np.where(bezel[..., None], ring_rgb, lens)
        pixels = sprite(rgb, alpha, ss, RECESS * 0.7)
        save_bmp(pixels, name)
        out[name] = pixels
    return out


SWITCH_W, SWITCH_H = 88, 32


def switch_plates():
    w, h, ss = SWITCH_W, SWITCH_H, 4
    plate = shape_mask(w * ss, h * ss, rrect(0, 0, w * ss, h * ss, 7 * ss), ss=1)
    window_box = (4, 4, w - 8, h - 8)
    window = shape_mask(w * ss, h * ss, rrect(*(v * ss for v in window_box), 4 * ss), ss=1)
    # The plate's face: brushed metal a shade lighter than the panel.
    face = brushed_metal(w * ss, h * ss, seed=7, base=PANEL * 1.45, amp=5.0, streak=40.0)
    face = raise_plate(face, plate, lift=0.0, rim=30.0)
    # A bevel all round the frame, light on top, dark below.
    top_edge = np.clip(plate - shift(plate, 0, ss), 0, 1)
    bottom_edge = np.clip(plate - shift(plate, 0, -ss), 0, 1)
    face = lighten(face, top_edge, 45.0)
    face = darken(face, bottom_edge, 0.45)
    # Glass window.
    xs, ys = grid(w, h, ss)
    glass = np.array([16.0, 17.0, 19.0])[None, None, :] + (10.0 * np.clip(1 - (ys - 4) / 9, 0, 1))[..., None]
    inner_shadow = window * (1 - blur(shift(window, 2 * ss, 2 * ss), 1.5 * ss))
    face = over(face, window, 0) + glass * window[..., None]
    face = darken(face, np.clip(inner_shadow, 0, 1), 0.6)
    face = lighten(face, np.clip(shift(window, 0, ss) - window, 0, 1) * plate, 40.0)

    led_c = (14.0, h / 2.0)
    led_r = np.hypot(xs - led_c[0], ys - led_c[1])
    led = np.clip(4.0 - led_r, 0, 1)
    led_ring = np.clip(5.0 - led_r, 0, 1) - led
    text = text_mask(w * ss, h * ss, "Tesvia", SANS_BOLD, 15 * ss, 52 * ss, (h / 2.0 + 0.5) * ss, shear=-0.2, ss=1,
                     anchor="mm")

    out = {}
    for name, on in (("switch_on.bmp", True), ("switch_off.bmp", False)):
        img = face.copy()
        img = darken(img, led_ring, 0.5)
        if on:
            glow = blur(text, 2.2 * ss) * 0.9 + blur(led, 2.5 * ss) * 1.6
            img = lighten(img, window * np.clip(glow, 0, 1), AMBER * 0.45)
            hot = np.exp(-(((xs - 13.2) ** 2 + (ys - led_c[1] + 1.0) ** 2)) / 3.0)
            img = over(img, led, AMBER)
            img = lighten(img, led * hot, np.array([0.0, 50.0, 90.0]))
            img = over(img, text, AMBER)
            img = lighten(img, text * np.clip(blur(text, 0.6 * ss), 0, 1), np.array([0.0, 28.0, 40.0]))
        else:
            img = over(img, led, np.array([58.0, 42.0, 26.0]))
            glint = np.exp(-(((xs - 12.8) ** 2 + (ys - led_c[1] + 1.5) ** 2)) / 1.0)
            img = lighten(img, led * glint, 45.0)
            img = engrave_text(img, text, np.array([74.0, 72.0, 68.0]), depth=1.0, rim=0.0)
        pixels = sprite(img, plate, ss, RECESS * 0.8)
        save_bmp(pixels, name)
        out[name] = pixels
    return out


KNOB_SIZE = (25, 14)
KNOB_ANCHOR = (12, 5)


def knob():
    """A fader cap seen from the front and a little above: a silver top face
    with its indicator line on the anchor row, and a darker front edge."""
    (w, h), ss = KNOB_SIZE, 8
    xs, ys = grid(w, h, ss)
    body = shape_mask(w * ss, h * ss, rrect(0, 0, w * ss, h * ss, 3 * ss), ss=1)
    top_h = 11.0  # rows 0..10 face up, 11..13 face the viewer
    top = ys < top_h
    # Top face: brushed silver, slightly concave (darker towards the line).
    rng = np.random.RandomState(3)
    grain = blur(rng.standard_normal((h * ss, w * ss)), 6.0 * ss, 0.2 * ss)
    grain /= grain.std()
    v = 198.0 - 26.0 * (ys / top_h) + 4.0 * grain - 22.0 * np.exp(-((ys - 5.5) ** 2) / 10.0)
    v = v - 18.0 * np.abs((xs - w / 2.0) / (w / 2.0)) ** 3
    face = np.stack([v, v * 1.0, v * 1.03], axis=-1)
    # Front edge: in shadow.
    f = 92.0 - 18.0 * (ys - top_h) / 3.0
    front = np.stack([f, f, f * 1.04], axis=-1)
    rgb = np.where(top[..., None], face, front)
    # Rim highlight on the top edge and between the faces.
    rgb = lighten(rgb, ((ys < 1.0) & top).astype(float), 40.0)
    rgb = lighten(rgb, ((ys >= top_h - 1.0) & top).astype(float), 18.0)
    # Grip ridges above and below the line, the amber line on the anchor row.
    for row in (2, 8):
        rgb = darken(rgb, ((ys >= row) & (ys < row + 1) & (xs > 2) & (xs < w - 2)).astype(float), 0.22)
    ay = KNOB_ANCHOR[1]
    line = ((ys >= ay) & (ys < ay + 1) & (xs > 1) & (xs < w - 1)).astype(float)
    rgb = over(rgb, line, np.array([240.0, 150.0, 40.0]))
    rgb = darken(rgb, ((ys >= ay - 1) & (ys < ay) & (xs > 1) & (xs < w - 1)).astype(float), 0.25)
    pixels = sprite(rgb, body, ss, np.array([12.0, 13.0, 14.0]), threshold=0.4)
    save_bmp(pixels, "knob.bmp")
    return pixels


# ----------------------------------------------------------------- about box

ABOUT_W, ABOUT_H = 297, 249
ABOUT_SHOWN_H = 200  # the box shows this many rows


def about_picture(icon_rgba):
    w, h = ABOUT_W, ABOUT_H
    img = brushed_metal(w, h, seed=11)
    # A frame round the part the box shows, since the box has no border.
    frame = np.zeros((h, w))
    frame[0:ABOUT_SHOWN_H, :] = 1.0
    img = lighten(img, np.clip(frame - shift(frame, 1, 1), 0, 1), 45.0)
    img = darken(img, np.clip(frame - shift(frame, -1, -1), 0, 1), 0.6)

    title = text_mask(w, h, "Ruvo for Wave File", SANS_BOLD, 22, w / 2.0, 34, anchor="mm")
    img = darken(img, shift(title, 1, 2), 0.7)
    img = over(img, title, TEXT_LIGHT)
    sub = text_mask(w, h, "Tesvia Filter", SANS_BOLD, 15, w / 2.0, 62, shear=-0.2, anchor="mm")
    img = lighten(img, np.clip(blur(sub, 2.5), 0, 1), AMBER * 0.35)
    img = over(img, sub, AMBER)

    # An engraved rule with the filter's waveform running through it.
    rule = np.zeros((h, w))
    rule[84, 24 : w - 24] = 1.0
    img = darken(img, rule, 0.5)
    img = lighten(img, shift(rule, 0, 1), 30.0)
    wave_mask = shape_mask(w, h, wave_draw(w, 24, w - 24, 84, 8.0))
    img = lighten(img, np.clip(blur(wave_mask, 2.0), 0, 1), AMBER * 0.3)
    img = over(img, wave_mask, AMBER, 0.9)

    tagline = text_mask(w, h, "Sound enhancer for WAV and MP3", SANS, 9, 119, 105)
    img = over(img, tagline, np.array([176.0, 182.0, 190.0]))

    # The icon on the left, seated in a shallow well.
    well = shape_mask(w, h, rrect(22, 104, 84, 84, 14))
    img = recess(img, well, floor=PANEL * 0.75, keep=0.5, shadow=0.4, rim=35.0)
    icon = np.asarray(icon_rgba, np.float64)
    ia = icon[..., 3] / 255.0
    img[114:178, 32:96] = img[114:178, 32:96] * (1 - ia[..., None]) + icon[..., :3] * ia[..., None]

    maker = text_mask(w, h, "Korvane", SANS, 10, w - 14, ABOUT_SHOWN_H - 10, anchor="rs")
    img = engrave_text(img, maker, np.array([150.0, 154.0, 160.0]), depth=0.9, rim=0.0)
    return Image.fromarray(to_u8(img), "RGB")


def wave_draw(w, x0, x1, yc, amp):
    """Draw function of a damped, beating wave between x0 and x1 around row yc."""

    def draw(d, s):
        pts = []
        for i in range((x1 - x0) * 4 + 1):
            x = x0 + i / 4.0
            t = (x - x0) / (x1 - x0)
            env = np.sin(np.pi * t) ** 1.5
            y = yc + amp * env * (0.7 * np.sin(t * 38.0) + 0.3 * np.sin(t * 97.0))
            pts.append((x * s, y * s))
        d.line(pts, fill=255, width=int(1.4 * s), joint="curve")

    return draw


# ---------------------------------------------------------------------- icon


def icon(size):
    """The application icon: a metal tile with three faders and a wave."""
    ss = 4 if size <= 64 else 2
    big = size * ss
    u = big / 64.0  # drawing units: the 64-pixel design
    tile = shape_mask(big, big, rrect(2 * u, 2 * u, 60 * u, 60 * u, 12 * u), ss=1)
    img = brushed_metal(big, big, seed=5, base=PANEL * 1.15, amp=4.0, streak=6.0 * u)
    img = raise_plate(img, tile, lift=0.0, rim=45.0)
    xs, ys = grid(big, big, 1)
    faders = ((17, 0.3), (32, 0.62), (47, 0.45))
    for gx, _ in faders:
        slot = shape_mask(big, big, rrect((gx - 2) * u, 10 * u, 4 * u, 44 * u, 2 * u), ss=1)
        img = recess(img, slot, floor=np.array([10.0, 11.0, 12.0]), keep=0.0, shadow=0.7, rim=40.0)
    # The wave runs behind the caps.
    wave = shape_mask(big, big, icon_wave(u), ss=1)
    img = lighten(img, np.clip(blur(wave, 1.8 * u), 0, 1) * tile, AMBER * 0.35)
    img = over(img, wave * tile, AMBER)
    for gx, pos in faders:
        ky = 12 * u + pos * 36 * u
        cap = shape_mask(big, big, rrect((gx - 7) * u, ky, 14 * u, 8 * u, 2 * u), ss=1)
        shade = np.clip(blur(shift(cap, int(u), int(2 * u)), 1.2 * u) - cap, 0, 1)
        img = darken(img, shade, 0.7)
        rel = (ys - ky) / u
        v = np.where(rel < 6.0, 215.0 - 6.0 * rel, 110.0 - 8.0 * (rel - 6.0))
        cap_rgb = np.stack([v, v, v * 1.03], axis=-1)
        img = img * (1 - cap[..., None]) + cap_rgb * cap[..., None]
        line = shape_mask(big, big, rrect((gx - 6) * u, ky + 2.4 * u, 12 * u, 1.2 * u, 0), ss=1)
        img = over(img, line, np.array([240.0, 150.0, 40.0]))
    rgba = np.dstack([to_u8(downsample(img * tile[..., None], ss) / np.maximum(downsample(tile, ss), 1e-9)[..., None]),
                      to_u8(downsample(tile, ss) * 255.0)])
    return Image.fromarray(rgba, "RGBA")


def icon_wave(u):
    def draw(d, s):
        pts = []
        for i in range(0, 401):
            t = i / 400.0
            x = (6 + 52 * t) * u
            y = (32 + 10 * np.sin(t * 2 * np.pi * 1.5) * np.sin(np.pi * t)) * u
            pts.append((x * s, y * s))
        d.line(pts, fill=255, width=max(1, int(2.2 * u * s)), joint="curve")

    return draw


# ------------------------------------------------------------------- mock-up


def mockup(path, bg, lamps, switches, knob_px, about, icon64):
    """The window as the program will show it, the about box and the icon."""
    win_w, win_h, status_h = 450, 339, 24
    sheet = Image.new("RGB", (win_w + 24 + 500, win_h + 24), (90, 92, 96))
    win = Image.fromarray(bg, "RGB").crop((0, 0, win_w, win_h))
    d = ImageDraw.Draw(win)
    f9, f9b, f11 = font(SANS, 10), font(SANS_BOLD, 10), font(SANS, 11)

    d.rectangle((6, 8, 6 + 435 - 1, 8 + 17 - 1), outline=(70, 74, 80))
    d.rectangle((8, 10, 8 + 180, 8 + 17 - 3), fill=tuple(int(v) for v in AMBER * 0.85))

    def paste_keyed(px, x, y):
        m = ~np.all(px == 255, axis=-1)
        region = np.asarray(win, np.uint8).copy()
        h, w = px.shape[:2]
        sub = region[y : y + h, x : x + w]
        sub[m] = px[m]
        region[y : y + h, x : x + w] = sub
        return Image.fromarray(region, "RGB")

    titles = ("InputLevel", "Tesvia", "Balance")
    marks = (("100", "0"), ("b", "100"), ("Treble", "Bass"))
    readouts = ("0.0 dB", "50 %", "0")
    positions = (50, 50, 0)
    for i, cx in enumerate(SLIDER_COLUMNS):
        d.text((cx + 36, 40), titles[i], fill=TEXT_LIGHT, font=f9b, anchor="ma")
        d.text((cx + 69, 64), marks[i][0], fill=TEXT_LIGHT, font=f9, anchor="ra")
        d.text((cx + 69, 264), marks[i][1], fill=TEXT_LIGHT, font=f9, anchor="ra")
        d.text((cx + 36, 288), readouts[i], fill=TEXT_AMBER, font=f9b, anchor="ma")
    d.text((286, 42), "Overflow", fill=TEXT_LIGHT, font=f9)
    win = paste_keyed(lamps["overflow_on.bmp"], *OVERFLOW_LAMP_AT)
    win = paste_keyed(switches["switch_on.bmp"], 352, 32)
    travel = SLIDER_H - KNOB_W - 1
    for i, sx in enumerate(SLIDER_X):
        lo, hi = (-100, 100) if i == 2 else (0, 100)
        offset = (positions[i] - lo) * travel // (hi - lo)
        win = paste_keyed(knob_px, sx + 15 - KNOB_ANCHOR[0], SLIDER_Y + offset + KNOB_W // 2 - KNOB_ANCHOR[1])
    d = ImageDraw.Draw(win)
    for (bx, by, bw, bh, label) in ((255, 72, 57, 49, "Rewind"), (320, 72, 57, 49, "Stop"), (384, 72, 57, 49, "Play"),
                                    (256, 128, 89, 25, "Save"), (352, 128, 89, 25, "AutoLevel")):
        d.rounded_rectangle((bx, by, bx + bw - 1, by + bh - 1), radius=3, fill=(206, 208, 212), outline=(40, 42, 46))
        d.text((bx + bw // 2, by + bh // 2), label, fill=(20, 20, 20), font=f9, anchor="mm")
    d.multiline_text((264, 168), "Ruvo for Wave File\n\nsong.mp3\nMPEG-1 Layer III\n44100 Hz  stereo\n3:42",
                     fill=TEXT_LIGHT, font=f9, spacing=4)
    d.rectangle((0, win_h - status_h, win_w - 1, win_h - 1), fill=(222, 222, 222))
    d.line((win_w - 50, win_h - status_h + 3, win_w - 50, win_h - 4), fill=(150, 150, 150))
    d.text((6, win_h - status_h + 5), "Tesvia Filter ON/OFF", fill=(20, 20, 20), font=f9)
    d.text((win_w - 44, win_h - status_h + 5), "play", fill=(20, 20, 20), font=f9)
    sheet.paste(win, (12, 12))

    box = Image.new("RGB", (300, 200), (40, 42, 46))
    box.paste(about.crop((0, 0, 297, 200)), (1, 0))
    bd = ImageDraw.Draw(box)
    bd.text((120, 122), " Ver.1.0.1.0", fill=TEXT_LIGHT, font=f11)
    bd.rounded_rectangle((123, 146, 123 + 46 - 1, 146 + 23 - 1), radius=3, fill=(206, 208, 212), outline=(40, 42, 46))
    bd.text((146, 157), "OK", fill=(20, 20, 20), font=f9, anchor="mm")
    sheet.paste(box, (win_w + 36, 12))
    sheet.paste(icon64, (win_w + 36, 224), icon64)
    small = icon64.resize((32, 32), Image.LANCZOS)
    sheet.paste(small, (win_w + 36, 300), small)

    # Every state of the lamps and the knob, three times the size, on the
    # colour they sit on.
    x = win_w + 36 + 76
    for px in (lamps["overflow_on.bmp"], lamps["overflow_off.bmp"], knob_px):
        tile = Image.fromarray(np.where(np.all(px == 255, axis=-1)[..., None], RECESS.astype(np.uint8), px), "RGB")
        sheet.paste(tile.resize((tile.width * 3, tile.height * 3), Image.NEAREST), (x, 224))
        x += tile.width * 3 + 8
    for i, name in enumerate(("switch_on.bmp", "switch_off.bmp")):
        px = switches[name]
        tile = Image.fromarray(np.where(np.all(px == 255, axis=-1)[..., None], RECESS.astype(np.uint8), px), "RGB")
        sheet.paste(tile.resize((tile.width * 2, tile.height * 2), Image.NEAREST), (win_w + 36 + 76 + i * 184, 280))
    sheet.save(path)


# ---------------------------------------------------------------------- main


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mockup", help="also write a mock-up of the window to this PNG file")
    args = parser.parse_args()

    bg = background()
    Image.fromarray(bg, "RGB").save(HERE / "background.jpg", format="JPEG", quality=92, subsampling=0)
    lamps = overflow_lamps()
    switches = switch_plates()
    knob_px = knob()
    icons = {size: icon(size) for size in (48, 64, 128, 256)}
    icons[48].save(HERE / "icon-48.png", format="PNG")
    icons[64].save(HERE / "icon.png", format="PNG")
    icons[128].save(HERE / "icon-128.png", format="PNG")
    icons[256].save(HERE / "icon-256.png", format="PNG")
    about = about_picture(icons[64])
    about.save(HERE / "about.png", format="PNG")
    if args.mockup:
        mockup(args.mockup, np.asarray(Image.open(HERE / "background.jpg").convert("RGB")), lamps, switches, knob_px,
               about, icons[64])


if __name__ == "__main__":
    main()
