"""The login window's pictures: the logo and the test-mode logo, the history arrow
(closed and open), the settings gear (plain and selected), the minimise and close
buttons (plain and hot), the check box (plain and ticked) and the page-option underline."""
from drawing import JADE, BLUE, GREY, DARK, logo, gear, check_box, arrow, window_button, underline

IMAGES = {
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


