#!/usr/bin/env python3
"""Writes the program icon (16, 32 and 48 pixel 32-bit images in one .ico): a jade
rounded square with a white arch (the bridge) and a star above it."""
import math
import struct
import sys

JADE = (0x1F, 0x7A, 0x5C)
WHITE = (0xFF, 0xFF, 0xFF)
GOLD = (0xF2, 0xC9, 0x4C)


def pixel(size, x, y):
    """RGBA of the pixel whose centre is (x + .5, y + .5), with 4x4 supersampling."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            u = (x + (sx + 0.5) / 4) / size
            v = (y + (sy + 0.5) / 4) / size
            rgba = sample(u, v)
            if rgba:
                a = rgba[3]
                for i in range(3):
                    acc[i] += rgba[i] * a
                acc[3] += a
    if acc[3] == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(acc[3] / 16 * 255)),)


def sample(u, v):
    # Rounded square, corner radius 0.2.
    r = 0.2
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return None
    # Star: a small circle above the arch.
    if (u - 0.5) ** 2 + (v - 0.3) ** 2 < 0.09 ** 2:
        return GOLD + (1.0,)
    # Arch: a ring segment below.
    d = math.hypot(u - 0.5, v - 0.95)
    if 0.3 < d < 0.42 and v < 0.82:
        return WHITE + (1.0,)
    return JADE + (1.0,)


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_stride = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_stride * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main(path):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
