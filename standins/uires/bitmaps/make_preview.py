#!/usr/bin/env python3
"""Writes the pictures of the settings illustration and the sample picture.

    make_preview.py DESCRIPTION OUTPUT_FOLDER

Each line of the description: resource id, kind, width, height and one
argument of the kind. Every picture is a 24-bit bitmap with a 40-byte
header, except printer8, which is 8-bit with a 256-colour table. The
resource list preview-bitmaps.rc is written beside the pictures.
"""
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
    p = Picture(width, height)
    body = (200, 200, 200)
    p.fill(4, 18, width - 4, height - 4, body)
    p.frame(4, 18, width - 4, height - 4, (90, 90, 90))
    # The paper slot, narrower for the special feeds.
    slot = 70 if variant < 6 else 50
    left = (width - slot) // 2
    p.fill(left, 14, left + slot, 22, (60, 60, 60))
    # The output tray and a light that tells the variants apart.
    p.fill(20, height - 12, width - 20, height - 8, (120, 120, 120))
    lights = [(0, 170, 0), (0, 120, 200), (200, 120, 0), (150, 0, 150)]
    p.fill(10, 26, 16, 32, lights[variant % 4])
    for i in range(variant % 6):
        p.fill(20 + 6 * i, 26, 24 + 6 * i, 30, (80, 80, 80))
    return p


def path(width, height, direction):
    p = Picture(width, height)
    blue = (40, 80, 220)
    mid_y, mid_x = height // 2, width // 2
    if direction in ("right", "left"):
        p.fill(4, mid_y - 2, width - 4, mid_y + 2, blue)
        tip = width - 6 if direction == "right" else 5
        step = -1 if direction == "right" else 1
        for i in range(8):
            p.fill(tip + step * i, mid_y - i, tip + step * i + 1, mid_y + i + 1, blue)
    else:
        p.fill(mid_x - 2, 2, mid_x + 2, height - 2, blue)
        tip = height - 3 if direction == "down" else 2
        step = -1 if direction == "down" else 1
        for i in range(8):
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
}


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
        name = f"PV{rid}.BMP"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(KINDS[kind](width, height, argument))
        entries.append((rid, name))
    with open(os.path.join(folder, "preview-bitmaps.rc"), "w", encoding="utf-8") as rc:
        rc.write("/* Written by make_preview.py from preview.txt. */\n")
        for rid, name in entries:
            rc.write(f'{rid} BITMAP "{name}"\n')


if __name__ == "__main__":
    main()
