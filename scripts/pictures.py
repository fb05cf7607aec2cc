#!/usr/bin/env python3
"""Gathers the pictures that the window tests leave in their "pictures" folders (BMP
or PNG, beside each test executable) into one folder as PNG files, with an index page.
  pictures.py <build folder> <output folder>
Pictures are named <window>_<language>_<scale>.<ext> where the test can; the index
groups them by test area."""
import html
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skins"))
from png_writer import png  # noqa: E402


def read_bmp(path):
    """(width, height, rows of (r, g, b, a)) of an uncompressed 24- or 32-bit BMP."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits not in (24, 32):
        raise ValueError("%d bits per pixel" % bits)
    top_down = height < 0
    height = abs(height)
    stride = (width * bits // 8 + 3) & ~3
    step = bits // 8

    def pixel(x, y):
        row = y if top_down else height - 1 - y
        i = offset + row * stride + x * step
        b, g, r = data[i], data[i + 1], data[i + 2]
        return (r, g, b, 255)
    return width, height, pixel


def main():
    build, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    entries = []
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) != os.path.abspath(out)]
        if os.path.basename(folder) != "pictures" or os.path.abspath(folder) == os.path.abspath(out):
            continue
        area = os.path.basename(os.path.dirname(folder))
        for name in sorted(files):
            stem, ext = os.path.splitext(name)
            target = os.path.join(out, "%s__%s.png" % (area, stem))
            source = os.path.join(folder, name)
            try:
                if ext.lower() == ".bmp":
                    width, height, pixel = read_bmp(source)
                    png(target, width, height, pixel)
                elif ext.lower() == ".png":
                    with open(source, "rb") as src, open(target, "wb") as dst:
                        dst.write(src.read())
                else:
                    continue
            except (OSError, ValueError, struct.error) as error:
                print("skipped %s: %s" % (source, error), file=sys.stderr)
                continue
            entries.append((area, stem, os.path.basename(target)))
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as page:
        page.write("<!doctype html><meta charset='utf-8'><title>Windows of Brisvane and Tallowick</title>\n"
                   "<style>body{font-family:sans-serif}figure{display:inline-block;margin:8px;"
                   "vertical-align:top}img{border:1px solid #ccc;max-width:900px}</style>\n")
        page.write("<h1>Windows of Brisvane and Tallowick</h1>\n")
        current = None
        for area, stem, file in sorted(entries):
            if area != current:
                page.write("<h2>%s</h2>\n" % html.escape(area))
                current = area
            page.write("<figure><img src='%s'><figcaption>%s</figcaption></figure>\n"
                       % (html.escape(file), html.escape(stem)))
    print("%d pictures in %s" % (len(entries), os.path.join(out, "index.html")))


if __name__ == "__main__":
    main()
