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
        # An opaque frame: without a compositor the X server would show
        # transparent pixels black.
        return (200, 204, 212, 255)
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


def page_background(width, height, band, accent):
    """An opaque page: a coloured band on top, a light body and a thin frame.
    Opaque on purpose: without a compositor an X server shows layered windows
    without their per-pixel alpha."""
    def pixel(x, y):
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return (*accent, 255)
        if y < band:
            t = y / band
            return (int(22 + 40 * t), int(93 + 60 * t), 255, 255)
        return (246, 248, 252, 255)
    return pixel


def slide(width, height, index):
    """A slide behind the copy page: the title and the text lie on the light
    body (their colours are dark), with a band of the slide's colour above
    them and a strip of it between the text and the progress bar."""
    hues = [(22, 93, 255), (13, 148, 136), (124, 58, 237), (234, 88, 12), (8, 145, 178), (190, 24, 93)]
    r, g, b = hues[index]

    def tint(t):
        return (int(r + (255 - r) * t), int(g + (255 - g) * t), int(b + (255 - b) * t), 255)

    def pixel(x, y):
        if y < height * 0.07:
            return tint(x / width * 0.3)
        if height * 0.47 <= y < height * 0.6:
            return tint(0.55 + x / width * 0.3)
        return (246, 248, 252, 255)
    return pixel


PAGES = {
    "bg_welcome.png": (60, (22, 93, 255)),
    "bg_welcome_options.png": (60, (92, 142, 255)),
    "bg_options.png": (60, (22, 93, 255)),
    "bg_maintenance.png": (60, (22, 93, 255)),
    "bg_finish_second.png": (40, (22, 157, 255)),
    "bg_finish.png": (40, (22, 157, 255)),
    "bg_finish_install.png": (40, (22, 93, 255)),
}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "prompt_background.png").write_bytes(png(490, 280, rounded_card(490, 280, 12, 10)))
    (out / "prompt_image.png").write_bytes(png(36, 36, warning_sign(36)))
    (out / "setup.ico").write_bytes(icon(32))
    for name, (band, accent) in PAGES.items():
        (out / name).write_bytes(png(760, 560, page_background(760, 560, band, accent)))
    (out / "bg_privacy.png").write_bytes(png(500, 360, page_background(500, 360, 30, (36, 177, 183))))
    for index in range(6):
        (out / f"slide{index + 1}.png").write_bytes(png(760, 560, slide(760, 560, index)))


if __name__ == "__main__":
    main()
