"""The update window's pictures: the background (a white card with a pale band along
its foot holding a download arrow over a tray), the progress track, the filled part of
the bar (a flat blue band, stretched to any width) and the marker behind the
percentage (a rounded tag with a small point at its foot)."""
from drawing import BLUE, sd_box, sd_circle, sd_minus, sd_segment, sd_union

TRACK = (0xE6, 0xEB, 0xF2)
PALE = (0xF3, 0xF6, 0xFC)
LIGHT = (0xDD, 0xE7, 0xFA)
BORDER = (0xCC, 0xCC, 0xCC)


def background():
    """510 x 369: white with a light frame; the picture sits in the lower half."""
    card = sd_box(0, 0, 510, 369, 5)
    inner = sd_box(1, 1, 509, 368, 4)
    band = sd_box(1, 250, 509, 368, 4)
    disc = sd_circle(255, 200, 56)
    arrow = sd_union(sd_segment(255, 166, 255, 214, 7), sd_segment(233, 194, 255, 216, 7),
                     sd_segment(277, 194, 255, 216, 7))
    tray = sd_minus(sd_box(221, 218, 289, 238, 5), sd_box(231, 210, 279, 228, 2))
    return 510, 369, [(card, BORDER), (inner, (255, 255, 255)), (band, PALE), (disc, LIGHT),
                      (arrow, BLUE), (tray, BLUE)]


def marker():
    """50 x 25: a white tag with a grey rim and a point under its middle."""
    tag = sd_union(sd_box(1, 1, 49, 20, 5), sd_segment(21, 19, 25, 24, 0.8), sd_segment(29, 19, 25, 24, 0.8))
    fill = sd_union(sd_box(2, 2, 48, 19, 4))
    return 50, 25, [(tag, (0xD0, 0xD0, 0xD0)), (fill, (255, 255, 255))]


def bar():
    """437 x 20: the filled part, flat so that any stretch keeps its look."""
    return 437, 20, [(sd_box(-5, 0, 442, 20), BLUE), (sd_box(-5, 0, 442, 6), (0x5C, 0x96, 0xFF))]


IMAGES = {
    "res/Icon/progress_bk.png": (437, 20, [(sd_box(0, 0, 437, 20, 3), TRACK)]),
    "res/Icon/progress_value.png": marker(),
}

PLAIN_IMAGES = {
    "res/Icon/update_bk.png": background(),
    "res/Icon/progress_cur.png": bar(),
}
