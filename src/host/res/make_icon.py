#!/usr/bin/env python3
"""Writes ombla.ico, the window icon (resource 101) of Ombla.exe.

The mark: a ring in the accent colour around a dark disc, drawn with
anti-aliased edges at 16, 24, 32, 48 and 256 pixels (the small sizes as
32-bit BMP entries, 256 as PNG, as Windows expects). Standard library only.
"""
import math
import struct
import sys
import zlib

ACCENT = (0x7C, 0x5C, 0xFF)
DISC = (0x14, 0x12, 0x1C)


def pixel(size, x, y):
    """RGBA of one pixel, sampled 4x4 for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    c = size / 2.0
    outer, ring = size * 0.47, size * 0.30
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            d = math.hypot(px - c, py - c)
            if d <= ring:
                col = DISC
            elif d <= outer:
                col = ACCENT
            else:
                continue
            acc[0] += col[0]; acc[1] += col[1]; acc[2] += col[2]; acc[3] += 255
    n = 16.0
    a = acc[3] / n
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(v / (acc[3] / 255))) for v in acc[:3]) + (int(round(a)),)


def bmp_entry(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b"".join(bytes((b, g, r, a)) for r, g, b, a in (pixel(size, x, y) for x in range(size)))
        rows.append(row)
    mask_row = (((size + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + bytes(mask_row * size)


def png_entry(size):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(size, x, y)) for x in range(size)) for y in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(path):
    sizes = [16, 24, 32, 48, 256]
    images = [png_entry(s) if s == 256 else bmp_entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ombla.ico")
