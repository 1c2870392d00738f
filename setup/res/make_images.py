#!/usr/bin/env python3
"""Writes the images of the resource library: the prompt box's background
and picture (PNG with alpha) and the window icon (32-bit BMP icon)."""
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def rounded_card(width, height, radius, margin):
    def pixel(x, y):
        inner_w, inner_h = width - 2 * margin, height - 2 * margin
        cx = min(max(x - margin, radius), inner_w - radius)
        cy = min(max(y - margin, radius), inner_h - radius)
        dx, dy = (x - margin) - cx, (y - margin) - cy
        inside = dx * dx + dy * dy <= radius * radius and margin <= x < width - margin and margin <= y < height - margin
        if inside:
            return (255, 255, 255, 255)
        # soft shadow around the card
        return (0, 0, 0, 40 if margin // 2 <= x < width - margin // 2 and margin // 2 <= y < height - margin // 2 else 0)
    return pixel


def warning_sign(size):
    def pixel(x, y):
        c = size / 2
        if (x - c) ** 2 + (y - c) ** 2 <= (size / 2 - 1) ** 2:
            if abs(x - c) < 2 and (size * 0.2 < y < size * 0.6 or size * 0.7 < y < size * 0.8):
                return (255, 255, 255, 255)
            return (253, 169, 17, 255)
        return (0, 0, 0, 0)
    return pixel


def icon(size):
    pixels = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = warning_sign(size)(x, y)
            pixels.extend((b, g, r, a))
    mask = bytes(((size + 31) // 32) * 4 * size)
    bmp = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = bmp + bytes(pixels) + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "prompt_background.png").write_bytes(png(490, 280, rounded_card(490, 280, 12, 10)))
    (out / "prompt_image.png").write_bytes(png(36, 36, warning_sign(36)))
    (out / "setup.ico").write_bytes(icon(32))


if __name__ == "__main__":
    main()
