"""The login window's pictures: the logo and the test-mode logo, the history arrow
(closed and open), the settings gear (plain and selected), the minimise and close
buttons (plain and hot), the check box (plain and ticked) and the page-option underline."""
from drawing import (JADE, BLUE, GREY, DARK, logo, gear, check_box, arrow, window_button, underline, sd_box,
                     sd_minus, sd_ring)


def login_logo(accent):
    """The logo, its bridge arc cut by a box that reaches past the picture's bottom: cut
    at the bottom edge itself, the arc's ends showed as two specks along the last row of
    the smaller variants, whose last pixel centres fall on that edge."""
    width, height, layers = logo(accent)
    layers[4] = (sd_minus(sd_ring(33, 60, 20, 2.5), sd_box(-10, 52, 76, height + 20)), accent)
    return width, height, layers


IMAGES = {
    "res/Icon/logo.png": login_logo(JADE),
    "res/Icon/logotest.png": login_logo((0xE0, 0x7B, 0x1F)),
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


