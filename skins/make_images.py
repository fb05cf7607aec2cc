#!/usr/bin/env python3
"""Draws the images of the program's skin into <out>/res/ as 32-bit PNG files.

res/Button/btn_button.png, btn_button_hover.png, btn_button_disable.png: the message
box buttons (rounded, drawn stretched with 5-pixel corners).
res/Icon/loading.png and its scaled variants loading@50 ... loading@200: the loading
animation, a strip of twelve 52 x 52 frames (scaled by the variant) of a ring of
twelve dots whose bright dot moves on by one each frame.

Every module of images/ adds its own pictures:
  IMAGES = {"res/<path>.png": (width, height, layers)}  drawn as itself and as every
      variant @50 ... @200 (each image that the skins draw with a "dest" rectangle
      exists as each variant the window base can load, @175 included);
  PLAIN_IMAGES = {"res/<path>.png": (width, height, layers)}  drawn once, at 100.
Run with a second argument "--list" to print the files it writes, one per line."""
import glob
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from drawing import VARIANTS, layered, loading_strip, rounded_button  # noqa: E402
from png_writer import png  # noqa: E402


def image_modules():
    for path in sorted(glob.glob(os.path.join(HERE, "images", "*.py"))):
        spec = importlib.util.spec_from_file_location("skin_images_" + os.path.basename(path)[:-3], path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        yield module


def jobs():
    """(relative file, width, height, pixel function) of every picture."""
    for name, colour in (("btn_button", (0x47, 0x87, 0xFF)), ("btn_button_hover", (0x6C, 0xA0, 0xFF)),
                         ("btn_button_disable", (0xB0, 0xB0, 0xB0))):
        yield ("res/Button/%s.png" % name, 40, 30, lambda c=colour: rounded_button(c))
    for k in VARIANTS:
        yield ("res/Icon/loading@%d.png" % k, None, None, lambda k=k: loading_strip(k))
    yield ("res/Icon/loading.png", None, None, lambda: loading_strip(100))
    for module in image_modules():
        for name, (w, h, layers) in getattr(module, "IMAGES", {}).items():
            stem, ext = os.path.splitext(name)
            for k in VARIANTS:
                yield (stem + "@%d" % k + ext, None, None, lambda w=w, h=h, l=layers, k=k: layered(w, h, l, k))
            yield (name, None, None, lambda w=w, h=h, l=layers: layered(w, h, l, 100))
        for name, (w, h, layers) in getattr(module, "PLAIN_IMAGES", {}).items():
            yield (name, None, None, lambda w=w, h=h, l=layers: layered(w, h, l, 100))


def main():
    out = sys.argv[1]
    if len(sys.argv) > 2 and sys.argv[2] == "--list":
        for name, _, _, _ in jobs():
            print(name)
        return
    for name, width, height, draw in jobs():
        made = draw()
        if width is None:
            width, height, pixel = made
        else:
            pixel = made
        png(os.path.join(out, *name.split("/")), width, height, pixel)
    with open(os.path.join(out, "images.stamp"), "w") as stamp:
        stamp.write("drawn\n")


if __name__ == "__main__":
    main()
