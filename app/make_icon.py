#!/usr/bin/env python3
# Writes qelemul.ico, the main window's icon (32 x 32, 16 colours): a
# monitor showing colour stripes like the demonstration program's. Run once;
# the icon is kept in the tree, the build only compiles it in.
import struct
import sys

# The 16 colours of the standard Windows palette (R, G, B).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
STRIPES = [9, 11, 10, 14, 12, 13]  # red, yellow, green, cyan, blue, magenta


def pixel(x, y):
    """Colour index of (x, y), y from the top; None for transparent."""
    if 3 <= x <= 28 and 2 <= y <= 23:          # the case
        if 5 <= x <= 26 and 4 <= y <= 21:      # the screen
            if 15 <= y <= 17:
                return 15                      # the band over the stripes
            return STRIPES[(x - 5) * len(STRIPES) // 22]
        return 8 if y >= 22 or x >= 27 else 7
    if 12 <= x <= 19 and 24 <= y <= 26:        # the stand
        return 8
    if 8 <= x <= 23 and 27 <= y <= 28:         # the foot
        return 7
    return None


def main(path):
    rows_xor = []
    rows_and = []
    for y in range(31, -1, -1):                # bottom-up
        xor = bytearray(16)
        mask = bytearray(4)
        for x in range(32):
            index = pixel(x, y)
            if index is None:
                mask[x // 8] |= 0x80 >> (x % 8)
                index = 0
            xor[x // 2] |= index << (4 if x % 2 == 0 else 0)
        rows_xor.append(bytes(xor))
        rows_and.append(bytes(mask))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = b"".join(rows_xor) + b"".join(rows_and)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(image), 0, 0, 16, 0)
    body = header + palette + image
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(body), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + body)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "qelemul.ico")
