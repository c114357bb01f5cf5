#!/usr/bin/env python3
"""Turns a readable description of trouble-shooting pages into the data
resources the status window reads.

    make_pages.py SOURCE OUTPUT_FOLDER PREFIX

SOURCE (UTF-8) holds lines:

    encoding cp1252            the system code page the captions are for
    resource 11011             starts a resource
    caption Text ...           its caption
    page TEXTID [images N from FIRST] FLAG...
                               a page: its string id, its pictures, and
                               its flags (last, next, back, close)

Each resource becomes PREFIX + number + ".BIN": a 16-bit page count, the
pages (text id, image count, first bitmap, flags; 16 bits each,
little-endian) and the caption in the code page with its zero byte.
"""
import os
import struct
import sys

FLAGS = {"last": 1, "next": 2, "back": 4, "close": 8}


def parse(path):
    encoding = None
    resources = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "encoding":
                encoding = rest.strip()
            elif word == "resource":
                resources.append({"id": int(rest), "caption": "", "pages": []})
            elif word == "caption" and resources:
                resources[-1]["caption"] = rest.strip()
            elif word == "page" and resources:
                fields = rest.split()
                text, images, first, flags = int(fields[0]), 0, 0, 0
                i = 1
                while i < len(fields):
                    if fields[i] == "images":
                        images, first = int(fields[i + 1]), int(fields[i + 3])
                        if fields[i + 2] != "from":
                            raise SystemExit(f"{path}:{number}: images N from FIRST")
                        i += 4
                    elif fields[i] in FLAGS:
                        flags |= FLAGS[fields[i]]
                        i += 1
                    else:
                        raise SystemExit(f"{path}:{number}: unknown word {fields[i]}")
                resources[-1]["pages"].append((text, images, first, flags))
            else:
                raise SystemExit(f"{path}:{number}: cannot read: {line}")
    if not encoding:
        raise SystemExit(f"{path}: no encoding line")
    return encoding, resources


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: make_pages.py SOURCE OUTPUT_FOLDER PREFIX")
    source, folder, prefix = sys.argv[1:]
    os.makedirs(folder, exist_ok=True)
    encoding, resources = parse(source)
    for resource in resources:
        data = struct.pack("<H", len(resource["pages"]))
        for page in resource["pages"]:
            data += struct.pack("<HHHH", *page)
        data += resource["caption"].encode(encoding) + b"\0"
        with open(os.path.join(folder, f"{prefix}{resource['id']}.BIN"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
