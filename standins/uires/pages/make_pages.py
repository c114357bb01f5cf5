#!/usr/bin/env python3
"""Writes the pictures and icons of the printing-preferences pages.

    make_pages.py DESCRIPTION OUTPUT_FOLDER

Each line of the description: resource id, kind, width, height and one
argument. mode pictures are 24-bit bitmaps with a 40-byte header, mode8 the
same with a 256-colour table, cut the roll-paper cut mark, icon an icon file
with the picture at the given size and at 16 pixels, tool a picture of the
maintenance page's buttons, place a drive or folder of the job folder
dialog's lists. The resource list pages-pictures.rc is written beside them.
"""
import os
import struct
import sys

# The pictures and their bitmap files are those of the illustration's tool.
sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bitmaps"))
from make_preview import Picture as PreviewPicture, bmp24, bmp8, description_lines  # noqa: E402

KEY = (0xC0, 0xC0, 0xC0)
CUT_KEY = (0xC6, 0xC3, 0xC6)
PLACE_KEY = (0, 0, 255)  # the job folder dialog leaves pure blue out
WHITE = (255, 255, 255)
DARK = (60, 60, 60)
INKS_COLOUR = [(0, 160, 220), (220, 0, 130), (250, 210, 0), (30, 30, 30)]
INKS_MONO = [(200, 200, 200), (140, 140, 140), (80, 80, 80), (30, 30, 30)]


class Picture(PreviewPicture):
    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < self.width and 0 <= y < self.height:
                    self.pixels[y][x] = colour


def mode(width, height, argument):
    """A sheet printed in colour or black, with the level as bars: 0 draft,
    1 standard, 2 fine, 3 best, 4 a stored group, 5 a user setting; the ink
    option adds a drop."""
    look, level = argument.split(":")
    level = int(level)
    p = Picture(width, height, KEY)
    p.fill(4, 3, 34, height - 3, WHITE)
    p.frame(4, 3, 34, height - 3, DARK)
    inks = INKS_COLOUR if look.startswith("colour") else INKS_MONO
    for i, ink in enumerate(inks):
        p.fill(8, 7 + 6 * i, 30, 11 + 6 * i, ink)
    if level == 4:
        for i in range(3):
            p.frame(38 + 4 * i, 6 + 4 * i, 54 + 4 * i, 22 + 4 * i, DARK)
    elif level == 5:
        p.disc(48, 12, 6, DARK)
        p.fill(40, 20, 57, 34, DARK)
    else:
        for i in range(level + 1):
            p.fill(38 + 6 * i, height - 8 - 6 * i, 43 + 6 * i, height - 4, inks[min(i, 3)])
    if look.endswith("-ink"):
        p.disc(56, 8, 4, (0, 120, 200))
    return p


def cut(width, height, _):
    p = Picture(width, height, CUT_KEY)
    for y in range(2, height - 2, 4):
        p.fill(width // 2 - 1, y, width // 2 + 1, y + 2, DARK)
    p.disc(width // 2 - 5, height - 8, 3, (200, 40, 40))
    p.disc(width // 2 + 5, height - 8, 3, (200, 40, 40))
    return p


def icon_picture(size, kind):
    p = Picture(size, size, None)
    s = size / 32.0

    def box(l, t, r, b, colour, framed=True):
        L, T, R, B = int(l * s), int(t * s), int(r * s), int(b * s)
        p.fill(L, T, R, B, colour)
        if framed:
            p.frame(L, T, R, B, DARK)

    if kind == "main":
        box(4, 14, 28, 28, (200, 200, 200))
        box(9, 3, 23, 16, WHITE)
        for i, ink in enumerate(INKS_COLOUR[:3]):
            box(11 + 4 * i, 6, 14 + 4 * i, 12, ink, False)
        box(8, 20, 24, 23, DARK, False)
    elif kind == "paper":
        for i in range(3):
            box(6 + 3 * i, 4 + 3 * i, 24 + 3 * i, 28 - 3 * (2 - i) + 2 * i, WHITE)
    elif kind == "layout":
        box(3, 6, 15, 26, WHITE)
        box(17, 6, 29, 26, WHITE)
        box(5, 9, 13, 12, (0, 160, 220), False)
        box(19, 9, 27, 12, (220, 0, 130), False)
    else:
        box(12, 2, 20, 14, (0, 120, 200))
        box(6, 16, 26, 22, (160, 160, 160))
        box(14, 22, 18, 30, (120, 120, 120))
    return p


def icon_rows(p):
    """Bottom-up 32-bit rows of an icon's picture (None is transparent)."""
    data = bytearray()
    for row in reversed(p.pixels):
        for c in row:
            data += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
    return data


def icon_image(p):
    xor = icon_rows(p)
    mask_stride = ((p.width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(p.pixels):
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, p.width, 2 * p.height, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def icon(width, height, kind):
    images = [icon_image(icon_picture(size, kind)) for size in (width, 16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip((width, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def tool(width, height, what):
    """A maintenance function: a print head over a sheet, with its sign."""
    p = Picture(width, height, KEY)
    head = (90, 90, 110)
    blue = (0, 110, 200)
    if what == "status":
        p.fill(4, 10, 28, 26, (200, 200, 200))
        p.frame(4, 10, 28, 26, DARK)
        for i, ink in enumerate(INKS_COLOUR):
            p.fill(7 + 5 * i, 22 - 3 * (i + 1), 11 + 5 * i, 23, ink)
        p.disc(24, 7, 4, (0, 170, 0))
        return p
    if what == "adjust":
        p.fill(4, 6, 28, 28, WHITE)
        p.frame(4, 6, 28, 28, DARK)
        for i in range(4):
            p.fill(8, 10 + 4 * i, 8 + 6 + 3 * i, 12 + 4 * i, DARK)
        p.fill(20, 8, 23, 26, blue)
        return p
    # A sheet below, the head above it.
    p.fill(6, 18, 26, 30, WHITE)
    p.frame(6, 18, 26, 30, DARK)
    p.fill(9, 4, 23, 12, head)
    p.frame(9, 4, 23, 12, DARK)
    if what == "nozzle":
        for i in range(4):
            for j in range(3):
                p.fill(9 + 4 * i, 20 + 3 * j, 11 + 4 * i, 22 + 3 * j, INKS_COLOUR[i])
    elif what == "clean":
        for i in range(3):
            p.disc(11 + 5 * i, 15, 2, blue)
    elif what == "align":
        for i in range(3):
            p.fill(9 + 6 * i, 20, 10 + 6 * i, 28, DARK)
            p.fill(11 + 6 * i, 21, 12 + 6 * i, 29, (200, 40, 40))
    elif what == "ink":
        p.fill(12, 13, 20, 17, INKS_COLOUR[0])
        p.fill(14, 20, 18, 28, INKS_COLOUR[1])
    elif what == "auto":
        p.disc(16, 24, 4, (0, 170, 0))
        p.fill(12, 14, 20, 16, blue)
    return p


def place(width, height, kind):
    """A drive (2 removable, 3 fixed, 4 network, 5 disc, 6 memory) or a
    folder (10 closed, 11 on the path, 12 open)."""
    kind = int(kind)
    p = Picture(width, height, PLACE_KEY)
    if kind < 10:
        colours = {2: (200, 200, 120), 3: (170, 170, 170), 4: (120, 170, 210), 5: (220, 220, 230), 6: (150, 200, 150)}
        p.fill(1, 3, width - 1, height - 2, colours.get(kind, (170, 170, 170)))
        p.frame(1, 3, width - 1, height - 2, DARK)
        p.fill(width - 5, height - 5, width - 3, height - 4, (0, 200, 0))
        return p
    yellow = (240, 200, 80) if kind != 12 else (250, 225, 130)
    p.fill(1, 2, 7, 4, yellow)
    p.fill(1, 3, width - 1, height - 1, yellow)
    p.frame(1, 3, width - 1, height - 1, (150, 110, 20))
    if kind == 11:
        p.fill(4, 6, width - 4, 7, (150, 110, 20))
    if kind == 12:
        p.fill(3, 6, width - 1, height - 1, (255, 240, 180))
        p.frame(3, 6, width - 1, height - 1, (150, 110, 20))
    return p


KINDS = {
    "mode": (lambda w, h, a: bmp24(mode(w, h, a)), "BMP", "BITMAP"),
    "mode8": (lambda w, h, a: bmp8(mode(w, h, a)), "BMP", "BITMAP"),
    "cut": (lambda w, h, a: bmp24(cut(w, h, a)), "BMP", "BITMAP"),
    "icon": (icon, "ICO", "ICON"),
    "tool": (lambda w, h, a: bmp24(tool(w, h, a)), "BMP", "BITMAP"),
    "place": (lambda w, h, a: bmp24(place(w, h, a)), "BMP", "BITMAP"),
}


def main():
    description, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    entries = []
    for rid, kind, width, height, argument in description_lines(description, KINDS, "make_pages"):
        make, extension, resource = KINDS[kind]
        name = f"PG{rid}.{extension}"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(make(width, height, argument))
        entries.append((rid, resource, name))
    with open(os.path.join(folder, "pages-pictures.rc"), "w", encoding="utf-8") as rc:
        rc.write("/* Written by make_pages.py from pictures.txt. */\n")
        for rid, resource, name in entries:
            rc.write(f'{rid} {resource} "{name}"\n')


if __name__ == "__main__":
    main()
