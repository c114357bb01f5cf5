#!/usr/bin/env python3
"""Writes the bitmaps and the icon of the status windows' tests.

    make_test_bitmaps.py OUTPUT_FOLDER

Plain colours so that tests can look for them: 24-bit red, green and blue
frames, a 256-colour frame, one with a core header, one whose header
announces more rows than follow, and a one-colour icon.
"""
import os
import struct
import sys


def info_dib(width, height, bits, table, pixels, colours=0):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 0, 0, colours, colours)
    return header + table + pixels


def rows(width, height, bits, pixel):
    stride = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for _ in range(height):
        row = pixel * width
        data += row + bytes(stride - len(row))
    return bytes(data)


def bitmap_file(dib, header_size, table_size):
    offset = 14 + header_size + table_size
    return struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, offset) + dib


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    w, h = 24, 16
    files = {}
    for name, (r, g, b) in (("RED", (255, 0, 0)), ("GREEN", (0, 255, 0)), ("BLUE", (0, 0, 255))):
        files[name] = bitmap_file(info_dib(w, h, 24, b"", rows(w, h, 24, bytes((b, g, r)))), 40, 0)
    table = bytes((0, 0, 0, 0)) * 255 + bytes((0, 255, 255, 0))  # entry 255 yellow
    files["PAL256"] = bitmap_file(info_dib(w, h, 8, table, rows(w, h, 8, bytes((255,))), 256), 40, 1024)
    core = struct.pack("<IHHHH", 12, w, h, 1, 24) + rows(w, h, 24, bytes((255, 0, 255)))
    files["CORE"] = bitmap_file(core, 12, 0)
    cut = info_dib(64, 64, 24, b"", rows(64, 2, 24, bytes((0, 0, 255))))
    files["CUT"] = bitmap_file(cut, 40, 0)
    for name, data in files.items():
        with open(os.path.join(folder, name + ".BMP"), "wb") as f:
            f.write(data)
    # A 16 x 16 icon, solid blue, 32 bits with its mask.
    size = 16
    xor = bytes((255, 0, 0, 255)) * size * size
    mask = bytes(4 * size)
    image = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image
    with open(os.path.join(folder, "BLUE.ICO"), "wb") as f:
        f.write(icon)


if __name__ == "__main__":
    main()
