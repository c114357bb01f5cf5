#!/usr/bin/env python3
"""Writes the status sounds as short wave files.

    make_sounds.py OUTPUT_FOLDER

One file per sound resource of the status rows (S16001.WAV ...): 8-bit
mono PCM at 8000 samples a second, a few tones each, so that each status
sounds its own.
"""
import math
import os
import struct
import sys

RATE = 8000

# Tones of each sound: (frequency in Hz, milliseconds); 0 Hz is silence.
SOUNDS = {
    16001: [(660, 120), (0, 40), (660, 120)],            # paper out
    16003: [(520, 100), (0, 30), (780, 100), (0, 30), (520, 100)],  # paper jam
    16007: [(880, 90), (0, 40), (740, 140)],             # ink low
    16008: [(440, 160), (0, 40), (330, 220)],            # ink out
    16009: [(300, 250)],                                 # communication error
    16010: [(990, 80), (0, 30), (990, 80), (0, 30), (990, 80)],  # error
    16011: [(700, 150)],                                 # maintenance soon
}


def samples(tones):
    data = bytearray()
    for frequency, milliseconds in tones:
        count = RATE * milliseconds // 1000
        for i in range(count):
            if frequency == 0:
                data.append(128)
                continue
            # A soft start and end keep the tone from clicking.
            envelope = min(1.0, i / 80, (count - i) / 80)
            value = 128 + 90 * envelope * math.sin(2 * math.pi * frequency * i / RATE)
            data.append(max(0, min(255, int(round(value)))))
    return bytes(data)


def wave(tones):
    data = samples(tones)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_sounds.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, tones in SOUNDS.items():
        with open(os.path.join(folder, f"S{number}.WAV"), "wb") as f:
            f.write(wave(tones))


if __name__ == "__main__":
    main()
