"""The phone lesson window's pictures: the round badge behind the user's initial, the
information mark of the hint, the tab underline and the empty-agenda picture (a
calendar page with an empty list)."""
from drawing import BLUE, GREY, sd_box, sd_circle, sd_minus, sd_segment, sd_union

LIGHT = (0xDD, 0xE7, 0xFA)
PALE = (0xF3, 0xF6, 0xFC)


def info_mark():
    ring = sd_circle(8, 8, 7.5)
    return 16, 16, [(ring, GREY), (sd_union(sd_circle(8, 4.6, 1.1), sd_segment(8, 7.2, 8, 11.8, 1.0)), (255, 255, 255))]


def empty_agenda():
    """200 x 140: a calendar page with two rings on top and three empty lines."""
    page = sd_box(50, 20, 150, 130, 8)
    head = sd_box(50, 20, 150, 44, 8)
    rings = sd_union(sd_segment(75, 12, 75, 28, 3), sd_segment(125, 12, 125, 28, 3))
    lines = sd_union(sd_box(66, 60, 134, 66, 3), sd_box(66, 78, 122, 84, 3), sd_box(66, 96, 110, 102, 3))
    return 200, 140, [(sd_box(30, 118, 170, 134, 8), PALE), (page, LIGHT), (sd_minus(head, sd_box(50, 40, 150, 44)), BLUE),
                      (sd_box(50, 36, 150, 44), BLUE), (rings, GREY), (lines, (255, 255, 255))]


IMAGES = {
    "res/Phone/head.png": (42, 42, [(sd_circle(21, 21, 21), BLUE)]),
    "res/Phone/info.png": info_mark(),
}

PLAIN_IMAGES = {
    "res/Phone/tab_underline.png": (200, 44, [(sd_box(70, 40, 130, 44, 2), BLUE)]),
    "res/Icon/phonebk.png": empty_agenda(),
}
