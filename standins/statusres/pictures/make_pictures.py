#!/usr/bin/env python3
"""Draws the status resource library's pictures.

    make_pictures.py OUTPUT_FOLDER [marks]

Writes the meter's mark bitmaps (a warning triangle and an error disc in
four sizes, each with a one-bit mask), and, unless only the marks are
asked for, the printer pictures of the status windows (256-colour frames of
a print head crossing the page, and one 24-bit picture) and the icons: an
ink drop, an attention mark, one drop per ink of the cartridge information
dialog and two cartridges of the warning dialogs.
"""
import os
import struct
import sys

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def info_header(width, height, bits, colours=0, height_factor=1):
    stride = ((width * bits + 31) // 32) * 4
    return struct.pack("<IiiHHIIiiII", 40, width, height * height_factor, 1, bits, 0,
                       stride * height, 2835, 2835, colours, colours)


def bitmap_file(header, table, pixels):
    offset = 14 + len(header) + len(table)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + table + pixels


def rgb24(width, height, colour_at):
    """A bottom-up 24-bit bitmap of colour_at(x, y), y from the top."""
    stride = ((width * 3 + 3) // 4) * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_at(x, y)
            row += bytes((b, g, r))
        data += row + bytes(stride - len(row))
    return bitmap_file(info_header(width, height, 24), b"", bytes(data))


def mono(width, height, black_at):
    """A bottom-up one-bit bitmap: black where black_at(x, y), else white."""
    stride = ((width + 31) // 32) * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if not black_at(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        data += row
    table = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    return bitmap_file(info_header(width, height, 1, 2), table, bytes(data))


def indexed(width, height, palette, index_at):
    """A bottom-up 256-colour bitmap with the given palette (padded to 256)."""
    stride = ((width + 3) // 4) * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytes(index_at(x, y) for x in range(width))
        data += row + bytes(stride - len(row))
    entries = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in entries)
    return bitmap_file(info_header(width, height, 8, 256), table, bytes(data))


# Marks: shapes in a size x size square, sampled at pixel centres.
def triangle(size):
    def inside(x, y, shrink=0.0):
        cx, top, bottom = size / 2, 1 + shrink * 1.8, size - 1 - shrink
        px, py = x + 0.5, y + 0.5
        if py < top or py > bottom:
            return False
        half = (py - top) / (bottom - top) * (size / 2 - 1 - shrink * 1.2)
        return abs(px - cx) <= half
    def mark(x, y):
        px, py = x + 0.5, y + 0.5
        bar = abs(px - size / 2) <= max(1, size / 14)
        return bar and (0.38 * size <= py <= 0.70 * size or 0.78 * size <= py <= 0.87 * size)
    def colour(x, y):
        if not inside(x, y):
            return WHITE
        if not inside(x, y, 1.2) or mark(x, y):
            return BLACK
        return (255, 210, 0)
    return colour, inside


def disc(size):
    c = size / 2
    def inside(x, y, shrink=0.0):
        px, py = x + 0.5 - c, y + 0.5 - c
        return px * px + py * py <= (c - 0.5 - shrink) ** 2
    def cross(x, y):
        px, py = x + 0.5 - c, y + 0.5 - c
        width = max(1.0, size / 12)
        return abs(px) < size * 0.27 and abs(py) < size * 0.27 and (abs(px - py) <= width or abs(px + py) <= width)
    def colour(x, y):
        if not inside(x, y):
            return WHITE
        if not inside(x, y, 1.0):
            return (128, 0, 0)
        return WHITE if cross(x, y) else (220, 20, 20)
    return colour, inside


MARK_SIZES = (32, 24, 16, 12)


def write_marks(folder):
    for step, size in enumerate(MARK_SIZES):
        for kind, shape in (("W", triangle), ("E", disc)):
            colour, inside = shape(size)
            with open(os.path.join(folder, f"MARK{kind}{size}.BMP"), "wb") as f:
                f.write(rgb24(size, size, colour))
            with open(os.path.join(folder, f"MASK{kind}{size}.BMP"), "wb") as f:
                f.write(mono(size, size, lambda x, y: inside(x, y)))


# The printer: a grey body, a slot, a sheet of paper and the print head.
PRINTER_PALETTE = [WHITE, BLACK, (192, 192, 192), (128, 128, 128), (64, 64, 64), (0, 120, 215),
                   (255, 255, 255), (240, 240, 240)]


def printer_index(frame, width, height):
    head_x = 14 + frame * 14
    def at(x, y):
        if 4 <= x < width - 4 and 18 <= y < height - 6:
            if 22 <= y < 26 and 10 <= x < width - 10:
                return 4                      # the slot
            if y >= height - 10 and 40 <= x < width - 8:
                return 5                      # the status lamp strip
            return 2                          # the body
        if 16 <= x < width - 16 and 2 <= y < 18:
            if 8 <= y < 14 and head_x <= x < head_x + 8:
                return 1                      # the head
            return 3 if (x in (16, width - 17) or y == 2) else 0   # the sheet
        return 7
    return at


def write_pictures(folder):
    width, height = 64, 48
    for frame in range(3):
        with open(os.path.join(folder, f"PRINT{frame + 1}.BMP"), "wb") as f:
            f.write(indexed(width, height, PRINTER_PALETTE, printer_index(frame, width, height)))
    def idle(x, y):
        index = printer_index(0, width, height)(x, y)
        return (0, 160, 60) if index == 5 else PRINTER_PALETTE[index]
    with open(os.path.join(folder, "PRINTIDLE.BMP"), "wb") as f:
        f.write(rgb24(width, height, idle))
    write_icon(os.path.join(folder, "INKDROP.ICO"), (16, 32), drop_pixel)
    write_icon(os.path.join(folder, "ATTENTION.ICO"), (16, 32), attention_pixel)
    for number, colour in INK_COLOURS.items():
        write_icon(os.path.join(folder, f"INK{number}.ICO"), (16, 32), coloured_drop(colour))
    write_icon(os.path.join(folder, "CARTWARN.ICO"), (16, 32, 48), cartridge_pixel((200, 120, 0)))
    write_icon(os.path.join(folder, "CARTCHECK.ICO"), (16, 32, 48), cartridge_pixel((200, 20, 20)))
    write_tray(folder)


def drop_pixel(size, x, y):
    """An ink drop: a disc under a point; None outside."""
    c = size / 2
    px, py = x + 0.5 - c, y + 0.5
    if py > size * 0.45:
        dy = py - size * 0.65
        if px * px + dy * dy <= (size * 0.32) ** 2:
            return (0, 90, 200)
        return None
    if abs(px) <= (py / (size * 0.45)) * size * 0.3 and py >= size * 0.08:
        return (0, 90, 200)
    return None


# The inks of the cartridge information dialog, by icon number.
INK_COLOURS = {
    779: (20, 20, 20),     # black
    780: (70, 70, 70),     # photo black
    781: (0, 160, 230),    # cyan
    782: (220, 0, 130),    # magenta
    783: (120, 210, 245),  # light cyan
    784: (245, 140, 200),  # light magenta
    785: (250, 220, 0),    # yellow
    786: (150, 150, 150),  # light black
    787: (220, 30, 30),    # red
    788: (30, 60, 200),    # blue
    789: (45, 40, 35),     # matte black
    790: (250, 140, 0),    # orange
    791: (0, 160, 70),     # green
}


def coloured_drop(colour):
    def pixel(size, x, y):
        return colour if drop_pixel(size, x, y) else None
    return pixel


def cartridge_pixel(mark):
    """A cartridge body with a mark disc at its lower right; None outside."""
    def pixel(size, x, y):
        px, py = (x + 0.5) / size, (y + 0.5) / size
        mx, my = px - 0.72, py - 0.72
        if mx * mx + my * my <= 0.26 ** 2:
            inner = abs(mx) <= 0.05 and (-0.17 <= my <= 0.05 or 0.10 <= my <= 0.16)
            return WHITE if inner else mark
        if 0.18 <= px <= 0.62 and 0.10 <= py <= 0.90:
            edge = px < 0.23 or px > 0.57 or py < 0.15 or py > 0.85
            return (60, 60, 60) if edge else (190, 190, 200)
        return None
    return pixel


def attention_pixel(size, x, y):
    colour, inside = triangle(size)
    return colour(x, y) if inside(x, y) else None


# The tray launcher: its icon in three states (the lamp green, amber and
# red) and the pictures of the extension items of the demo's menu.
TRAY_LAMPS = ((0, 170, 70), (240, 160, 0), (210, 30, 30))


def tray_pixel(lamp):
    def pixel(size, x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        if 0.30 <= u <= 0.70 and 0.08 <= v <= 0.40:
            return (250, 250, 250) if 0.34 <= u <= 0.66 and v >= 0.12 else (90, 90, 90)
        if 0.06 <= u <= 0.94 and 0.38 <= v <= 0.86:
            if 0.66 <= u <= 0.84 and 0.64 <= v <= 0.78:
                return lamp
            return (150, 150, 150) if 0.12 <= u and u <= 0.88 and v <= 0.80 else (60, 60, 60)
        return None
    return pixel


def item_nozzle(x, y):
    return (0, 0, 0) if x % 4 == 1 and 3 <= y <= 12 and 2 <= x <= 13 else (255, 255, 255)


def item_cleaning(x, y):
    px, py = x - 7.5, y - 9.0
    if px * px + py * py <= 20:
        return (0, 110, 220)
    if abs(px) <= (y / 6.0) * 3 and 3 <= y <= 9:
        return (0, 110, 220)
    return (255, 255, 255)


def item_update(x, y):
    if 6 <= x <= 9 and 6 <= y <= 14:
        return (0, 140, 60)
    if 1 <= y <= 6 and abs(x - 7.5) <= y + 0.5:
        return (0, 140, 60)
    return (255, 255, 255)


def item_guide(x, y):
    if 2 <= x <= 13 and 2 <= y <= 13:
        if x in (2, 13) or y in (2, 13) or x == 7:
            return (120, 60, 20)
        return (250, 240, 210) if (y % 3) else (160, 160, 160)
    return (255, 255, 255)


TRAY_ITEMS = {920: item_nozzle, 921: item_cleaning, 925: item_update, 930: item_guide}


def write_tray(folder):
    for index, lamp in enumerate(TRAY_LAMPS):
        write_icon(os.path.join(folder, f"TRAY{index}.ICO"), (16, 32), tray_pixel(lamp))
    for item, colour in TRAY_ITEMS.items():
        with open(os.path.join(folder, f"ITEM{item}.BMP"), "wb") as f:
            f.write(rgb24(16, 16, colour))


def write_icon(path, sizes, pixel):
    images = []
    for size in sizes:
        xor = bytearray()
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for y in reversed(range(size)):
            mask_row = bytearray(mask_stride)
            for x in range(size):
                colour = pixel(size, x, y)
                if colour is None:
                    xor += bytes((0, 0, 0, 0))
                    mask_row[x // 8] |= 0x80 >> (x % 8)
                else:
                    r, g, b = colour
                    xor += bytes((b, g, r, 255))
            mask += mask_row
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, header + bytes(xor) + bytes(mask)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, blob in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(blobs))
        blobs += blob
    with open(path, "wb") as f:
        f.write(directory + entries + blobs)


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "marks"):
        raise SystemExit("usage: make_pictures.py OUTPUT_FOLDER [marks]")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_marks(folder)
    if len(sys.argv) == 2:
        write_pictures(folder)


if __name__ == "__main__":
    main()
