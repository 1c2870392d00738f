#!/usr/bin/env python3
"""Writes the button images of the resource library: the state PNGs of the
picture buttons, the bitmaps of the bitmap buttons and the maintenance
choices, the folder bitmap and the check-box icons. With --test it writes the
plain single-colour images of the button tests instead."""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import resource_ids as ids  # noqa: E402
from make_images import png  # noqa: E402

BLUE = (22, 93, 255)
WHITE = (255, 255, 255)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def inside_round(x, y, w, h, r, inset=0):
    """Whether (x, y) lies in the rounded rectangle (w x h, corner radius r)
    shrunk by inset on every side."""
    x, y, w, h, r = x - inset, y - inset, w - 2 * inset, h - 2 * inset, max(0, r - inset)
    if not (0 <= x < w and 0 <= y < h):
        return False
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# The body colour of the page backgrounds: the corners of a face melt into it.
GROUND = (246, 248, 252)


def pill(w, h, fill, border, ground=GROUND, radius=None, shade=0.0):
    """A rounded button face with a 2-pixel border on an opaque ground (no
    alpha: an X server without a compositor would show transparent pixels
    black)."""
    r = radius if radius is not None else h // 2 - 1

    def pixel(x, y):
        if not inside_round(x, y, w, h, r):
            return (*ground, 255)
        if not inside_round(x, y, w, h, r, 2):
            return (*border, 255)
        t = y / max(1, h - 1)
        return (*mix(fill, (0, 0, 0), shade * t), 255)
    return pixel


# Faces of the push buttons: id -> (width, height, fill, border).
def faces():
    light, light_border = (246, 248, 252), (190, 198, 214)
    table = {}
    # Blue action buttons: Next, Finish, OK, Back, the accepted Install.
    for normal, pressed, hover in ((ids.IDP_NEXT, ids.IDP_NEXT_PRESSED, ids.IDP_NEXT_HOVER),
                                   (ids.IDP_FINISH, ids.IDP_FINISH_PRESSED, ids.IDP_FINISH_HOVER),
                                   (ids.IDP_PROMPT_OK, ids.IDP_PROMPT_OK_PRESSED, ids.IDP_PROMPT_OK_HOVER),
                                   (ids.IDP_BACK, ids.IDP_BACK_PRESSED, ids.IDP_BACK_HOVER),
                                   (ids.IDP_INSTALL, ids.IDP_INSTALL_PRESSED, ids.IDP_INSTALL_HOVER)):
        table[normal] = (120, 36, BLUE, (12, 70, 220))
        table[pressed] = (120, 36, mix(BLUE, (0, 0, 0), 0.35), (8, 40, 150))
        table[hover] = (120, 36, mix(BLUE, WHITE, 0.3), (22, 93, 255))
    # Disabled looks: pale blue.
    for disabled in (ids.IDP_NEXT_OFF, ids.IDP_BACK_OFF, ids.IDP_INSTALL_OFF):
        table[disabled] = (120, 36, (166, 186, 238), (150, 170, 230))
    # Light buttons: Exit, Cancel of the pages and of the prompt, Force closed.
    for normal, pressed, hover in ((ids.IDP_EXIT, ids.IDP_EXIT_PRESSED, ids.IDP_EXIT_HOVER),
                                   (ids.IDP_CANCEL, ids.IDP_CANCEL_PRESSED, ids.IDP_CANCEL_HOVER),
                                   (ids.IDP_PROMPT_CANCEL, ids.IDP_PROMPT_CANCEL_PRESSED,
                                    ids.IDP_PROMPT_CANCEL_HOVER),
                                   (ids.IDP_PROMPT_FORCE_CLOSE, ids.IDP_PROMPT_FORCE_CLOSE_PRESSED,
                                    ids.IDP_PROMPT_FORCE_CLOSE_HOVER)):
        table[normal] = (120, 36, light, light_border)
        table[pressed] = (120, 36, (200, 206, 218), (150, 158, 176))
        table[hover] = (120, 36, WHITE, (120, 140, 190))
    # Options, panel closed and open: white with a blue border.
    for normal, pressed, hover, open_ in (
            (ids.IDP_OPTIONS_CLOSED, ids.IDP_OPTIONS_CLOSED_PRESSED, ids.IDP_OPTIONS_CLOSED_HOVER, False),
            (ids.IDP_OPTIONS_OPEN, ids.IDP_OPTIONS_OPEN_PRESSED, ids.IDP_OPTIONS_OPEN_HOVER, True)):
        base = (232, 239, 255) if open_ else WHITE
        table[normal] = (120, 36, base, BLUE)
        table[pressed] = (120, 36, (205, 218, 250), (12, 70, 220))
        table[hover] = (120, 36, (240, 245, 255), (92, 142, 255))
    return table


def browse(state):
    """The small browse button: a folder on a light face."""
    w, h = 40, 24
    fill = {ids.IDP_BROWSE: (246, 248, 252), ids.IDP_BROWSE_PRESSED: (200, 206, 218),
            ids.IDP_BROWSE_HOVER: (232, 239, 255)}[state]

    def pixel(x, y):
        if x in (0, w - 1) or y in (0, h - 1):
            return (190, 198, 214, 255)
        if 12 <= x <= 28 and 7 <= y <= 17 or 12 <= x <= 19 and 5 <= y <= 7:
            return (253, 169, 17, 255)
        return (*fill, 255)
    return w, h, pixel


def workspace(selected, classic):
    """A workspace tile: a small drawing of the workspace, a dark band for the
    name, and a thick blue frame when chosen."""
    w, h = 264, 232
    accent = (124, 58, 237) if classic else (13, 148, 136)

    def pixel(x, y):
        frame = 5 if selected else 1
        if x < frame or y < frame or x >= w - frame or y >= h - frame:
            return (*(BLUE if selected else (190, 198, 214)), 255)
        if y >= h * 0.78:
            return (*(mix(BLUE, (0, 0, 0), 0.3) if selected else (92, 98, 112)), 255)
        if y < 30:
            return (*mix(accent, WHITE, 0.2), 255)
        if x < 40:
            return (*mix(accent, WHITE, 0.6), 255)
        if (x - 150) ** 2 + (y - 100) ** 2 < 40 ** 2 and (x - 150) ** 2 + (y - 100) ** 2 > 36 ** 2:
            return (*accent, 255)
        return (*(WHITE if selected else (238, 240, 244)), 255)
    return w, h, pixel


def bmp(w, h, pixel):
    """A 24-bit bottom-up BMP file."""
    stride = (w * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(h)):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)[:3]
            row += bytes((b, g, r))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + bytes(rows)


def ico(sizes, pixel_for_size):
    """An icon file with one 32-bit image per size."""
    images = []
    for size in sizes:
        pixel = pixel_for_size(size)
        data = bytearray()
        for y in reversed(range(size)):
            for x in range(size):
                r, g, b, a = pixel(x, y)
                data += bytes((b, g, r, a))
        mask = bytes(((size + 31) // 32) * 4 * size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(data) + len(mask), 0, 0, 0, 0)
        images.append(header + bytes(data) + mask)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def check_box(checked, enabled):
    frame = (22, 93, 255) if enabled else (170, 170, 170)
    fill = frame if checked else WHITE if enabled else (230, 230, 230)

    def for_size(size):
        def pixel(x, y):
            edge = max(1, size // 16)
            if x < edge or y < edge or x >= size - edge or y >= size - edge:
                return (*frame, 255)
            if checked:
                # A white tick: down-stroke then up-stroke.
                u, v = x / size, y / size
                if (0.2 <= u <= 0.45 and abs(v - (0.5 + (u - 0.2))) < 0.09) or \
                   (0.4 <= u <= 0.8 and abs(v - (0.72 - (u - 0.42) * 1.1)) < 0.09):
                    return (255, 255, 255, 255)
            return (*fill, 255)
        return pixel
    return for_size


def folder_bitmap(x, y):
    # White is the transparent colour of the text button's bitmap.
    if 1 <= x <= 14 and 4 <= y <= 13 or 1 <= x <= 6 and 2 <= y <= 4:
        return (253, 169, 17)
    return WHITE


def soft_face(fill, border, w=120, h=36):
    p = pill(w, h, fill, border)
    return lambda x, y: p(x, y)[:3]


def choice(kind, state):
    """A maintenance choice: an icon at the left and a field for the two
    texts; normal, selected (blue frame, pale blue field) and hover."""
    w, h = 560, 80
    icon = {"modify": (13, 148, 136), "repair": (234, 88, 12), "uninstall": (190, 24, 93)}[kind]
    field = {"normal": (246, 248, 252), "selected": (225, 234, 255), "hover": (238, 243, 255)}[state]
    border = {"normal": (200, 204, 212), "selected": BLUE, "hover": (92, 142, 255)}[state]
    thick = 3 if state == "selected" else 1

    def pixel(x, y):
        if x < thick or y < thick or x >= w - thick or y >= h - thick:
            return border
        if (x - 44) ** 2 + (y - h // 2) ** 2 <= 22 ** 2:
            return icon
        return field
    return pixel


def write_all(out):
    out.mkdir(parents=True, exist_ok=True)
    for pid, (w, h, fill, border) in faces().items():
        (out / f"btn_{pid}.png").write_bytes(png(w, h, pill(w, h, fill, border)))
    for pid in (ids.IDP_BROWSE, ids.IDP_BROWSE_PRESSED, ids.IDP_BROWSE_HOVER):
        w, h, pixel = browse(pid)
        (out / f"btn_{pid}.png").write_bytes(png(w, h, pixel))
    for pid, sel, classic in ((ids.IDP_WORKSPACE_2D_ON, True, False), (ids.IDP_WORKSPACE_2D_OFF, False, False),
                              (ids.IDP_WORKSPACE_CLASSIC_ON, True, True),
                              (ids.IDP_WORKSPACE_CLASSIC_OFF, False, True)):
        w, h, pixel = workspace(sel, classic)
        (out / f"btn_{pid}.png").write_bytes(png(w, h, pixel))
    light, light_border = (246, 248, 252), (190, 198, 214)
    soft = {ids.IDB_LICENSE_NEXT: (BLUE, (12, 70, 220)),
            ids.IDB_LICENSE_NEXT_SELECTED: (mix(BLUE, (0, 0, 0), 0.35), (8, 40, 150)),
            ids.IDB_LICENSE_NEXT_HOVER: (mix(BLUE, WHITE, 0.3), BLUE),
            ids.IDB_LICENSE_NEXT_OFF: ((166, 186, 238), (150, 170, 230)),
            ids.IDB_BACK: (light, light_border), ids.IDB_BACK_SELECTED: ((200, 206, 218), (150, 158, 176)),
            ids.IDB_BACK_HOVER: (WHITE, (120, 140, 190)),
            ids.IDB_NEXT: (BLUE, (12, 70, 220)), ids.IDB_NEXT_SELECTED: (mix(BLUE, (0, 0, 0), 0.35), (8, 40, 150)),
            ids.IDB_NEXT_HOVER: (mix(BLUE, WHITE, 0.3), BLUE),
            ids.IDB_CANCEL: (light, light_border), ids.IDB_CANCEL_SELECTED: ((200, 206, 218), (150, 158, 176)),
            ids.IDB_CANCEL_HOVER: (WHITE, (120, 140, 190)),
            ids.IDB_INSTALL: (BLUE, (12, 70, 220)),
            ids.IDB_INSTALL_SELECTED: (mix(BLUE, (0, 0, 0), 0.35), (8, 40, 150)),
            ids.IDB_INSTALL_HOVER: (mix(BLUE, WHITE, 0.3), BLUE)}
    for bid, (fill, border) in soft.items():
        (out / f"bmp_{bid}.bmp").write_bytes(bmp(120, 36, soft_face(fill, border)))
    (out / f"bmp_{ids.IDB_FOLDER}.bmp").write_bytes(bmp(16, 16, folder_bitmap))
    choices = {"modify": (ids.IDB_CHOICE_MODIFY, ids.IDB_CHOICE_MODIFY_SELECTED, ids.IDB_CHOICE_MODIFY_HOVER),
               "repair": (ids.IDB_CHOICE_REPAIR, ids.IDB_CHOICE_REPAIR_SELECTED, ids.IDB_CHOICE_REPAIR_HOVER),
               "uninstall": (ids.IDB_CHOICE_UNINSTALL, ids.IDB_CHOICE_UNINSTALL_SELECTED,
                             ids.IDB_CHOICE_UNINSTALL_HOVER)}
    for kind, (normal, selected, hover) in choices.items():
        for bid, state in ((normal, "normal"), (selected, "selected"), (hover, "hover")):
            (out / f"bmp_{bid}.bmp").write_bytes(bmp(560, 80, choice(kind, state)))
    sizes = (16, 20, 24, 32)
    for iid, checked, enabled in ((ids.IDI_CHECK_ON, True, True), (ids.IDI_UNCHECK_ON, False, True),
                                  (ids.IDI_CHECK_OFF, True, False), (ids.IDI_UNCHECK_OFF, False, False)):
        (out / f"ico_{iid}.ico").write_bytes(ico(sizes, check_box(checked, enabled)))


def solid(colour):
    return lambda x, y: (*colour, 255)


# Plain colours of the button tests: each state a colour of its own.
TEST_PNGS = {1: (255, 0, 0), 2: (0, 255, 0), 3: (0, 0, 255), 4: (255, 255, 0)}
TEST_BMPS = {11: (255, 0, 0), 12: (0, 255, 0), 13: (0, 0, 255), 14: (255, 255, 0)}
# The check box loads its icons by the library's ids; 150 is an icon the
# library does not have.
TEST_ICONS = {ids.IDI_CHECK_ON: (0, 128, 0), ids.IDI_UNCHECK_ON: (0, 0, 128), ids.IDI_CHECK_OFF: (128, 128, 0),
              ids.IDI_UNCHECK_OFF: (128, 0, 128), 150: (0, 200, 200)}


def write_test(out):
    out.mkdir(parents=True, exist_ok=True)
    for pid, colour in TEST_PNGS.items():
        (out / f"test_{pid}.png").write_bytes(png(8, 8, solid(colour)))
    for bid, colour in TEST_BMPS.items():
        (out / f"test_{bid}.bmp").write_bytes(bmp(8, 8, solid(colour)))
    # 100 x 50 for the fit geometry; 40 x 10 with a white left half for the
    # transparent colour and the clipping of bitmaps drawn into rectangles.
    (out / "test_20.bmp").write_bytes(bmp(100, 50, solid((255, 0, 0))))
    (out / "test_21.bmp").write_bytes(bmp(40, 10, lambda x, y: WHITE if x < 20 else (0, 0, 255)))
    for iid, colour in TEST_ICONS.items():
        (out / f"test_{iid}.ico").write_bytes(ico((16, 20, 24, 32), lambda size, c=colour: solid(c)))


def main():
    if sys.argv[1] == "--test":
        write_test(Path(sys.argv[2]))
    else:
        write_all(Path(sys.argv[1]))


if __name__ == "__main__":
    main()
