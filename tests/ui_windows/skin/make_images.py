#!/usr/bin/env python3
"""Draws the images of the test skin into <out>/res/ as 32-bit PNG files:
the four caption buttons (minimise, maximise, restore, close) as white glyphs on a
transparent ground, a small opaque swatch, and a half-transparent frame for the
layered window (its centre is alpha 128, its border opaque)."""
import os
import sys

# The PNG writer lives with the program's skin images.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "skins"))
from png_writer import png  # noqa: E402


WHITE = (255, 255, 255, 255)
NONE = (0, 0, 0, 0)


def glyph(kind):
    def pixel(x, y):
        inside = 7 <= x <= 16 and 7 <= y <= 16
        if kind == "min":
            on = 7 <= x <= 16 and 15 <= y <= 16
        elif kind == "max":
            on = inside and (x in (7, 16) or y in (7, 8, 16))
        elif kind == "restore":
            front = 7 <= x <= 13 and 10 <= y <= 16 and (x in (7, 13) or y in (10, 16))
            back = 10 <= x <= 16 and 7 <= y <= 13 and (x == 16 or y == 7)
            on = front or back
        else:  # close
            on = inside and (abs(x - y) <= 0 or abs(x + y - 23) <= 0)
        return WHITE if on else NONE
    return pixel


def main():
    res = os.path.join(sys.argv[1], "res")
    os.makedirs(res, exist_ok=True)
    for kind in ("min", "max", "restore", "close"):
        png(os.path.join(res, kind + ".png"), 24, 24, glyph(kind))
    png(os.path.join(res, "swatch.png"), 8, 8, lambda x, y: (0x20, 0xA0, 0x40, 255))

    def frame(x, y):
        border = x < 4 or y < 4 or x >= 60 or y >= 60
        return (255, 255, 255, 255) if border else (255, 255, 255, 128)
    png(os.path.join(res, "layered.png"), 64, 64, frame)


if __name__ == "__main__":
    main()
