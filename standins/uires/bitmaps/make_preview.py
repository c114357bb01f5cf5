#!/usr/bin/env python3
"""Writes the pictures of the settings illustration and the sample picture.

    make_preview.py DESCRIPTION OUTPUT_FOLDER

Each line of the description: resource id, kind, width, height and one
argument of the kind. Every picture is a 24-bit bitmap with a 40-byte
header, except printer8, which is 8-bit with a 256-colour table, and
cursor, a cursor file. The resource list preview-bitmaps.rc is written
beside the pictures.
"""
import colorsys
import math
import os
import struct
import sys

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# 5 x 7 digits, one string of five bits per row.
DIGITS = {
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00110", "01000", "10000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
}

PAGE_COLOURS = {"1": (220, 60, 60), "2": (60, 150, 60), "3": (60, 90, 210), "4": (220, 160, 30)}

# The sample picture's patches: left, top, right, bottom, colour.
SAMPLE_PATCHES = [
    (0, 0, 96, 24, (110, 170, 230)),   # sky
    (64, 4, 84, 20, (250, 200, 60)),   # sun
    (0, 24, 96, 44, (70, 150, 70)),    # hills
    (8, 30, 28, 60, (230, 180, 150)),  # skin
    (32, 44, 96, 64, (150, 110, 80)),  # earth
    (36, 48, 60, 60, (200, 40, 40)),   # red
    (64, 48, 88, 60, (40, 40, 40)),    # dark
]


class Picture:
    def __init__(self, width, height, colour=WHITE):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def fill(self, left, top, right, bottom, colour):
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                self.pixels[y][x] = colour

    def frame(self, left, top, right, bottom, colour):
        self.fill(left, top, right, top + 1, colour)
        self.fill(left, bottom - 1, right, bottom, colour)
        self.fill(left, top, left + 1, bottom, colour)
        self.fill(right - 1, top, right, bottom, colour)

    def digit(self, char, left, top, scale, colour):
        for row, bits in enumerate(DIGITS[char]):
            for column, bit in enumerate(bits):
                if bit == "1":
                    x, y = left + column * scale, top + row * scale
                    self.fill(x, y, x + scale, y + scale, colour)


def printer(width, height, variant):
    """A grey body under its paper slot, filling the picture: the
    illustration has little room between the sheet and its captions."""
    p = Picture(width, height)
    body = (200, 200, 200)
    top = height // 5
    p.fill(2, top, width - 2, height - 1, body)
    p.frame(2, top, width - 2, height - 1, (90, 90, 90))
    # The paper slot, narrower for the special feeds.
    slot = width * 7 // 10 if variant < 6 else width // 2
    left = (width - slot) // 2
    p.fill(left, top - 3, left + slot, top + 3, (60, 60, 60))
    # The output tray and a light that tells the variants apart.
    p.fill(width // 5, height - 6, width - width // 5, height - 4, (120, 120, 120))
    lights = [(0, 170, 0), (0, 120, 200), (200, 120, 0), (150, 0, 150)]
    p.fill(6, top + 5, 11, top + 10, lights[variant % 4])
    for i in range(variant % 6):
        p.fill(14 + 5 * i, top + 5, 17 + 5 * i, top + 8, (80, 80, 80))
    return p


def path(width, height, direction):
    p = Picture(width, height)
    blue = (40, 80, 220)
    mid_y, mid_x = height // 2, width // 2
    # The arrow's head as large as the picture lets it be.
    head = min(8, min(width, height) // 2)
    if direction in ("right", "left"):
        p.fill(4, mid_y - 1, width - 4, mid_y + 1, blue)
        tip = width - 6 if direction == "right" else 5
        step = -1 if direction == "right" else 1
        for i in range(head):
            p.fill(tip + step * i, mid_y - i, tip + step * i + 1, mid_y + i + 1, blue)
    else:
        p.fill(mid_x - 1, 2, mid_x + 1, height - 2, blue)
        tip = height - 3 if direction == "down" else 2
        step = -1 if direction == "down" else 1
        for i in range(head):
            p.fill(mid_x - i, tip + step * i, mid_x + i + 1, tip + step * i + 1, blue)
    return p


def page(width, height, number):
    p = Picture(width, height)
    colour = PAGE_COLOURS[number]
    p.fill(4, 4, width - 4, 12, colour)
    scale = max(1, min(width, height) // 12)
    p.digit(number, (width - 5 * scale) // 2, (height - 7 * scale) // 2 + 4, scale, colour)
    for y in range(height - 14, height - 4, 3):
        p.fill(6, y, width - 6, y + 1, (150, 150, 150))
    return p


def scale_symbol(width, height, _):
    p = Picture(width, height)
    p.frame(2, 2, width - 8, height - 2, BLACK)
    p.frame(6, 5, width - 4, height - 1, BLACK)
    return p


def sample(width, height, _):
    p = Picture(width, height, (128, 128, 128))
    for left, top, right, bottom, colour in SAMPLE_PATCHES:
        p.fill(left, top, right, bottom, colour)
    return p


# The colour dialogs' symbols: drawn on the grey the dialogs leave out.
KEY = (0xC0, 0xC0, 0xC0)
INKS = [(0, 160, 220), (220, 0, 130), (250, 210, 0), (30, 30, 30)]
GREYS = [(210, 210, 210), (150, 150, 150), (90, 90, 90), (30, 30, 30)]


def disc(p, cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < p.width and 0 <= y < p.height:
                p.pixels[y][x] = colour


def arrow(p, y, left, right, colour, pointing_right=True):
    p.fill(left, y - 1, right, y + 1, colour)
    tip = right - 1 if pointing_right else left
    step = -1 if pointing_right else 1
    for i in range(4):
        p.fill(tip + step * i, y - i, tip + step * i + 1, y + i + 1, colour)


def symbol(width, height, what):
    """A small picture beside a control of the colour dialogs."""
    p = Picture(width, height, KEY)
    w, h = width, height
    dark = (60, 60, 60)
    if what == "sheet":
        p.fill(5, 2, w - 5, h - 2, WHITE)
        p.frame(5, 2, w - 5, h - 2, dark)
        p.fill(w - 10, 2, w - 5, 7, KEY)
    elif what == "quality":
        for i in range(3):
            for j in range(3):
                disc(p, 6 + 6 * i, 6 + 6 * j, 1 + (i + j) // 2, dark)
    elif what in ("colour", "mono"):
        inks = INKS if what == "colour" else GREYS
        for i, ink in enumerate(inks):
            p.fill(3 + 5 * i, 4, 7 + 5 * i, h - 4, ink)
    elif what.startswith("option"):
        n = int(what[-1])
        p.fill(4, 3, w - 4, 9, dark)
        for i in range(n):
            arrow(p, 12 + 3 * i, 4, w - 4, (40, 80, 220), i % 2 == 0)
    elif what == "drop":
        disc(p, w // 2, h // 2 + 3, 6, INKS[0])
        for i in range(6):
            p.fill(w // 2 - i // 2, 4 + i, w // 2 + i // 2 + 1, 5 + i, INKS[0])
    elif what == "both-ways":
        arrow(p, h // 2 - 4, 3, w - 3, dark, True)
        arrow(p, h // 2 + 4, 3, w - 3, dark, False)
    elif what == "mirror":
        p.fill(w // 2, 2, w // 2 + 1, h - 2, dark)
        p.fill(4, 5, 9, 7, INKS[1])
        p.fill(4, 5, 6, h - 5, INKS[1])
        p.fill(w - 9, 5, w - 4, 7, INKS[1])
        p.fill(w - 6, 5, w - 4, h - 5, INKS[1])
    elif what == "stripes":
        for y in range(3, h - 3, 4):
            p.fill(3, y, w - 3, y + 2, (90, 140, 200))
    elif what == "gear":
        disc(p, w // 2, h // 2, 8, dark)
        disc(p, w // 2, h // 2, 3, KEY)
    elif what == "palette":
        disc(p, w // 2, h // 2, 9, (200, 170, 120))
        for i, ink in enumerate(INKS[:3]):
            disc(p, 7 + 5 * i, 9 + (i % 2) * 5, 2, ink)
    elif what == "sun":
        disc(p, w // 2, h // 2, 5, (250, 200, 40))
        for dx, dy in ((0, -9), (0, 9), (-9, 0), (9, 0)):
            p.fill(w // 2 + dx - 1, h // 2 + dy - 1, w // 2 + dx + 1, h // 2 + dy + 1, (250, 200, 40))
    elif what == "contrast":
        disc(p, w // 2, h // 2, 8, WHITE)
        for y in range(h):
            for x in range(w // 2, w):
                if p.pixels[y][x] == WHITE:
                    p.pixels[y][x] = dark
    elif what == "saturation":
        for i in range(w - 6):
            shade = 255 - i * 10
            p.fill(3 + i, 6, 4 + i, h - 6, (220, max(0, shade - 80), max(0, shade - 120)))
    elif what == "sparkle":
        p.fill(w // 2 - 1, 3, w // 2 + 1, h - 3, (240, 180, 0))
        p.fill(3, h // 2 - 1, w - 3, h // 2 + 1, (240, 180, 0))
    elif what == "tray":
        p.fill(3, h - 8, w - 3, h - 4, dark)
        p.fill(6, 4, w - 6, h - 8, WHITE)
        p.frame(6, 4, w - 6, h - 8, dark)
    else:
        raise SystemExit(f"make_preview: no symbol {what}")
    return p


def colour_circle(width, height, _):
    """The hues around, white in the middle, on the grey the dialog leaves out."""
    p = Picture(width, height, KEY)
    cx, cy = (width - 1) / 2, (height - 1) / 2
    radius = min(width, height) / 2 - 1
    for y in range(height):
        for x in range(width):
            dx, dy = x - cx, cy - y
            r = math.hypot(dx, dy)
            if r > radius:
                continue
            hue = (math.atan2(dy, dx) / (2 * math.pi)) % 1.0
            red, green, blue = colorsys.hsv_to_rgb(hue, r / radius, 1.0)
            p.pixels[y][x] = (int(red * 255), int(green * 255), int(blue * 255))
    p.fill(int(cx), 0, int(cx) + 1, height, (120, 120, 120))
    p.fill(0, int(cy), width, int(cy) + 1, (120, 120, 120))
    return p


def cursor(width, height, _):
    """A cross hair: a monochrome cursor file with its hot spot in the middle."""
    size = 32
    xor = [[0] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]
    for i in range(size):
        if abs(i - 16) > 2:
            for x, y in ((i, 16), (16, i)):
                xor[y][x] = 1
                mask[y][x] = 0
    def rows(bits):
        data = bytearray()
        for row in reversed(bits):
            for byte in range(size // 8):
                value = 0
                for bit in range(8):
                    value = value << 1 | row[byte * 8 + bit]
                data.append(value)
        return bytes(data)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    image = header + bytes((0, 0, 0, 0, 255, 255, 255, 0)) + rows(xor) + rows(mask)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 16, 16, len(image), 22)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def bmp24(p):
    stride = (3 * p.width + 3) // 4 * 4
    data = bytearray()
    for row in reversed(p.pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, p.width, p.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    body = header + bytes(data)
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 54) + body


def bmp8(p):
    colours = []
    index = {}
    for row in p.pixels:
        for c in row:
            if c not in index:
                index[c] = len(colours)
                colours.append(c)
    while len(colours) < 256:
        colours.append((len(colours), len(colours), len(colours)))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    stride = (p.width + 3) // 4 * 4
    data = bytearray()
    for row in reversed(p.pixels):
        line = bytes(index[c] for c in row)
        data += line + bytes(stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, p.width, p.height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    body = header + table + bytes(data)
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + 40 + 1024) + body


KINDS = {
    "printer": lambda w, h, a: bmp24(printer(w, h, int(a))),
    "printer8": lambda w, h, a: bmp8(printer(w, h, int(a))),
    "path": lambda w, h, a: bmp24(path(w, h, a)),
    "page": lambda w, h, a: bmp24(page(w, h, a)),
    "scale": lambda w, h, a: bmp24(scale_symbol(w, h, a)),
    "sample": lambda w, h, a: bmp24(sample(w, h, a)),
    "symbol": lambda w, h, a: bmp24(symbol(w, h, a)),
    "circle": lambda w, h, a: bmp24(colour_circle(w, h, a)),
    "cursor": lambda w, h, a: cursor(w, h, a),
}
# Resource type and file extension of the kinds that are no bitmap.
OTHER_TYPES = {"cursor": ("CURSOR", "CUR")}


def description_lines(description, kinds, tool):
    """The lines of a description: resource id, kind, width, height and
    argument; a line of another form ends the tool."""
    with open(description, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) != 5 or fields[1] not in kinds:
                raise SystemExit(f"{tool}: {description}:{number}: expected id, kind, width, height, argument")
            yield fields[0], fields[1], int(fields[2]), int(fields[3]), fields[4]


def main():
    description, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    entries = []
    for rid, kind, width, height, argument in description_lines(description, KINDS, "make_preview"):
        rtype, extension = OTHER_TYPES.get(kind, ("BITMAP", "BMP"))
        name = f"PV{rid}.{extension}"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(KINDS[kind](width, height, argument))
        entries.append((rid, rtype, name))
    with open(os.path.join(folder, "preview-bitmaps.rc"), "w", encoding="utf-8") as rc:
        rc.write("/* Written by make_preview.py from preview.txt. */\n")
        for rid, rtype, name in entries:
            rc.write(f'{rid} {rtype} "{name}"\n')


if __name__ == "__main__":
    main()
