#!/usr/bin/env python3
"""Draws assets/Quenabel.pcx, the demonstration's picture: a 100 x 100, 256-colour PCX.

A little scene with an obvious up and down: a sky that darkens towards the top, a sun with thin
rays, a house with a red roof and a finely checkered window, a striped field, a picket fence of
one-pixel lines and a tree. Every palette entry is used by some ramp, and entry 255 is the one
pure white, the unique brightest colour once the components are cut to 6 bits, so the captions
(drawn in the brightest colour) stay legible.

Deterministic, standard library only:  python3 tools/make_quenabel.py [output.pcx]
"""

import math
import os
import struct
import sys

SIZE = 100
WHITE = 255


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def ramp(palette, first, count, start, end):
    """Fills count entries from first with a gradient from start to end."""
    for i in range(count):
        palette[first + i] = lerp(start, end, i / max(1, count - 1))


def build_palette():
    palette = [(0, 0, 0)] * 256
    ramp(palette, 1, 60, (18, 30, 110), (150, 205, 245))  # sky, one entry per row
    ramp(palette, 61, 32, (252, 240, 150), (235, 110, 10))  # sun, centre outwards
    ramp(palette, 93, 40, (120, 200, 60), (70, 150, 30))  # light field stripes, per row
    ramp(palette, 133, 40, (60, 130, 40), (25, 80, 15))  # dark field stripes, per row
    ramp(palette, 173, 32, (200, 40, 30), (110, 15, 20))  # roof, top down
    ramp(palette, 205, 16, (230, 190, 120), (170, 120, 70))  # walls, left to right
    ramp(palette, 221, 8, (240, 225, 200), (160, 140, 110))  # fence posts
    palette[229] = (20, 30, 90)  # window panes, dark
    palette[230] = (250, 230, 90)  # window panes, lit
    ramp(palette, 231, 8, (120, 70, 30), (70, 35, 10))  # door
    ramp(palette, 239, 8, (40, 160, 70), (10, 70, 30))  # tree crown
    ramp(palette, 247, 4, (120, 80, 40), (80, 50, 25))  # tree trunk
    palette[251] = (250, 220, 60)  # sun rays
    palette[252] = (90, 90, 100)  # chimney
    palette[253] = (200, 200, 210)  # smoke
    palette[254] = (150, 80, 200)  # flowers
    palette[WHITE] = (255, 255, 255)
    return palette


def draw(pixels, x, y, index):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        pixels[y * SIZE + x] = index


def draw_sky_and_field(pixels):
    for y in range(SIZE):
        for x in range(SIZE):
            if y < 60:
                index = 1 + y
            else:
                row = y - 60
                stripe = (row // 2) % 2  # two-pixel stripes show each method's sampling
                index = (133 if stripe else 93) + row
            pixels[y * SIZE + x] = index


def draw_sun(pixels):
    cx, cy, radius = 76, 17, 10
    for angle in range(0, 360, 30):  # rays: thin one-pixel lines
        a = math.radians(angle)
        for r in range(radius + 3, radius + 9):
            draw(pixels, round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), 251)
    for y in range(cy - radius, cy + radius + 1):
        for x in range(cx - radius, cx + radius + 1):
            d = math.hypot(x - cx, y - cy)
            if d <= radius:
                draw(pixels, x, y, WHITE if d < 2.5 else 61 + min(31, int(d / radius * 32)))


def draw_house(pixels):
    left, right, top, bottom = 12, 46, 45, 78
    for y in range(top, bottom):
        for x in range(left, right):
            draw(pixels, x, y, 205 + (x - left) * 16 // (right - left))
    apex_x, apex_y = (left + right) // 2, 24
    for y in range(apex_y, top):  # roof: a triangle wider than the walls
        half = (y - apex_y) * (right - left + 8) // (2 * (top - apex_y))
        for x in range(apex_x - half, apex_x + half + 1):
            draw(pixels, x, y, 173 + (y - apex_y) * 32 // (top - apex_y))
    for y in range(27, 38):  # chimney
        for x in range(37, 41):
            if pixels[y * SIZE + x] < 173:
                draw(pixels, x, y, 252)
    for i, (x, y) in enumerate([(40, 24), (42, 21), (41, 18), (44, 15), (43, 12)]):
        for dx, dy in [(0, 0), (1, 0), (0, 1), (1, 1)][: 4 - i // 2]:
            draw(pixels, x + dx, y + dy, 253)
    for y in range(51, 63):  # window: a one-pixel checker in a dark frame
        for x in range(17, 29):
            edge = y in (51, 62) or x in (17, 28) or x == 22 or y == 56
            draw(pixels, x, y, 0 if edge else (229 if (x + y) % 2 else 230))
    for y in range(58, bottom):  # door
        for x in range(34, 42):
            draw(pixels, x, y, 231 + (x - 34))
    draw(pixels, 40, 68, 230)  # door knob


def draw_fence(pixels):
    for x in range(52, 98, 2):  # one-pixel posts, one pixel apart
        for y in range(66, 79):
            draw(pixels, x, y, 221 + (x // 2) % 8)
    for y in (69, 75):  # rails
        for x in range(52, 98):
            draw(pixels, x, y, 224)


def draw_tree(pixels):
    for y in range(60, 90):
        for x in range(83, 87):
            draw(pixels, x, y, 247 + (x - 83))
    for y in range(38, 66):
        for x in range(70, 100):
            d = math.hypot((x - 85) / 13, (y - 52) / 13)
            if d <= 1:
                draw(pixels, x, y, 239 + min(7, int(d * 8)))


def draw_flowers(pixels):
    for i in range(14):
        x, y = 4 + (i * 37) % 92, 84 + (i * 11) % 14
        draw(pixels, x, y, 254)
        draw(pixels, x, y - 1, WHITE if i % 3 == 0 else 230)


def draw_picture():
    pixels = [0] * (SIZE * SIZE)
    draw_sky_and_field(pixels)
    draw_sun(pixels)
    draw_house(pixels)
    draw_fence(pixels)
    draw_tree(pixels)
    draw_flowers(pixels)
    return pixels


def encode_line(line):
    """Run-length encodes one line: runs of up to 63, and any byte of C0h or more as a run."""
    out = bytearray()
    i = 0
    while i < len(line):
        value, run = line[i], 1
        while i + run < len(line) and line[i + run] == value and run < 63:
            run += 1
        if run > 1 or value >= 0xC0:
            out += bytes((0xC0 | run, value))
        else:
            out.append(value)
        i += run
    return out


def pcx_bytes(pixels, palette):
    header = struct.pack(
        "<BBBBHHHHHH48sBBHHHH54s",
        10, 5, 1, 8,  # manufacturer, version, run-length encoding, bits per pixel
        0, 0, SIZE - 1, SIZE - 1,  # Xmin, Ymin, Xmax, Ymax
        72, 72, bytes(48), 0,  # dpi, 16-colour map (unused), reserved
        1, SIZE, 1, 0, 0, bytes(54),  # one plane, bytes per line, colour palette, screen size
    )
    data = bytearray(header)
    for y in range(SIZE):
        data += encode_line(pixels[y * SIZE:(y + 1) * SIZE])
    data.append(0x0C)
    for colour in palette:
        data += bytes(colour)
    return bytes(data)


def check_brightest(palette):
    sums = [sum(c >> 2 for c in colour) for colour in palette]
    best = max(sums)
    assert sums.count(best) == 1 and sums[WHITE] == best, "white must be the unique brightest"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "Quenabel.pcx")
    palette = build_palette()
    check_brightest(palette)
    with open(output, "wb") as f:
        f.write(pcx_bytes(draw_picture(), palette))


if __name__ == "__main__":
    main()
