#!/usr/bin/env python3
"""Draws the images of the program's skin into <out>/res/ as 32-bit PNG files.

res/Button/btn_button.png, btn_button_hover.png, btn_button_disable.png: the message
box buttons (rounded, drawn stretched with 5-pixel corners).
res/Icon/loading.png and its scaled variants loading@50 ... loading@200: the loading
animation, a strip of twelve 52 x 52 frames (scaled by the variant) of a ring of
twelve dots whose bright dot moves on by one each frame.
The login window's pictures, each with its variants (see LOGIN_IMAGES): the logo
and the test-mode logo, the history arrow (closed and open), the settings gear
(plain and selected), the minimise and close buttons (plain and hot), the check box
(plain and ticked) and the page-option underline.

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


def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def sd_segment(ax, ay, bx, by, half_width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - half_width
    return d


def sd_box(left, top, right, bottom, radius=0.0):
    def d(x, y):
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        inside = x > left and x < right and y > top and y < bottom
        if inside and radius == 0:
            return -min(x - left, right - x, y - top, bottom - y)
        return math.hypot(x - cx, y - cy) - radius
    return d


def sd_union(*parts):
    return lambda x, y: min(p(x, y) for p in parts)


def sd_minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def layered(width, height, layers, k):
    """Shapes given in the 100 % picture's units, drawn at k % with anti-aliased edges;
    later layers cover earlier ones."""
    f = k / 100.0
    w, h = max(1, int(round(width * f))), max(1, int(round(height * f)))

    def pixel(x, y):
        ux, uy = (x + 0.5) / f, (y + 0.5) / f
        r = g = b = a = 0.0
        for shape, colour in layers:
            cover = coverage(shape(ux, uy) * f)
            if cover <= 0:
                continue
            ca = cover * (colour[3] / 255.0 if len(colour) > 3 else 1.0)
            na = ca + a * (1 - ca)
            if na > 0:
                r = (colour[0] * ca + r * a * (1 - ca)) / na
                g = (colour[1] * ca + g * a * (1 - ca)) / na
                b = (colour[2] * ca + b * a * (1 - ca)) / na
            a = na
        return (int(round(r)), int(round(g)), int(round(b)), int(round(a * 255)))
    return w, h, pixel


BLUE = (0x47, 0x87, 0xFF)
JADE = (0x1F, 0x7A, 0x5C)
GREY = (0x99, 0x99, 0x99)
DARK = (0x33, 0x33, 0x33)


def logo(accent):
    """The mark: a ring holding two ridges and a star over a bridge arc, then three bars
    standing for the name (179 x 66)."""
    mark = [
        (sd_circle(33, 33, 30), accent),
        (sd_circle(33, 33, 26), (255, 255, 255)),
        (sd_union(sd_segment(12, 44, 26, 22, 3), sd_segment(26, 22, 36, 36, 3),
                  sd_segment(30, 30, 40, 18, 3), sd_segment(40, 18, 54, 44, 3)), accent),
        (sd_circle(47, 14, 3), BLUE),
        (sd_minus(sd_ring(33, 60, 20, 2.5), sd_box(0, 52, 66, 66)), accent),
    ]
    name = [(sd_box(76, 14, 168, 26, 4), accent), (sd_box(76, 32, 150, 40, 4), accent),
            (sd_box(76, 46, 128, 52, 3), GREY)]
    return 179, 66, mark + name


def gear(colour):
    teeth = [sd_segment(12 + 8 * math.cos(a * math.pi / 4), 11.5 + 8 * math.sin(a * math.pi / 4),
                        12 + 10 * math.cos(a * math.pi / 4), 11.5 + 10 * math.sin(a * math.pi / 4), 2)
             for a in range(8)]
    return 24, 23, [(sd_minus(sd_union(sd_circle(12, 11.5, 8), *teeth), sd_circle(12, 11.5, 3.5)), colour)]


def check_box(ticked):
    if ticked:
        return 16, 16, [(sd_box(0.5, 0.5, 15.5, 15.5, 3), BLUE),
                        (sd_union(sd_segment(4, 8, 7, 11, 1.2), sd_segment(7, 11, 12, 5, 1.2)), (255, 255, 255))]
    return 16, 16, [(sd_box(0.5, 0.5, 15.5, 15.5, 3), (0xB0, 0xB0, 0xB0)),
                    (sd_box(1.5, 1.5, 14.5, 14.5, 2), (255, 255, 255))]


def arrow(open_):
    if open_:
        shape = sd_union(sd_segment(1.5, 7.5, 7, 1.5, 1.2), sd_segment(7, 1.5, 12.5, 7.5, 1.2))
    else:
        shape = sd_union(sd_segment(1.5, 1.5, 7, 7.5, 1.2), sd_segment(7, 7.5, 12.5, 1.5, 1.2))
    return 14, 9, [(shape, GREY)]


def window_button(kind, colour):
    if kind == "min":
        return 18, 18, [(sd_segment(3, 9, 15, 9, 1), colour)]
    return 18, 18, [(sd_union(sd_segment(3.5, 3.5, 14.5, 14.5, 1), sd_segment(14.5, 3.5, 3.5, 14.5, 1)), colour)]


def underline():
    """Stretched over a whole page option: a blue bar along its bottom (273 x 60)."""
    return 273, 60, [(sd_box(86, 55, 187, 60, 2), BLUE)]


LOGIN_IMAGES = {
    "res/Icon/logo.png": logo(JADE),
    "res/Icon/logotest.png": logo((0xE0, 0x7B, 0x1F)),
    "res/Login/gear.png": gear(GREY),
    "res/Login/gear_selected.png": gear(BLUE),
    "res/Login/check.png": check_box(False),
    "res/Login/check_selected.png": check_box(True),
    "res/Login/arrow_down.png": arrow(False),
    "res/Login/arrow_up.png": arrow(True),
    "res/Login/btn_min.png": window_button("min", GREY),
    "res/Login/btn_min_hover.png": window_button("min", DARK),
    "res/Login/btn_close.png": window_button("close", GREY),
    "res/Login/btn_close_hover.png": window_button("close", (0xE8, 0x4B, 0x3C)),
    "res/Login/opt_underline.png": underline(),
}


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
    for name, (w, h, layers) in LOGIN_IMAGES.items():
        stem, ext = os.path.splitext(os.path.join(sys.argv[1], name))
        for k in VARIANTS:
            width, height, pixel = layered(w, h, layers, k)
            png(stem + "@%d" % k + ext, width, height, pixel)
        width, height, pixel = layered(w, h, layers, 100)
        png(stem + ext, width, height, pixel)


if __name__ == "__main__":
    main()
