"""Shapes and rasterising shared by the image modules of skins/images/: signed-distance
shapes, anti-aliased layering at a scale variant, and the house colours."""
import math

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
