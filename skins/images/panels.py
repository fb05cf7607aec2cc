"""The pictures of the login window's small panels: the settings panel's round option
marks (empty and chosen) and the history drop-down's scroll-bar thumb (a rounded bar,
drawn stretched with 5-pixel ends)."""
from drawing import BLUE, sd_box, sd_circle, sd_ring

EDGE = (0xB0, 0xB0, 0xB0)
THUMB = (0xCC, 0xCC, 0xCC)


def option_mark(chosen):
    """18 x 18: a ring, with a dot inside when chosen."""
    if chosen:
        return 18, 18, [(sd_ring(9, 9, 8, 0.75), BLUE), (sd_circle(9, 9, 4.5), BLUE)]
    return 18, 18, [(sd_circle(9, 9, 8.5), (255, 255, 255)), (sd_ring(9, 9, 8, 0.75), EDGE)]


IMAGES = {
    "res/Button/selected_un.png": option_mark(False),
    "res/Button/selected.png": option_mark(True),
}

PLAIN_IMAGES = {
    "res/Button/vscroll_bar.png": (10, 40, [(sd_box(1, 0, 9, 40, 4), THUMB)]),
}
