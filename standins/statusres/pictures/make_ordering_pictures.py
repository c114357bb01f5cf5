#!/usr/bin/env python3
"""Draws the ordering pictures of the status resource library.

    make_ordering_pictures.py OUTPUT_FOLDER

Writes the ink-order dialog's banner (ORDERBANNER.BMP, 120 by 42, 24-bit:
four ink drops on a shop-yellow band) and one package picture per ink of
the package pop-up (PKGnnnnn.BMP, 256 colours: a box in the ink's colour
with a cartridge drawn on its face), named by their bitmap ids.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import WHITE, BLACK, indexed, rgb24  # noqa: E402

YELLOW = (255, 204, 0)
DROPS = [(0, 160, 230), (220, 0, 130), (250, 220, 0), (30, 30, 30)]

# Bitmap id and ink colour of each package picture.
PACKAGES = {
    31199: (200, 200, 200),  # clear
    31200: (30, 30, 30),     # black
    31201: (0, 160, 230),    # cyan
    31202: (220, 0, 130),    # magenta
    31203: (250, 220, 0),    # yellow
    31204: (120, 210, 240),  # light cyan
    31205: (240, 140, 200),  # light magenta
    31206: (200, 170, 0),    # dark yellow
    31207: (0, 150, 70),     # green
    31208: (60, 60, 60),     # photo black
    31209: (20, 20, 20),     # matte black
    31210: (210, 30, 30),    # red
    31221: (30, 60, 200),    # blue and orange
    31222: (235, 235, 235),  # clear coat
}


def banner_pixel(x, y):
    if y < 4 or y >= 38:
        return (200, 150, 0)
    for i, colour in enumerate(DROPS):
        cx, cy = 20 + i * 27, 24
        dx, dy = x + 0.5 - cx, y + 0.5 - cy
        if dy >= -2 and dx * dx + dy * dy <= 81:
            return colour
        if -15 <= dy < -2 and abs(dx) <= (dy + 15) * 0.7:
            return colour
    return YELLOW


def package_index(width, height):
    """Palette indices of a box: 1 outline, 2 ink face, 3 label, 4 cartridge."""
    def at(x, y):
        if x < 6 or x >= width - 6 or y < 4 or y >= height - 4:
            return 0
        if x in (6, width - 7) or y in (4, height - 5):
            return 1
        if 18 <= y < 36 and 12 <= x < width - 12:
            return 3
        if 48 <= y < height - 14 and width // 2 - 12 <= x < width // 2 + 12:
            return 4 if (y - 48) % 10 else 1
        return 2
    return at


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_ordering_pictures.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ORDERBANNER.BMP"), "wb") as f:
        f.write(rgb24(120, 42, banner_pixel))
    width, height = 72, 104
    for bitmap_id, ink in PACKAGES.items():
        palette = [WHITE, BLACK, ink, (250, 250, 250), (150, 150, 150)] + [WHITE] * 251
        with open(os.path.join(folder, f"PKG{bitmap_id}.BMP"), "wb") as f:
            f.write(indexed(width, height, palette, package_index(width, height)))


if __name__ == "__main__":
    main()
