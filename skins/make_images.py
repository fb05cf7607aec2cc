#!/usr/bin/env python3
"""Draws the images of the program's skin into <out>/res/ as 32-bit PNG files.

res/Button/btn_button.png, btn_button_hover.png, btn_button_disable.png: the message
box buttons (rounded, drawn stretched with 5-pixel corners).
res/Icon/loading.png and its scaled variants loading@50 ... loading@200: the loading
animation, a strip of twelve 52 x 52 frames (scaled by the variant) of a ring of
twelve dots whose bright dot moves on by one each frame.

Every image that the skins draw with a "dest" rectangle exists as each variant the
window base can load: @50, @75, @100, @125, @150, @175 and @200."""
import math
import os
import sys

from png_writer import png

VARIANTS = (50, 75, 100, 125, 150, 175, 200)


def coverage(distance_outside):
    """Anti-aliased coverage of a pixel whose centre lies `distance_outside` beyond an edge."""
    return max(0.0, min(1.0, 0.5 - distance_outside))


def rounded_button(colour, width=40, height=30, radius=5):
    r, g, b = colour

    def pixel(x, y):
        cx = min(max(x + 0.5, radius), width - radius)
        cy = min(max(y + 0.5, radius), height - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius
        a = int(round(255 * coverage(d)))
        return (r, g, b, a)
    return pixel


def loading_strip(k):
    """Twelve frames side by side, each `s` = 52 k pixels square."""
    s = 52 * k // 100
    ring = s * 0.34
    dot = max(1.0, s * 0.075)
    frames = 12

    def pixel(x, y):
        frame = x // s
        px = x - frame * s + 0.5 - s / 2.0
        py = y + 0.5 - s / 2.0
        angle = math.atan2(px, -py) % (2 * math.pi)  # 0 at the top, clockwise
        nearest = int(round(angle / (2 * math.pi / 12))) % 12
        best = None
        for i in (nearest - 1, nearest, nearest + 1):
            i %= 12
            a = i * 2 * math.pi / 12
            dx = px - ring * math.sin(a)
            dy = py + ring * math.cos(a)
            d = math.hypot(dx, dy) - dot
            if best is None or d < best[0]:
                best = (d, i)
        d, i = best
        cover = coverage(d)
        if cover <= 0:
            return (255, 255, 255, 0)
        # The bright dot is the frame's own; the ones behind it fade out.
        age = (frame - i) % 12
        shade = 0.25 + 0.75 * max(0.0, 1.0 - age / 8.0)
        base = (0x47, 0x87, 0xFF)
        colour = tuple(int(round(255 - (255 - c) * shade)) for c in base)
        return colour + (int(round(255 * cover)),)
    return s * frames, s, pixel


def main():
    res = os.path.join(sys.argv[1], "res")
    png(os.path.join(res, "Button", "btn_button.png"), 40, 30, rounded_button((0x47, 0x87, 0xFF)))
    png(os.path.join(res, "Button", "btn_button_hover.png"), 40, 30, rounded_button((0x6C, 0xA0, 0xFF)))
    png(os.path.join(res, "Button", "btn_button_disable.png"), 40, 30, rounded_button((0xB0, 0xB0, 0xB0)))
    for k in VARIANTS:
        width, height, pixel = loading_strip(k)
        png(os.path.join(res, "Icon", "loading@%d.png" % k), width, height, pixel)
    width, height, pixel = loading_strip(100)
    png(os.path.join(res, "Icon", "loading.png"), width, height, pixel)


if __name__ == "__main__":
    main()
