#!/usr/bin/env python3
"""Writes the watermark bitmaps listed in a description file.

    make_bitmaps.py DESCRIPTION OUTPUT_FOLDER

Each line: file name, header kind (info: 40-byte header, core: 12-byte
header, none: bytes that do not start with "BM"), width and height. The
images are 1-bit with a black-and-white palette and a diagonal stripe, so
that they are real bitmaps and stay small.
"""
import os
import struct
import sys


def rows(width, height):
    stride = ((width + 31) // 32) * 4
    data = bytearray()
    for y in range(height):
        row = bytearray(stride)
        for x in range(width):
            if (x + y) % 16 < 8:
                row[x // 8] |= 0x80 >> (x % 8)
        data += row
    return bytes(data)


def bitmap(kind, width, height):
    pixels = rows(width, height)
    if kind == "info":
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
        palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    elif kind == "core":
        header = struct.pack("<IHHHH", 12, width, height, 1, 1)
        palette = bytes([0, 0, 0, 255, 255, 255])
    elif kind == "none":
        return b"NOT A BITMAP\0" + pixels
    else:
        raise SystemExit(f"make_bitmaps: unknown header kind {kind}")
    offset = 14 + len(header) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + header + palette + pixels


def main():
    description, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(description, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 4:
                raise SystemExit(f"make_bitmaps: {description}:{number}: expected name, header, width, height")
            name, kind, width, height = line[0], line[1], int(line[2]), int(line[3])
            with open(os.path.join(folder, name), "wb") as out:
                out.write(bitmap(kind, width, height))


if __name__ == "__main__":
    main()
