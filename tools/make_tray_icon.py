#!/usr/bin/env python3
"""Writes assets/icon/tolami-tray.ico: the brand's burgundy rounded tile with a gold sparkle,
as PNG images of 16, 32, 48 and 256 pixels in one ICO file. Standard library only; the output
is byte-for-byte reproducible."""

import os
import struct
import sys
import zlib

BURGUNDY = (0x7A, 0x1F, 0x3D)
GOLD = (0xC8, 0x9B, 0x3C)
SIZES = (16, 32, 48, 256)
SAMPLES = 4  # per axis, for smooth edges


def inside_tile(x, y):
    """Rounded square covering the unit square, corner radius 0.22."""
    r = 0.22
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_sparkle(x, y, cx, cy, radius):
    """Four-pointed star: an astroid-like curve |dx|^0.5 + |dy|^0.5 <= radius^0.5."""
    dx = abs(x - cx) / radius
    dy = abs(y - cy) / radius
    return dx ** 0.5 + dy ** 0.5 <= 1.0


def render(size):
    rows = []
    n = SAMPLES
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            tile = gold = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if inside_tile(x, y):
                        tile += 1
                        if inside_sparkle(x, y, 0.47, 0.53, 0.34) or inside_sparkle(x, y, 0.76, 0.24, 0.11):
                            gold += 1
            total = n * n
            alpha = round(255 * tile / total)
            if tile:
                g = gold / tile
                rgb = [round(BURGUNDY[i] * (1 - g) + GOLD[i] * g) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [alpha])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(size, raw):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "icon", "tolami-tray.ico")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(ico([(s, render(s)) for s in SIZES]))


if __name__ == "__main__":
    main()
