#!/usr/bin/env python3
"""Draws the toolkit's built-in pictures and writes them as BMP files in
byte arrays (gui/builtin_bitmaps_data.cpp).

The pictures are our own drawing: three toolbar icons (Start, Pause, Stop)
and three drive-indicator strips (floppy, disk, ROM) of twelve 47 x 16
frames. Every picture is a 4-bit Windows BMP with a 16-entry palette.

    python3 tools/gui_bitmaps/make_bitmaps.py            # writes the table
    python3 tools/gui_bitmaps/make_bitmaps.py --png F    # also a preview picture
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "console_font"))
from make_font import write_png  # noqa: E402  (the font's preview writer)
OUTPUT = os.path.join(ROOT, "gui", "builtin_bitmaps_data.cpp")

# Toolbar colours.
MAGENTA = (252, 2, 252)  # the icons' ground, taken as transparent by the buttons
ARROW_GREEN = (4, 170, 84)
NEAR_BLACK = (4, 2, 4)
DARK_BLUE = (4, 2, 132)
BLUE = (4, 2, 252)
GREY = (132, 134, 132)
DARK_RED = (156, 2, 4)

# Indicator colours.
GROUND = (196, 198, 196)  # the strips' key colour
DARK = (68, 66, 68)
MID = (92, 90, 92)
STEEL = (116, 114, 116)
SURFACE = (164, 166, 164)  # the face, lit in the lamp's colour
WHITE = (252, 254, 252)
GREEN = (4, 254, 4)
RED = (252, 2, 4)
YELLOW = (252, 254, 4)

FRAME_W, FRAME_H = 47, 16


class Canvas:
    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with inclusive corners."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def hline(self, x0, x1, y, colour):
        self.fill(x0, y, x1, y, colour)

    def vline(self, x, y0, y1, colour):
        self.fill(x, y0, x, y1, colour)

    def bevel(self, x0, y0, x1, y1, light, dark):
        """A raised edge: light top and left, dark bottom and right."""
        self.hline(x0, x1, y0, light)
        self.vline(x0, y0, y1, light)
        self.hline(x0, x1, y1, dark)
        self.vline(x1, y0, y1, dark)

    def colours(self):
        seen = []
        for row in self.pixels:
            for c in row:
                if c not in seen:
                    seen.append(c)
        return seen


# ---- Toolbar icons ----------------------------------------------------------

def with_shadow(canvas, inside, body, shadow):
    """Paints the shape and, one pixel down and right of it, its shadow."""
    for y in range(canvas.height):
        for x in range(canvas.width):
            if inside(x, y):
                canvas.put(x, y, body)
            elif inside(x - 1, y - 1) or inside(x, y - 1) or inside(x - 1, y):
                canvas.put(x, y, shadow)


def start_icon():
    c = Canvas(15, 14, MAGENTA)

    def arrow(x, y):
        if not (0 <= y <= 12):
            return False
        shaft = 1 <= x <= 6 and 4 <= y <= 8
        head = 6 <= x <= 12 - abs(y - 6)
        return shaft or head

    # The shadow only along the lower and right edges.
    for y in range(c.height):
        for x in range(c.width):
            if arrow(x, y):
                c.put(x, y, ARROW_GREEN)
            elif arrow(x - 1, y) or arrow(x, y - 1) or arrow(x - 1, y - 1):
                if not (arrow(x + 1, y) or arrow(x, y + 1)):
                    c.put(x, y, NEAR_BLACK)
    return c


def pause_icon():
    c = Canvas(13, 15, MAGENTA)
    for left in (1, 7):
        for y in range(1, 13):
            for x in range(left, left + 4):
                c.put(x, y, DARK_BLUE if (x + y) % 2 else BLUE)
        c.vline(left + 4, 2, 13, GREY)
        c.hline(left + 1, left + 4, 13, GREY)
    return c


def stop_icon():
    c = Canvas(14, 13, MAGENTA)
    c.fill(1, 1, 11, 10, DARK_RED)
    c.vline(12, 2, 11, NEAR_BLACK)
    c.hline(2, 12, 11, NEAR_BLACK)
    return c


# ---- Drive indicators -------------------------------------------------------

def small_lamp(c, colour):
    c.bevel(3, 2, 7, 5, DARK, WHITE)
    c.fill(4, 3, 6, 4, colour)


def face_frame(c):
    c.fill(2, 2, 36, 13, SURFACE)
    c.bevel(1, 1, 37, 14, WHITE, NEAR_BLACK)
    c.hline(2, 36, 13, GREY)
    c.vline(36, 2, 13, GREY)


def floppy_face(c, lamp):
    face_frame(c)
    small_lamp(c, lamp)
    # The maker's strip and the disk slot with its lips.
    c.hline(11, 33, 3, STEEL)
    c.hline(9, 34, 7, WHITE)
    c.fill(10, 8, 33, 8, NEAR_BLACK)
    c.fill(10, 9, 33, 9, DARK)
    c.hline(10, 33, 10, WHITE)
    # The eject button below the slot.
    c.fill(28, 11, 31, 12, MID)
    c.hline(28, 31, 11, WHITE)


def disk_face(c, lamp):
    face_frame(c)
    small_lamp(c, lamp)
    # The ventilation grille: upright slits with a lit edge.
    for x in range(11, 34, 3):
        c.vline(x, 4, 11, DARK)
        c.vline(x + 1, 4, 11, WHITE)
    c.hline(3, 8, 9, STEEL)
    c.hline(3, 8, 11, STEEL)


def rom_face(c, lamp):
    # Contact pins along the top and the bottom.
    for x in range(6, 36, 3):
        c.fill(x, 1, x + 1, 2, GREY)
        c.put(x + 1, 1, WHITE)
        c.fill(x, 13, x + 1, 14, GREY)
        c.put(x + 1, 14, STEEL)
    # The chip or cartridge body.
    c.fill(3, 3, 36, 12, SURFACE)
    c.bevel(2, 3, 37, 12, WHITE, NEAR_BLACK)
    c.vline(36, 4, 11, GREY)
    c.hline(3, 36, 11, GREY)
    # The large square lamp and the label.
    c.bevel(4, 4, 11, 10, DARK, WHITE)
    c.fill(5, 5, 10, 9, lamp)
    c.hline(15, 33, 6, STEEL)
    c.hline(15, 28, 8, STEEL)


def lever(c, open_):
    if open_:
        # Lying across: a bar from the pivot over the face.
        c.fill(33, 7, 44, 9, GREY)
        c.hline(33, 44, 7, WHITE)
        c.hline(33, 44, 9, DARK)
        c.vline(45, 7, 9, NEAR_BLACK)
        c.hline(33, 45, 10, NEAR_BLACK)
    else:
        # Upright beside the face.
        c.fill(40, 2, 42, 13, GREY)
        c.vline(40, 2, 13, WHITE)
        c.vline(43, 2, 14, NEAR_BLACK)
        c.hline(40, 43, 14, NEAR_BLACK)
    # The pivot.
    c.fill(40, 7, 42, 9, MID)
    c.put(41, 8, NEAR_BLACK)


# Lamp colour, whether the face is lit, whether the lever is open.
FRAMES = [
    (GREEN, False, False), (RED, False, True), (WHITE, False, False), (WHITE, False, True),
    (GREEN, True, False), (RED, True, True), (WHITE, True, False), (WHITE, True, True),
    (RED, False, False), (YELLOW, False, False), (RED, True, False), (YELLOW, True, False),
]


def strip(face):
    frames = []
    for lamp, lit, open_ in FRAMES:
        c = Canvas(FRAME_W, FRAME_H, GROUND)
        face(c, lamp)
        lever(c, open_)
        if lit:
            for row in c.pixels:
                for x, colour in enumerate(row):
                    if colour == SURFACE:
                        row[x] = lamp
        frames.append(c)
    return frames


# ---- Output -----------------------------------------------------------------

def bmp(canvas):
    """A 4-bit BMP file: the colours in order of appearance, then black."""
    palette = canvas.colours()
    if len(palette) > 16:
        sys.exit("a picture has more than 16 colours")
    entries = palette + [(0, 0, 0)] * (16 - len(palette))
    row_bytes = ((canvas.width + 1) // 2 + 3) // 4 * 4
    pixels = b""
    for row in reversed(canvas.pixels):  # bottom row first
        data = bytearray(row_bytes)
        for x, colour in enumerate(row):
            index = palette.index(colour)
            data[x // 2] |= index << 4 if x % 2 == 0 else index
        pixels += bytes(data)
    offset = 14 + 40 + 16 * 4
    size = offset + len(pixels)
    header = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 4, 0, len(pixels),
                       0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in entries)
    return header + info + table + pixels


def c_array(name, data, indent="    "):
    lines = []
    for i in range(0, len(data), 16):
        lines.append(indent + " ".join("0x%02X," % b for b in data[i:i + 16]))
    return lines


def preview(icons, strips, path, scale=6):
    """The icons in a row, then each strip's frames in two rows of six."""
    gap = 2
    width = 6 * (FRAME_W + gap) + gap
    height = gap + 16 + gap + len(strips) * 2 * (FRAME_H + gap)
    img = [[(40, 40, 40)] * width for _ in range(height)]

    def blit(canvas, x0, y0):
        for y, row in enumerate(canvas.pixels):
            for x, colour in enumerate(row):
                img[y0 + y][x0 + x] = colour

    x = gap
    for icon in icons:
        blit(icon, x, gap)
        x += icon.width + gap
    y = gap + 16 + gap
    for frames in strips:
        for i, frame in enumerate(frames):
            blit(frame, gap + (i % 6) * (FRAME_W + gap), y + (i // 6) * (FRAME_H + gap))
        y += 2 * (FRAME_H + gap)
    big = [[px for px in row for _ in range(scale)] for row in img for _ in range(scale)]
    write_png(path, width * scale, height * scale, big)


def main():
    icons = [("kStartButtonBmp", start_icon()), ("kPauseButtonBmp", pause_icon()),
             ("kStopButtonBmp", stop_icon())]
    strips = [("kFloppyIndicatorBmp", strip(floppy_face)), ("kDiskIndicatorBmp", strip(disk_face)),
              ("kRomIndicatorBmp", strip(rom_face))]
    out = [
        "// The built-in pictures as whole BMP files: the toolbar icons and the",
        "// twelve frames of each drive-indicator strip.",
        "// Our own drawing: made by tools/gui_bitmaps/make_bitmaps.py. Do not edit",
        "// by hand; change the drawing and run the script again.",
        '#include "gui/builtin_bitmaps_data.h"',
        "",
        "namespace gui {",
        "namespace detail {",
        "",
    ]
    for name, canvas in icons:
        data = bmp(canvas)
        out.append("const uint8_t %s[%d] = {" % (name, len(data)))
        out += c_array(name, data)
        out += ["};", ""]
    for name, frames in strips:
        files = [bmp(frame) for frame in frames]
        out.append("const uint8_t %s[kIndicatorFrames][kIndicatorFrameBytes] = {" % name)
        for i, data in enumerate(files):
            out.append("    {  // frame %d" % i)
            out += c_array(name, data, "        ")
            out.append("    },")
        out += ["};", ""]
    out += ["}  // namespace detail", "}  // namespace gui", ""]
    with open(OUTPUT, "w", newline="\n") as f:
        f.write("\n".join(out))
    if len(sys.argv) == 3 and sys.argv[1] == "--png":
        preview([c for _, c in icons], [f for _, f in strips], sys.argv[2])


if __name__ == "__main__":
    main()
