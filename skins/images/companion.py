"""The companion window's small windows: the countdown tile's clock and settings mark
(white, on the tile's black)."""
from drawing import gear, sd_circle, sd_ring, sd_segment, sd_union

WHITE = (0xFF, 0xFF, 0xFF)


def clock():
    """26 x 26: a ring with the hands at twelve and three."""
    hands = sd_union(sd_segment(13, 13, 13, 6.5, 1.3), sd_segment(13, 13, 18, 13, 1.3))
    return 26, 26, [(sd_ring(13, 13, 11, 1.3), WHITE), (hands, WHITE), (sd_circle(13, 13, 1.8), WHITE)]


IMAGES = {
    "res/Companion/clock.png": clock(),
    "res/Companion/setting.png": gear(WHITE),
}
