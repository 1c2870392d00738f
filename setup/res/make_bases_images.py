#!/usr/bin/env python3
"""Writes the bitmaps of the bitmap pages (the pages without a road): the
page background IDB_PAGE_BACKGROUND and the maintenance-welcome background
IDB_MAINT_BACKGROUND, as 24-bit BMP files. With "fixtures" first, writes instead the small bitmaps the
bases' tests load: one per bit depth, with colour tables they can check.

    make_bases_images.py OUTDIR
    make_bases_images.py fixtures OUTDIR
"""
import struct
import sys
from pathlib import Path


def bmp(width, height, bits, pixel, palette=()):
    """pixel(x, y) gives (r, g, b) for 24 bits, a palette index otherwise;
    y counts from the top."""
    row_bytes = ((width * bits + 31) // 32) * 4
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray(row_bytes)
        if bits == 24:
            for x in range(width):
                r, g, b = pixel(x, y)
                row[3 * x:3 * x + 3] = bytes((b, g, r))
        else:
            per_byte = 8 // bits
            for x in range(width):
                shift = 8 - bits * (x % per_byte + 1)
                row[x // per_byte] |= (pixel(x, y) & ((1 << bits) - 1)) << shift
        rows += row
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + table + bytes(rows)


def page(width, height, top, bottom, band):
    """A vertical gradient with a darker title band and a thin frame."""
    def pixel(x, y):
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return (120, 130, 150)
        t = y / height
        r, g, b = (int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        if y < band:
            return (max(r - 40, 0), max(g - 40, 0), max(b - 20, 0))
        return (r, g, b)
    return pixel


def fixtures(out):
    # 24 bits: red top-left pixel, blue bottom-right pixel, green elsewhere.
    def corners(x, y):
        if (x, y) == (0, 0):
            return (255, 0, 0)
        if (x, y) == (19, 9):
            return (0, 0, 255)
        return (0, 255, 0)
    (out / "fixture24.bmp").write_bytes(bmp(20, 10, 24, corners))
    # 24 bits, left half red and right half blue, for stretching.
    (out / "fixture_halves.bmp").write_bytes(bmp(20, 10, 24, lambda x, y: (255, 0, 0) if x < 10 else (0, 0, 255)))
    # 24 bits, larger than the test dialogs: every pixel tells where it is.
    (out / "fixture_large.bmp").write_bytes(bmp(600, 500, 24, lambda x, y: (x % 256, y % 256, (x // 256) * 64 + (y // 256))))
    # Palette bitmaps: entry i of the table is (i, 255 - i, 7 * i mod 256);
    # pixel (x, y) has index (x + y) modulo the table size.
    for bits in (8, 4, 1):
        n = 1 << bits
        palette = [(i, 255 - i, (7 * i) % 256) for i in range(n)]
        (out / f"fixture{bits}.bmp").write_bytes(bmp(12, 6, bits, lambda x, y, n=n: (x + y) % n, palette))


def main():
    if sys.argv[1] == "fixtures":
        out = Path(sys.argv[2])
        out.mkdir(parents=True, exist_ok=True)
        fixtures(out)
        return
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "bmp_page.bmp").write_bytes(bmp(480, 340, 24, page(480, 340, (236, 242, 252), (206, 220, 246), 40)))
    (out / "bmp_maintenance.bmp").write_bytes(bmp(480, 340, 24, page(480, 340, (240, 248, 244), (200, 232, 220), 40)))


if __name__ == "__main__":
    main()
