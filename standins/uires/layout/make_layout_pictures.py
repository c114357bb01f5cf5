#!/usr/bin/env python3
"""Writes the pictures of the layout page and its sub-dialogs.

    make_layout_pictures.py OUTPUT_FOLDER

Resources (their list layout-pictures.rc is written beside them):
  7300        the page's banner: a plain sheet, two pages on a sheet, a poster
  7700-7705   two pages per sheet in their orders (numbered pages)
  7710-7713   four pages per sheet, the sheet upright; 7720-7723 turned
  7804-7806   the binding edge: left, top, right
  9173-9180   the document the poster picture cuts up: 9173-9176 with a
              white border, 9177-9180 borderless; + 1 upright, + 2 turned
Every picture is a 24-bit bitmap with a 40-byte header on the grey C0C0C0
that the page leaves out, except the document pictures, which are drawn
with SRCAND over the sheets and so have a white ground.

A watermark picture of the kind a user picks is written too, QZWMPICT.BMP:
300 x 150 pixels at 8 bits with a colour table, for the picture mark of
the tests and the pictures.
"""
import os
import struct
import sys

KEY = (0xC0, 0xC0, 0xC0)
WHITE = (255, 255, 255)
PAPER = (250, 250, 245)
DARK = (50, 50, 50)
INK = (40, 70, 200)
SKY = (150, 200, 245)
SUN = (250, 200, 40)
GRASS = (60, 160, 70)
ROOF = (200, 60, 50)
WALL = (230, 210, 170)

DIGITS = {
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"],
}


class Picture:
    def __init__(self, width, height, ground=KEY):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def fill(self, left, top, right, bottom, colour):
        for y in range(max(0, top), min(self.height, bottom)):
            row = self.pixels[y]
            for x in range(max(0, left), min(self.width, right)):
                row[x] = colour

    def frame(self, left, top, right, bottom, colour):
        self.fill(left, top, right, top + 1, colour)
        self.fill(left, bottom - 1, right, bottom, colour)
        self.fill(left, top, left + 1, bottom, colour)
        self.fill(right - 1, top, right, bottom, colour)

    def digit(self, char, left, top, scale=2, colour=INK):
        for row, bits in enumerate(DIGITS[char]):
            for column, bit in enumerate(bits):
                if bit == "1":
                    x, y = left + column * scale, top + row * scale
                    self.fill(x, y, x + scale, y + scale, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < self.width and 0 <= y < self.height:
                    self.pixels[y][x] = colour

    def bmp24(self):
        stride = (self.width * 3 + 3) // 4 * 4
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            row += bytes(stride - len(row))
            data += row
        header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54) + header + bytes(data)

    def bmp8(self):
        colours = sorted({c for row in self.pixels for c in row})
        if len(colours) > 256:
            raise SystemExit("make_layout_pictures: more than 256 colours")
        index = {c: i for i, c in enumerate(colours)}
        stride = (self.width + 3) // 4 * 4
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray(index[c] for c in self.pixels[y])
            row += bytes(stride - len(row))
            data += row
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        offset = 14 + 40 + len(table)
        header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 0, len(data), 2835, 2835,
                             len(colours), 0)
        return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + header + table + bytes(data)


def sheet_with_pages(width, height, sheet, cells, numbers):
    """A sheet (left, top, right, bottom) cut into cells (columns, rows),
    the pages numbered in reading order of the cells by numbers."""
    p = Picture(width, height)
    left, top, right, bottom = sheet
    p.fill(left, top, right, bottom, PAPER)
    p.frame(left, top, right, bottom, DARK)
    columns, rows = cells
    cw, ch = (right - left) // columns, (bottom - top) // rows
    for i, number in enumerate(numbers):
        c, r = i % columns, i // columns
        x, y = left + c * cw, top + r * ch
        p.frame(x + 3, y + 3, x + cw - 3, y + ch - 3, (150, 150, 150))
        p.digit(number, x + cw // 2 - 3, y + ch // 2 - 5)
    return p


def two_up(kind):
    wide = (4, 12, 60, 46)
    tall = (15, 2, 49, 54)
    return {
        7700: sheet_with_pages(64, 56, wide, (2, 1), "12"),
        7701: sheet_with_pages(64, 56, wide, (2, 1), "21"),
        7702: sheet_with_pages(64, 56, tall, (1, 2), "12"),
        7703: sheet_with_pages(64, 56, tall, (1, 2), "12"),
        7704: sheet_with_pages(64, 56, tall, (1, 2), "21"),
        7705: sheet_with_pages(64, 56, wide, (2, 1), "12"),
    }[kind]


FOUR_UP_ORDERS = ["1234", "2143", "1324", "3142"]


def four_up(id):
    order = FOUR_UP_ORDERS[(id - 7710) % 10]
    sheet = (13, 2, 51, 54) if id < 7720 else (4, 9, 60, 47)
    return sheet_with_pages(64, 56, sheet, (2, 2), order)


def binding(edge):
    p = Picture(80, 50)
    p.fill(14, 4, 66, 46, PAPER)
    p.frame(14, 4, 66, 46, DARK)
    bar = {"left": (15, 5, 21, 45), "top": (15, 5, 65, 11), "right": (59, 5, 65, 45)}[edge]
    p.fill(*bar, (120, 120, 120))
    for y in range(16, 40, 6):
        p.fill(26, y, 54, y + 2, (180, 180, 200))
    return p


def document(wide, border):
    w, h = (120, 90) if wide else (90, 120)
    p = Picture(w, h, WHITE)
    m = 6 if border else 0
    p.fill(m, m, w - m, h - m, SKY)
    p.fill(m, h * 2 // 3, w - m, h - m, GRASS)
    p.disc(w - m - 16, m + 16, 10, SUN)
    hx, hy = w // 3, h * 2 // 3
    p.fill(hx - 14, hy - 18, hx + 14, hy + 4, WALL)
    for k in range(16):
        p.fill(hx - 16 + k, hy - 18 - k, hx + 16 - k, hy - 17 - k, ROOF)
    p.fill(hx - 4, hy - 8, hx + 4, hy + 4, DARK)
    return p


def banner():
    p = Picture(160, 36)
    p.fill(8, 4, 30, 32, PAPER)
    p.frame(8, 4, 30, 32, DARK)
    p.fill(12, 10, 26, 26, SKY)
    p.fill(60, 8, 98, 30, PAPER)
    p.frame(60, 8, 98, 30, DARK)
    p.frame(63, 11, 78, 27, (150, 150, 150))
    p.frame(80, 11, 95, 27, (150, 150, 150))
    for c in range(2):
        for r in range(2):
            x, y = 124 + c * 15, 3 + r * 16
            p.fill(x, y, x + 14, y + 15, PAPER)
            p.frame(x, y, x + 14, y + 15, DARK)
    p.fill(127, 6, 150, 31, (200, 220, 250))
    return p


def watermark_picture():
    p = Picture(300, 150, WHITE)
    p.disc(75, 75, 60, (30, 90, 180))
    p.disc(75, 75, 40, WHITE)
    p.disc(75, 75, 22, (200, 40, 40))
    for i in range(6):
        x = 160 + i * 22
        p.fill(x, 40 + i * 8, x + 14, 130, (40 + i * 30, 120, 220 - i * 25))
    return p


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {7300: banner()}
    for id in range(7700, 7706):
        pictures[id] = two_up(id)
    for id in list(range(7710, 7714)) + list(range(7720, 7724)):
        pictures[id] = four_up(id)
    for id, edge in ((7804, "left"), (7805, "top"), (7806, "right")):
        pictures[id] = binding(edge)
    for id in range(9173, 9181):
        upright = (id - 9173) % 4 in (0, 1, 3)
        pictures[id] = document(wide=not upright, border=id < 9177)
    lines = ["/* Made by make_layout_pictures.py. */"]
    for id, picture in sorted(pictures.items()):
        name = f"LAYOUT{id}.BMP"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(picture.bmp24())
        lines.append(f'{id} BITMAP "{name}"')
    with open(os.path.join(folder, "QZWMPICT.BMP"), "wb") as out:
        out.write(watermark_picture().bmp8())
    with open(os.path.join(folder, "layout-pictures.rc"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
