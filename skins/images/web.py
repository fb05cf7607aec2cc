"""The web dialog's pictures: its close button (plain and hot)."""
from drawing import GREY, DARK, window_button

IMAGES = {
    "res/Button/btn_close.png": window_button("close", GREY),
    "res/Button/btn_close_hover.png": window_button("close", DARK),
}
