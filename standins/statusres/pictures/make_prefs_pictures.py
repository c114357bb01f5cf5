#!/usr/bin/env python3
"""Draws the pictures of the monitoring preferences and the icon
registration's question.

    make_prefs_pictures.py OUTPUT_FOLDER

Writes the notification states (off, on; 16 x 16 each on the mask colour),
the tray icon's three pictures and its picture when switched off (105 x 80,
24-bit), and the small bell and speaker icons.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import TRAY_LAMPS, rgb24, tray_pixel, write_icon  # noqa: E402

MASK = (0, 0, 128)
WHITE = (255, 255, 255)
GREY = (150, 150, 150)
GREEN = (0, 150, 70)
DESK = (232, 236, 242)
BAR = (60, 70, 90)


def state_pixel(x, y):
    image, u = divmod(x, 16)
    dx, dy = u - 7.5, y - 7.5
    if dx * dx + dy * dy > 42:
        return MASK
    if image == 0:
        return GREY if dx * dx + dy * dy > 20 else WHITE
    # A tick on a green disc.
    if (abs(dy - (dx + 1) * -1) < 1.4 and dx > -1) or (abs(dy - (dx - 3)) < 1.4 and -5 < dx <= -1):
        return WHITE
    return GREEN


def tray_picture(lamp):
    """The notification area with the printer's icon, large."""
    icon = tray_pixel(lamp) if lamp else None

    def pixel(x, y):
        if y >= 62:
            return BAR
        if lamp and 36 <= x < 68 and 22 <= y < 54:
            colour = icon(32, x - 36, y - 22)
            return colour if colour else DESK
        if not lamp and 36 <= x < 68 and 22 <= y < 54:
            return (200, 204, 210) if (x + y) % 6 else DESK
        return DESK
    return pixel


def bell(size, x, y):
    u, v = (x + 0.5) / size, (y + 0.5) / size
    if 0.2 <= u <= 0.8 and 0.25 <= v <= 0.75 and abs(u - 0.5) <= 0.12 + (v - 0.25) * 0.5:
        return (230, 180, 20)
    if 0.42 <= u <= 0.58 and 0.75 < v <= 0.9:
        return (120, 90, 10)
    return None


def speaker(size, x, y):
    u, v = (x + 0.5) / size, (y + 0.5) / size
    if 0.15 <= u <= 0.35 and 0.38 <= v <= 0.62:
        return (40, 40, 40)
    if 0.35 < u <= 0.6 and abs(v - 0.5) <= (u - 0.35) + 0.12:
        return (40, 40, 40)
    if 0.7 <= u <= 0.8 and 0.3 <= v <= 0.7:
        return (0, 90, 200)
    return None


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "NTFY400.BMP"), "wb") as f:
        f.write(rgb24(32, 16, state_pixel))
    with open(os.path.join(folder, "PREFS500.BMP"), "wb") as f:
        f.write(rgb24(105, 80, tray_picture(None)))
    for index, lamp in enumerate(TRAY_LAMPS):
        with open(os.path.join(folder, f"PREFS{501 + index}.BMP"), "wb") as f:
            f.write(rgb24(105, 80, tray_picture(lamp)))
    write_icon(os.path.join(folder, "BELL.ICO"), (16,), bell)
    write_icon(os.path.join(folder, "SPEAKER.ICO"), (16,), speaker)


if __name__ == "__main__":
    main()
