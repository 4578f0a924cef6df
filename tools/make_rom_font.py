#!/usr/bin/env python3
"""Generates the emulated video ROM's 8 x 8 font: all 256 codes of code page 437.

Sources (see docs/font.md):
  - codes 20h to 7Eh: Schumacher Clean Bold 8x8 (clB8x8.pcf.gz, Debian package xfonts-base,
    Copyright 1989 Dale Schumacher, permissive licence), read through pcf2bdf;
  - the accented lowercase letters: those letters, one row lower, under accents drawn here;
  - the box-drawing characters: computed from their arms (single or double, up, down, left,
    right);
  - the shades and blocks: computed;
  - everything else (the symbols of 01h to 1Fh and 7Fh, the capitals with accents, the
    currency signs, the Greek letters and the mathematical signs): drawn here.

Usage:
  make_rom_font.py [--font clB8x8.pcf.gz] [--write platform/pc/rom_font.cpp] [--png table.png]

--write replaces the glyph table between the GENERATED markers of the C++ file; --png renders
the 16 x 16 table at 4x (needs PIL) to look at.
"""

import argparse
import gzip
import os
import subprocess
import sys
import tempfile

DEFAULT_FONT = "/usr/share/fonts/X11/misc/clB8x8.pcf.gz"
BEGIN_MARK = "// BEGIN GENERATED GLYPHS (tools/make_rom_font.py)"
END_MARK = "// END GENERATED GLYPHS"


# ---- Reading the source font ----


def bdf_text(font_path):
    """The font as BDF text: PCF files go through pcf2bdf (Debian package pcf2bdf)."""
    raw = gzip.open(font_path).read() if font_path.endswith(".gz") else open(font_path, "rb").read()
    if raw.startswith(b"STARTFONT"):
        return raw.decode("latin-1")
    with tempfile.NamedTemporaryFile(suffix=".pcf", delete=False) as pcf:
        pcf.write(raw)
    try:
        return subprocess.run(["pcf2bdf", pcf.name], check=True, capture_output=True).stdout.decode(
            "latin-1")
    finally:
        os.unlink(pcf.name)


def parse_bdf(text):
    """Code -> 8 row bytes (bit 7 leftmost) for an 8 x 8 BDF font with ascent 7, descent 1."""
    glyphs = {}
    lines = iter(text.splitlines())
    box = None
    for line in lines:
        if line.startswith("FONTBOUNDINGBOX"):
            box = [int(v) for v in line.split()[1:]]
        if not line.startswith("STARTCHAR"):
            continue
        code, bbx, rows = None, None, []
        for line in lines:
            if line.startswith("ENCODING"):
                code = int(line.split()[1])
            elif line.startswith("BBX"):
                bbx = [int(v) for v in line.split()[1:]]
            elif line == "BITMAP":
                for line in lines:
                    if line.startswith("ENDCHAR"):
                        break
                    rows.append(int(line, 16))
                break
        width, height, x_off, y_off = bbx
        assert box[1] == 8 and box[3] == -1 and width <= 8, "expected an 8 x 8 font"
        cell = [0] * 8
        top = (box[1] + box[3]) - (height + y_off)
        for r, value in enumerate(rows):
            value = (value >> x_off) if x_off >= 0 else (value << -x_off)
            if 0 <= top + r < 8:
                cell[top + r] = value & 0xFF
        glyphs[code] = cell
    return glyphs


# ---- Drawn glyphs ----


def art(picture):
    """8 rows of '#' (set) and '.' (clear), given as one string of 8 words."""
    rows = picture.split()
    assert len(rows) == 8 and all(len(r) == 8 for r in rows), picture
    return [int(r.replace("#", "1").replace(".", "0"), 2) for r in rows]


DRAWN = {
    # Symbols of the control codes.
    0x01: "..####.. .#....#. #.#..#.# #......# #.#..#.# #..##..# .#....#. ..####..",
    0x02: "..####.. .######. ##.##.## ######## ##.##.## ###..### .######. ..####..",
    0x03: "..##.##. .####### .####### .####### ..#####. ...###.. ....#... ........",
    0x04: "....#... ...###.. ..#####. .####### ..#####. ...###.. ....#... ........",
    0x05: "...##... ..####.. ..####.. ##.##.## ######## ##.##.## ...##... ..####..",
    0x06: "...##... ..####.. .######. ######## ######## ...##... ..####.. ........",
    0x07: "........ ........ ...##... ..####.. ..####.. ...##... ........ ........",
    0x09: "........ ..####.. .##..##. .#....#. .#....#. .##..##. ..####.. ........",
    0x0B: "....#### ......## ..####.# .##..##. .##..##. .##..##. ..####.. ........",
    0x0C: "..####.. .##..##. .##..##. .##..##. ..####.. ...##... .######. ...##...",
    0x0D: "....##.. ....###. ....##.# ....##.. ....##.. ..####.. .#####.. ..###...",
    0x0E: "..###### ..##...# ..###### ..##...# ..##...# ####.### ####.### .##...#.",
    0x0F: "#..##..# .######. .##..##. ###..### .##..##. .######. #..##..# ........",
    0x10: "#....... ###..... #####... #######. #####... ###..... #....... ........",
    0x11: ".......# .....### ...##### .####### ...##### .....### .......# ........",
    0x12: "...##... ..####.. .######. ...##... ...##... .######. ..####.. ...##...",
    0x13: ".##..##. .##..##. .##..##. .##..##. .##..##. ........ .##..##. ........",
    0x14: "..###### .####.## .####.## ..###.## ....#.## ....#.## ....#.## ........",
    0x15: "..#####. .##..... ..####.. .##..##. ..####.. .....##. .#####.. ........",
    0x16: "........ ........ ........ ........ .####### .####### .####### ........",
    0x17: "..####.. .######. ...##... ...##... ...##... .######. ..####.. ########",
    0x18: "...##... ..####.. .######. ...##... ...##... ...##... ...##... ........",
    0x19: "...##... ...##... ...##... ...##... .######. ..####.. ...##... ........",
    0x1A: "........ ....##.. .....##. .####### .....##. ....##.. ........ ........",
    0x1B: "........ ..##.... .##..... #######. .##..... ..##.... ........ ........",
    0x1C: "........ ........ .##..... .##..... .##..... .####### ........ ........",
    0x1D: "........ ..#..#.. .##..##. ######## .##..##. ..#..#.. ........ ........",
    0x1E: "...##... ...##... ..####.. ..####.. .######. .######. ######## ........",
    0x1F: "######## .######. .######. ..####.. ..####.. ...##... ...##... ........",
    0x7F: "...##... ..####.. .##..##. ##....## ##....## ##....## ######## ........",
    # Capitals with accents, letters of other languages, currency, punctuation.
    0x8E: ".##..##. ........ ..####.. .##..##. .######. .##..##. .##..##. ........",
    0x8F: "...##... ..#..#.. ..####.. .##..##. .######. .##..##. .##..##. ........",
    0x90: ".....##. ....##.. .####### .##..... .######. .##..... .####### ........",
    0x91: "........ ........ .###.##. ....##.# .####### ##..##.. .###.### ........",
    0x92: "..###### .##.##.. ##..##.. #######. ##..##.. ##..##.. ##..#### ........",
    0x99: ".##...## ........ ..#####. .##...## .##...## .##...## ..#####. ........",
    0x9A: ".##...## ........ .##...## .##...## .##...## .##...## ..#####. ........",
    0x9B: "....#... ..#####. .##.#... .##.#... .##.#... ..#####. ....#... ........",
    0x9C: "...####. ..##..## ..##.... .#####.. ..##.... ..##.... .####### ........",
    0x9D: ".##..##. .##..##. ..####.. .######. ...##... .######. ...##... ........",
    0x9E: "####.... ##.##... ####..#. ##...### ##....#. ##....#. ##.....# ........",
    0x9F: "....#### ...##... ...##... .######. ...##... ...##... ...##... .####...",
    0xA5: "...##.#. ..#.##.. .##...## .###..## .##.#.## .##..### .##...## ........",
    0xA6: "..####.. .....##. ..#####. .##..##. ..#####. ........ .######. ........",
    0xA7: "..####.. .##..##. .##..##. .##..##. ..####.. ........ .######. ........",
    0xA9: "........ ........ .####### .##..... .##..... ........ ........ ........",
    0xAA: "........ ........ .####### ......## ......## ........ ........ ........",
    0xAB: ".#....#. ##...#.. .#..#... .#.#.... ..#.###. .#.....# #....##. ....####",
    0xAC: ".#....#. ##...#.. .#..#... .#.#.... ..#...#. .#...##. #...#### ......#.",
    0xAE: "........ ..##..## .##..##. ##..##.. .##..##. ..##..## ........ ........",
    0xAF: "........ ##..##.. .##..##. ..##..## .##..##. ##..##.. ........ ........",
    # Greek letters and mathematical signs.
    0xE0: "........ ........ ..###.## .##.###. .##..##. .##.###. ..###.## ........",
    0xE1: "..####.. .##..##. .##..##. .##.##.. .##..##. .##..##. .##.##.. .##.....",
    0xE2: ".####### .##...## .##..... .##..... .##..... .##..... .##..... ........",
    0xE3: "........ ........ ######## .##..##. .##..##. .##..##. .##..##. ........",
    0xE4: ".####### .##...## ..##.... ...##... ..##.... .##...## .####### ........",
    0xE5: "........ ........ ..###### .##.##.. .##..##. .##..##. ..####.. ........",
    0xE6: "........ ........ .##..##. .##..##. .##..##. .##..##. .#####.# .##.....",
    0xE7: "........ ........ .######. ...##... ...##... ...##... ....###. ........",
    0xE8: "...##... .######. ##.##.## ##.##.## ##.##.## .######. ...##... ........",
    0xE9: "..####.. .##..##. ##....## ######## ##....## .##..##. ..####.. ........",
    0xEA: "..####.. .##..##. ##....## ##....## .##..##. ..#..#.. ###..### ........",
    0xEB: "...####. ..##.... ...##... ..#####. .##..##. .##..##. ..####.. ........",
    0xEC: "........ ........ .##..##. #..##..# #..##..# .##..##. ........ ........",
    0xED: ".....##. ....##.. .######. ##.##.## ##.##.## .######. .##..... ##......",
    0xEE: "........ ........ ..#####. .##..... .#####.. .##..... ..#####. ........",
    0xEF: "........ ..####.. .##..##. .##..##. .##..##. .##..##. .##..##. ........",
    0xF0: "........ .######. ........ .######. ........ .######. ........ ........",
    0xF1: "...##... ...##... .######. ...##... ...##... ........ .######. ........",
    0xF2: ".##..... ..##.... ...##... ..##.... .##..... ........ .######. ........",
    0xF3: "....##.. ...##... ..##.... ...##... ....##.. ........ .######. ........",
    0xF4: "....###. ...##.## ...##.## ...##... ...##... ...##... ...##... ...##...",
    0xF5: "...##... ...##... ...##... ...##... ...##... ##.##... ##.##... .###....",
    0xF6: "........ ...##... ........ .######. ........ ...##... ........ ........",
    0xF7: "........ .###..## ##..###. ........ .###..## ##..###. ........ ........",
    0xF8: "..###... .##.##.. ..###... ........ ........ ........ ........ ........",
    0xF9: "........ ........ ........ ...##... ...##... ........ ........ ........",
    0xFA: "........ ........ ........ ........ ...##... ........ ........ ........",
    0xFB: "....#### ....##.. ....##.. ....##.. ##.##... .####... ..##.... ........",
    0xFC: ".####... .##.##.. .##.##.. .##.##.. ........ ........ ........ ........",
    0xFD: ".###.... ....##.. ..###... .##..... .#####.. ........ ........ ........",
    0xFE: "........ ........ ..####.. ..####.. ..####.. ..####.. ........ ........",
}

# Accents over lowercase letters: rows 0 and 1 (the ring takes row 2 too).
ACCENTS = {
    "acute": ".....##. ....##..",
    "grave": "..##.... ...##...",
    "circumflex": "...##... .##..##.",
    "diaeresis": "........ .##..##.",
    "ring": "...##... ..#..#.. ...##...",
    "tilde": "..###.#. .#.###..",
}

# Code -> (base letter, accent).
ACCENTED = {
    0x81: ("u", "diaeresis"), 0x82: ("e", "acute"), 0x83: ("a", "circumflex"),
    0x84: ("a", "diaeresis"), 0x85: ("a", "grave"), 0x86: ("a", "ring"),
    0x88: ("e", "circumflex"), 0x89: ("e", "diaeresis"), 0x8A: ("e", "grave"),
    0x8B: ("i", "diaeresis"), 0x8C: ("i", "circumflex"), 0x8D: ("i", "grave"),
    0x93: ("o", "circumflex"), 0x94: ("o", "diaeresis"), 0x95: ("o", "grave"),
    0x96: ("u", "circumflex"), 0x97: ("u", "grave"), 0x98: ("y", "diaeresis"),
    0xA0: ("a", "acute"), 0xA1: ("i", "acute"), 0xA2: ("o", "acute"),
    0xA3: ("u", "acute"), 0xA4: ("n", "tilde"),
}

CEDILLA = 0b00001100  # the hook under C and c, on row 7


def accented(font, letter, accent):
    """The letter one row lower under its accent: its first x-height row (row 2) moves down
    onto row 3 over the row that was there, so a blank row parts the accent from the letter."""
    body = list(font[ord(letter)])
    if letter == "i":
        body[0] = body[1] = 0  # the dotless i
    mark = [int(r.replace("#", "1").replace(".", "0"), 2) for r in ACCENTS[accent].split()]
    cell = [0, 0, 0, body[2], body[4], body[5], body[6], body[7]]
    for row, value in enumerate(mark):
        cell[row] |= value
    return cell


def rotated(glyph):
    """The glyph turned by 180 degrees and moved one column right (for the inverted ! and ?)."""
    flipped = [int(f"{row:08b}"[::-1], 2) for row in reversed(glyph)]
    return [(row >> 1) & 0xFF for row in flipped]


# ---- Computed glyphs: box drawing, shades and blocks ----

# Code -> arms (up, down, left, right): 0 none, 1 single, 2 double.
BOX = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}

LINES = {1: [3], 2: [2, 4]}  # where a single or a double line runs across the cell


def arm_end(kind, lane, across, before, after, towards_start):
    """Where one line of an arm stops: at the centre line when it meets a single line or no
    line; at the near line of a double crossing when that crossing goes on past it on the
    line's side (or through, for a single arm); else at its far line, turning the corner."""
    if across == 0 or across == 1:
        return 3
    near, far = (2, 4) if towards_start else (4, 2)
    if kind == 1:
        return near if (before and after) else far
    side_arm = before if lane == 2 else after
    return near if side_arm else far


def box_glyph(up, down, left, right):
    grid = [[0] * 8 for _ in range(8)]
    vertical, horizontal = max(up, down), max(left, right)
    for kind, towards_start in ((left, True), (right, False)):
        for row in LINES.get(kind, []):
            end = arm_end(kind, row, vertical, up, down, towards_start)
            for col in range(0, end + 1) if towards_start else range(end, 8):
                grid[row][col] = 1
    for kind, towards_start in ((up, True), (down, False)):
        for col in LINES.get(kind, []):
            end = arm_end(kind, col, horizontal, left, right, towards_start)
            for row in range(0, end + 1) if towards_start else range(end, 8):
                grid[row][col] = 1
    return [int("".join(map(str, r)), 2) for r in grid]


BLOCKS = {
    0xB0: [0x88, 0x22] * 4,  # light shade, a quarter of the pixels
    0xB1: [0xAA, 0x55] * 4,  # medium shade, half
    0xB2: [0x77, 0xDD] * 4,  # dark shade, three quarters
    0xDB: [0xFF] * 8,  # full block
    0xDC: [0x00] * 4 + [0xFF] * 4,  # lower half
    0xDD: [0xF0] * 8,  # left half
    0xDE: [0x0F] * 8,  # right half
    0xDF: [0xFF] * 4 + [0x00] * 4,  # upper half
}


def build(font):
    glyphs = [[0] * 8 for _ in range(256)]
    for code in range(0x20, 0x7F):
        glyphs[code] = list(font[code])
    for code, (letter, accent) in ACCENTED.items():
        glyphs[code] = accented(font, letter, accent)
    glyphs[0x80] = font[ord("C")][:7] + [CEDILLA]
    glyphs[0x87] = font[ord("c")][:7] + [CEDILLA]
    glyphs[0xA8] = rotated(font[ord("?")])
    glyphs[0xAD] = rotated(font[ord("!")])
    for code, arms in BOX.items():
        glyphs[code] = box_glyph(*arms)
    for code, rows in BLOCKS.items():
        glyphs[code] = rows
    for code, picture in DRAWN.items():
        glyphs[code] = art(picture)
    glyphs[0x08] = [~v & 0xFF for v in glyphs[0x07]]  # inverse bullet
    glyphs[0x0A] = [~v & 0xFF for v in glyphs[0x09]]  # inverse circle
    # 00h, 20h and FFh (no-break space) stay blank.
    return glyphs


# ---- Output ----


def cpp_table(glyphs):
    lines = [BEGIN_MARK]
    lines.append("// Generated from the Schumacher Clean Bold 8x8 font (Copyright 1989 Dale Schumacher;")
    lines.append("// permission notice in docs/font.md) and the drawings in tools/make_rom_font.py;")
    lines.append("// edit the script, not this table.")
    lines.append("constexpr std::array<uint8_t, 2048> kGlyphs = {")
    for code, rows in enumerate(glyphs):
        data = ", ".join(f"0x{v:02X}" for v in rows)
        lines.append(f"    {data},  // {code:02X}h")
    lines.append("};")
    lines.append(END_MARK)
    return "\n".join(lines)


def write_cpp(path, glyphs):
    text = open(path, encoding="utf-8").read()
    start, end = text.index(BEGIN_MARK), text.index(END_MARK) + len(END_MARK)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text[:start] + cpp_table(glyphs) + text[end:])


def write_png(path, glyphs, scale=4):
    from PIL import Image

    pitch = 9
    image = Image.new("RGB", (16 * pitch * scale, 16 * pitch * scale), (70, 70, 70))
    pixels = image.load()
    for code, rows in enumerate(glyphs):
        left, top = (code % 16) * pitch, (code // 16) * pitch
        for y, value in enumerate(rows):
            for x in range(8):
                colour = (255, 255, 255) if (value >> (7 - x)) & 1 else (0, 0, 0)
                for dy in range(scale):
                    for dx in range(scale):
                        pixels[(left + x) * scale + dx, (top + y) * scale + dy] = colour
    image.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default=DEFAULT_FONT)
    parser.add_argument("--write", metavar="CPP")
    parser.add_argument("--png", metavar="PNG")
    args = parser.parse_args()
    glyphs = build(parse_bdf(bdf_text(args.font)))
    if args.write:
        write_cpp(args.write, glyphs)
    if args.png:
        write_png(args.png, glyphs)
    if not args.write and not args.png:
        print(cpp_table(glyphs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
