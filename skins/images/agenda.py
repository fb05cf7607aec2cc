"""The agenda window's pictures: the small logo of its footer, the red clock of the
lesson cards, the "skip" and "next" buttons (plain, hot, and "next" disabled) and the
thumbs of its scroll bars. The close button is the shared res/Button/btn_close.png."""
from drawing import JADE, BLUE, GREY, logo, sd_box, sd_circle, sd_ring, sd_segment, sd_union

RED = (0xE8, 0x4B, 0x3C)
NAVY = (0x01, 0x33, 0x99)
SLATE = (0x8F, 0x9B, 0xB3)


def logo_mini():
    """The logo (179 x 66) shrunk into 134 x 50."""
    width, height, layers = logo(JADE)
    f = 50.0 / height

    def shrink(shape):
        # Distances in the big picture's units, scaled to the small one's.
        return lambda x, y, s=shape: s(x / f, y / f) * f
    return 134, 50, [(shrink(shape), colour) for shape, colour in layers]


def red_clock():
    hands = sd_union(sd_segment(8, 8, 8, 4.2, 0.8), sd_segment(8, 8, 10.8, 9.6, 0.8))
    return 16, 16, [(sd_ring(8, 8, 6.6, 0.9), RED), (hands, RED), (sd_circle(8, 8, 1.1), RED)]


def flat_button(colour, outline=None):
    """40 x 30 with 6-pixel round corners, drawn stretched (corner='6,6,6,6')."""
    if outline is None:
        return 40, 30, [(sd_box(0, 0, 40, 30, 6), colour)]
    return 40, 30, [(sd_box(0, 0, 40, 30, 6), outline), (sd_box(1, 1, 39, 29, 5), colour)]


def thumb(colour, vertical):
    if vertical:
        return 8, 40, [(sd_box(0.5, 0.5, 7.5, 39.5, 3.5), colour)]
    return 40, 8, [(sd_box(0.5, 0.5, 39.5, 7.5, 3.5), colour)]


IMAGES = {
    "res/Icon/logomini.png": logo_mini(),
    "res/Icon/icon_redclock.png": red_clock(),
}

PLAIN_IMAGES = {
    "res/Button/btn_skip.png": flat_button(SLATE),
    "res/Button/btn_skip_hover.png": flat_button((0x76, 0x84, 0xA0)),
    "res/Button/btn_next.png": flat_button(NAVY),
    "res/Button/btn_next_hover.png": flat_button(BLUE),
    "res/Button/btn_next_disable.png": flat_button((0xB0, 0xB0, 0xB0)),
    "res/Button/vscroll_bar.png": thumb((0xC8, 0xCD, 0xD8), True),
    "res/Button/vscroll_bar_hover.png": thumb(GREY, True),
    "res/Button/hscroll_bar.png": thumb((0xC8, 0xCD, 0xD8), False),
    "res/Button/hscroll_bar_hover.png": thumb(GREY, False),
}
