#!/usr/bin/env python3
"""Builds the console font table (common/console_font.cpp) from the drawings.

The font is our own: 256 glyphs of 8 x 16 pixels in code page 437 order.
Printable ASCII, the symbols of 0x01-0x1F and most glyphs above 0x7F are
drawn by hand in glyphs_*.txt; the small letters with accents are composed
here from their base letters and accent drawings; box drawing, shades and
blocks are drawn here from their line descriptions.

    python3 tools/console_font/make_font.py            # writes the table
    python3 tools/console_font/make_font.py --png F    # also a preview picture
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUTPUT = os.path.join(ROOT, "common", "console_font.cpp")
WIDTH, HEIGHT = 8, 16


def blank():
    return [[0] * WIDTH for _ in range(HEIGHT)]


def read_drawings():
    glyphs = {}
    for name in sorted(os.listdir(HERE)):
        if not (name.startswith("glyphs_") and name.endswith(".txt")):
            continue
        lines = open(os.path.join(HERE, name)).read().splitlines()
        i = 0
        while i < len(lines):
            line = lines[i].strip()
            i += 1
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if words[0] != "glyph":
                sys.exit("%s:%d: expected a glyph header" % (name, i))
            code = int(words[1], 16)
            if code in glyphs:
                sys.exit("%s:%d: glyph %02X drawn twice" % (name, i, code))
            rows = lines[i:i + HEIGHT]
            i += HEIGHT
            if len(rows) != HEIGHT:
                sys.exit("%s: glyph %02X has fewer than 16 rows" % (name, code))
            pixels = []
            for r, row in enumerate(rows):
                if len(row) != WIDTH or set(row) - set(".#"):
                    sys.exit("%s: glyph %02X row %d is not 8 of '.#'" % (name, code, r))
                pixels.append([1 if c == "#" else 0 for c in row])
            glyphs[code] = pixels
    return glyphs


# Accents of the small letters: rows 2 and 3 (ring: 1 to 3), centred over a
# seven-pixel letter; cedilla below the baseline.
ACCENTS = {
    "acute": {2: "....##..", 3: "...##..."},
    "grave": {2: ".##.....", 3: "..##...."},
    "circumflex": {2: "..###...", 3: ".##.##.."},
    "diaeresis": {3: ".##.##.."},
    "ring": {1: "..###...", 2: "..#.#...", 3: "..###..."},
    "tilde": {2: ".##..#..", 3: "#..##..."},
    "cedilla": {12: "...##...", 13: ".###...."},
}

# (code, base letter, accent, horizontal shift of the accent)
COMPOSED = [
    (0x80, "C", "cedilla", 0), (0x81, "u", "diaeresis", 0), (0x82, "e", "acute", 0),
    (0x83, "a", "circumflex", 0), (0x84, "a", "diaeresis", 0), (0x85, "a", "grave", 0),
    (0x86, "a", "ring", 0), (0x87, "c", "cedilla", 0), (0x88, "e", "circumflex", 0),
    (0x89, "e", "diaeresis", 0), (0x8A, "e", "grave", 0), (0x8B, "dotless-i", "diaeresis", -1),
    (0x8C, "dotless-i", "circumflex", -1), (0x8D, "dotless-i", "grave", -1),
    (0x93, "o", "circumflex", 0), (0x94, "o", "diaeresis", 0), (0x95, "o", "grave", 0),
    (0x96, "u", "circumflex", 0), (0x97, "u", "grave", 0), (0x98, "y", "diaeresis", 0),
    (0xA0, "a", "acute", 0), (0xA1, "dotless-i", "acute", -1), (0xA2, "o", "acute", 0),
    (0xA3, "u", "acute", 0), (0xA4, "n", "tilde", 0),
]


def compose(glyphs):
    dotless = [row[:] for row in glyphs[ord("i")]]
    dotless[3] = [0] * WIDTH  # the dot
    for code, base, accent, shift in COMPOSED:
        pixels = [row[:] for row in (dotless if base == "dotless-i" else glyphs[ord(base)])]
        for r, row in ACCENTS[accent].items():
            for x, c in enumerate(row):
                if c == "#" and 0 <= x + shift < WIDTH:
                    pixels[r][x + shift] = 1
        glyphs[code] = pixels


# Box drawing: the arms (up, down, left, right) of each glyph, 0 none,
# 1 single line, 2 double line.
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
CX, CY = 3, 7  # centre column and row; double lines lie one pixel to each side


def box(up, down, left, right):
    p = blank()

    def vline(x, y0, y1):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            p[y][x] = 1

    def hline(y, x0, x1):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            p[y][x] = 1

    L, R, T, B = CX - 1, CX + 1, CY - 1, CY + 1

    def single_end(opposite, side_a, side_b, near, far):
        # A single line runs to the centre when it goes straight through,
        # to the near double line when double lines pass on both sides, and
        # to the far one at a corner with a double line.
        if opposite:
            return None
        if side_a == 2 and side_b == 2:
            return near
        if side_a == 2 or side_b == 2:
            return far
        return None

    if up == 1:
        end = single_end(down, left, right, T, B)
        vline(CX, 0, CY if end is None else end)
    if down == 1:
        end = single_end(up, left, right, B, T)
        vline(CX, 15, CY if end is None else end)
    if left == 1:
        end = single_end(right, up, down, L, R)
        hline(CY, 0, CX if end is None else end)
    if right == 1:
        end = single_end(left, up, down, R, L)
        hline(CY, 7, CX if end is None else end)

    # Double lines: each of the two runs to where it meets the lines of the
    # neighbouring arms, so that inner corners close and outer ones turn.
    def pick(first_cond, first, second_cond, second, default):
        if first_cond:
            return first
        if second_cond:
            return second
        return default

    if up == 2:
        vline(L, 0, pick(left == 2, T, right == 2, B, CY))
        vline(R, 0, pick(right == 2, T, left == 2, B, CY))
    if down == 2:
        vline(L, 15, pick(left == 2, B, right == 2, T, CY))
        vline(R, 15, pick(right == 2, B, left == 2, T, CY))
    if left == 2:
        hline(T, 0, pick(up == 2, L, down == 2, R, CX))
        hline(B, 0, pick(down == 2, L, up == 2, R, CX))
    if right == 2:
        hline(T, 7, pick(up == 2, R, down == 2, L, CX))
        hline(B, 7, pick(down == 2, R, up == 2, L, CX))
    return p


def pattern(even, odd):
    return [[(even if r % 2 == 0 else odd) >> (7 - x) & 1 for x in range(WIDTH)]
            for r in range(HEIGHT)]


def blocks(glyphs):
    glyphs[0xB0] = pattern(0x88, 0x22)  # light shade
    glyphs[0xB1] = pattern(0xAA, 0x55)  # medium shade
    glyphs[0xB2] = pattern(0xDD, 0x77)  # dark shade
    glyphs[0xDB] = [[1] * WIDTH for _ in range(HEIGHT)]
    glyphs[0xDC] = [[1 if r >= 8 else 0] * WIDTH for r in range(HEIGHT)]
    glyphs[0xDD] = [[1 if x < 4 else 0 for x in range(WIDTH)] for _ in range(HEIGHT)]
    glyphs[0xDE] = [[1 if x >= 4 else 0 for x in range(WIDTH)] for _ in range(HEIGHT)]
    glyphs[0xDF] = [[1 if r < 8 else 0] * WIDTH for r in range(HEIGHT)]
    for code, arms in BOX.items():
        glyphs[code] = box(*arms)
    for code in (0x00, 0x20, 0xFF):  # blank, space, no-break space
        glyphs[code] = blank()


def build():
    glyphs = read_drawings()
    compose(glyphs)
    blocks(glyphs)
    missing = [c for c in range(256) if c not in glyphs]
    if missing:
        sys.exit("glyphs missing: " + " ".join("%02X" % c for c in missing))
    table = []
    for code in range(256):
        for row in glyphs[code]:
            table.append(sum(bit << (7 - x) for x, bit in enumerate(row)))
    return table


def write_table(table):
    out = []
    out.append("// The console font: 256 glyphs of 8 x 16 pixels in code page 437 order,")
    out.append("// 16 bytes per glyph, row 0 at the top, bit 7 the leftmost pixel.")
    out.append("// Our own drawing: made by tools/console_font/make_font.py from the")
    out.append("// drawings beside it. Do not edit by hand; change the drawings and run")
    out.append("// the script again.")
    out.append('#include "common/text_console.h"')
    out.append("")
    out.append("namespace common {")
    out.append("")
    out.append("const uint8_t kConsoleFont[256 * 16] = {")
    for code in range(256):
        row = table[code * 16:code * 16 + 16]
        out.append("    " + ", ".join("0x%02X" % b for b in row) + ",  // %02X" % code)
    out.append("};")
    out.append("")
    out.append("}  // namespace common")
    with open(OUTPUT, "w") as f:
        f.write("\n".join(out) + "\n")


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b) tuples."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def preview(table, path, scale=3):
    # 16 x 16 glyphs with a one-pixel grey grid between the cells.
    cw, ch = WIDTH + 1, HEIGHT + 1
    w, h = 16 * cw + 1, 16 * ch + 1
    img = [[(90, 90, 90)] * w for _ in range(h)]
    for code in range(256):
        gx, gy = (code % 16) * cw + 1, (code // 16) * ch + 1
        for r in range(HEIGHT):
            b = table[code * 16 + r]
            for x in range(WIDTH):
                img[gy + r][gx + x] = (255, 255, 255) if b >> (7 - x) & 1 else (0, 0, 0)
    big = [[px for px in row for _ in range(scale)] for row in img for _ in range(scale)]
    write_png(path, w * scale, h * scale, big)


if __name__ == "__main__":
    font = build()
    write_table(font)
    if len(sys.argv) == 3 and sys.argv[1] == "--png":
        preview(font, sys.argv[2])
