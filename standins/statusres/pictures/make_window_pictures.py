#!/usr/bin/env python3
"""Draws the pictures of the status window and its dialogs.

    make_window_pictures.py OUTPUT_FOLDER

Writes the three status pictures (ready, warning, error), the
frames of a job being printed, the pictures of the two-sided, platen-gap
and trouble-shooting dialogs as 24-bit bitmaps, and the window's icons.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import rgb24, write_icon  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BODY = (196, 198, 204)
BODY_DARK = (120, 124, 132)
SLOT = (60, 62, 70)
PAPER = (250, 250, 246)
PAPER_EDGE = (150, 150, 140)
TEXT_LINE = (170, 176, 190)
BLUE = (0, 90, 200)
CYAN = (0, 160, 230)
MAGENTA = (220, 0, 130)
YELLOW = (250, 210, 0)
GREEN = (0, 150, 70)
RED = (210, 30, 30)
AMBER = (255, 170, 0)


class Canvas:
    """A picture of width x height pixels, y from the top."""

    def __init__(self, width, height, background=WHITE):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def polygon(self, points, colour):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            py = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= py < y1) or (y1 <= py < y0):
                    crossings.append(x0 + (py - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=2):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)

    def arrow(self, points, colour, width=3, head=9):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], colour, width)
        (x0, y0), (x1, y1) = points[-2], points[-1]
        angle = math.atan2(y1 - y0, x1 - x0)
        left = (x1 - head * math.cos(angle - 0.6), y1 - head * math.sin(angle - 0.6))
        right = (x1 - head * math.cos(angle + 0.6), y1 - head * math.sin(angle + 0.6))
        self.polygon([(x1 + math.cos(angle) * 2, y1 + math.sin(angle) * 2), left, right], colour)

    def bitmap(self):
        return rgb24(self.width, self.height, lambda x, y: self.pixels[y][x])


def save(canvas, folder, name):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(canvas.bitmap())


def printer(c, x, y, w, h, sheet=0.0, head=None, cover_open=False):
    """A printer seen from the front: a sheet fed at the back, one coming
    out at the front (sheet 0..1 of its length), the head when given."""
    top = y + h // 4
    # The sheet fed at the back.
    c.rect(x + w // 5, y, x + w - w // 5, top + 4, PAPER)
    c.frame(x + w // 5, y, x + w - w // 5, top + 4, PAPER_EDGE)
    c.rect(x, top, x + w, y + h, BODY)
    c.frame(x, top, x + w, y + h, BODY_DARK)
    c.rect(x + 1, top + 1, x + w - 1, top + 4, (225, 227, 232))
    if cover_open:
        c.rect(x + 6, top - h // 6, x + w - 6, top + 2, BODY_DARK)
        c.rect(x + 8, top + 6, x + w - 8, top + h // 3, SLOT)
    # The output slot and the lamp.
    slot_y = y + h - h // 3
    c.rect(x + 8, slot_y, x + w - 8, slot_y + 4, SLOT)
    c.disc(x + w - 10, y + h - 7, 3, GREEN)
    if head is not None:
        hx = x + 10 + int((w - 30) * head)
        c.rect(hx, top + 8, hx + 10, top + 16, SLOT)
    if sheet > 0:
        length = int((h // 2) * sheet)
        c.rect(x + w // 5, slot_y + 2, x + w - w // 5, min(c.height, slot_y + 2 + length), PAPER)
        c.frame(x + w // 5, slot_y + 2, x + w - w // 5, min(c.height, slot_y + 2 + length), PAPER_EDGE)
        for line_y in range(slot_y + 8, slot_y + 2 + length - 3, 5):
            c.rect(x + w // 5 + 5, line_y, x + w - w // 5 - 5, line_y + 1, TEXT_LINE)


def badge_ready(c, cx, cy, r):
    c.disc(cx, cy, r, GREEN)
    c.line(cx - r * 0.5, cy, cx - r * 0.1, cy + r * 0.45, WHITE, 3)
    c.line(cx - r * 0.1, cy + r * 0.45, cx + r * 0.55, cy - r * 0.4, WHITE, 3)


def badge_warning(c, cx, cy, r):
    c.polygon([(cx, cy - r), (cx + r * 1.1, cy + r * 0.8), (cx - r * 1.1, cy + r * 0.8)], BLACK)
    c.polygon([(cx, cy - r + 3), (cx + r * 1.1 - 4, cy + r * 0.8 - 2), (cx - r * 1.1 + 4, cy + r * 0.8 - 2)], YELLOW)
    c.rect(int(cx - 1), int(cy - r * 0.45), int(cx + 2), int(cy + r * 0.3), BLACK)
    c.rect(int(cx - 1), int(cy + r * 0.45), int(cx + 2), int(cy + r * 0.62), BLACK)


def badge_error(c, cx, cy, r):
    c.disc(cx, cy, r, RED)
    c.line(cx - r * 0.45, cy - r * 0.45, cx + r * 0.45, cy + r * 0.45, WHITE, 3)
    c.line(cx - r * 0.45, cy + r * 0.45, cx + r * 0.45, cy - r * 0.45, WHITE, 3)


def write_status_pictures(folder):
    for name, badge in (("STREADY.BMP", badge_ready), ("STWARN.BMP", badge_warning), ("STERROR.BMP", badge_error)):
        c = Canvas(111, 88)
        printer(c, 10, 16, 78, 56, sheet=0.2)
        badge(c, 88, 22, 17)
        save(c, folder, name)


def write_job_frames(folder):
    for frame in range(3):
        c = Canvas(111, 88)
        printer(c, 16, 4, 80, 56, sheet=0.35 + 0.3 * frame, head=frame / 2)
        save(c, folder, f"JOB{frame + 1}.BMP")


def write_double_sides(folder):
    c = Canvas(418, 102, (250, 250, 250))
    # The printed sheets taken out...
    for i in range(3):
        x, y = 20 + i * 6, 18 + i * 5
        c.rect(x, y, x + 70, y + 66, PAPER)
        c.frame(x, y, x + 70, y + 66, PAPER_EDGE)
        for line_y in range(y + 8, y + 60, 7):
            c.rect(x + 8, line_y, x + 62, line_y + 2, TEXT_LINE)
    # ...turned over (the blank backs)...
    c.arrow([(112, 50), (140, 26), (172, 26), (198, 50)], BLUE, 4, 10)
    for i in range(3):
        x, y = 212 + i * 6, 18 + i * 5
        c.rect(x, y, x + 70, y + 66, PAPER)
        c.frame(x, y, x + 70, y + 66, PAPER_EDGE)
    # ...and loaded again.
    c.arrow([(296, 52), (328, 52)], BLUE, 4, 10)
    printer(c, 336, 20, 72, 64)
    save(c, folder, "DOUBLE.BMP")


def write_platen_gap(folder):
    for name, back in (("PGAPBACK.BMP", True), ("PGAPFRONT.BMP", False)):
        c = Canvas(111, 88)
        # The printer from the side, the lever on its top.
        c.rect(10, 36, 100, 76, BODY)
        c.frame(10, 36, 100, 76, BODY_DARK)
        c.rect(14, 64, 96, 68, SLOT)
        pivot = (62, 38)
        tip = (40, 14) if back else (84, 14)
        c.line(pivot[0], pivot[1], tip[0], tip[1], SLOT, 5)
        c.disc(tip[0], tip[1], 5, RED)
        c.disc(pivot[0], pivot[1], 4, BODY_DARK)
        if back:
            c.arrow([(78, 10), (52, 6)], BLUE, 3, 8)
        else:
            c.arrow([(46, 10), (72, 6)], BLUE, 3, 8)
        save(c, folder, name)


def cartridge(c, x, y, colour):
    c.rect(x, y, x + 14, y + 26, colour)
    c.frame(x, y, x + 14, y + 26, (40, 40, 40))
    c.rect(x + 3, y + 3, x + 11, y + 7, WHITE)


def write_trouble_pages(folder):
    # A cartridge changed: cover open, the old one out, the new one in,
    # and the cover closed again.
    scenes = []
    c = Canvas(160, 120)
    printer(c, 20, 30, 120, 80, cover_open=True)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW, (30, 30, 30))):
        cartridge(c, 42 + i * 20, 58, colour)
    c.arrow([(80, 28), (80, 8)], BLUE, 3, 8)
    scenes.append(("TS5000.BMP", c))
    c = Canvas(160, 120)
    printer(c, 20, 30, 120, 80, cover_open=True)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        cartridge(c, 42 + i * 20, 58, colour)
    cartridge(c, 102, 18, (30, 30, 30))
    c.arrow([(124, 44), (124, 16)], RED, 3, 8)
    scenes.append(("TS5001.BMP", c))
    c = Canvas(160, 120)
    printer(c, 20, 30, 120, 80, cover_open=True)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        cartridge(c, 42 + i * 20, 58, colour)
    cartridge(c, 102, 40, (30, 30, 30))
    c.arrow([(124, 14), (124, 36)], GREEN, 3, 8)
    scenes.append(("TS5002.BMP", c))
    c = Canvas(160, 120)
    printer(c, 20, 30, 120, 80, cover_open=True)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW, (30, 30, 30))):
        cartridge(c, 42 + i * 20, 58, colour)
    c.arrow([(80, 8), (80, 26)], BLUE, 3, 8)
    scenes.append(("TS5003.BMP", c))
    c = Canvas(160, 120)
    printer(c, 20, 30, 120, 80)
    badge_ready(c, 132, 24, 14)
    scenes.append(("TS5004.BMP", c))
    # A jam: the rear cover opened, the paper pulled out.
    for name, pulled in (("TS5010.BMP", False), ("TS5011.BMP", True)):
        c = Canvas(160, 120)
        c.rect(30, 40, 130, 104, BODY)
        c.frame(30, 40, 130, 104, BODY_DARK)
        c.rect(40, 50, 120, 94, SLOT)
        if pulled:
            c.polygon([(52, 70), (110, 62), (118, 110), (60, 116)], PAPER)
            c.arrow([(86, 96), (90, 118)], RED, 3, 8)
        else:
            c.rect(52, 60, 108, 84, PAPER)
            c.rect(112, 20, 126, 46, BODY_DARK)
            c.arrow([(120, 50), (140, 22)], BLUE, 3, 8)
        scenes.append((name, c))
    for name, canvas in scenes:
        save(canvas, folder, name)


def icon_pixel(draw, size_hint=32):
    """An icon pixel function from a drawing on a canvas of the size."""
    cache = {}

    def pixel(size, x, y):
        if size not in cache:
            c = Canvas(size, size, None)
            draw(c, size)
            cache[size] = c
        return cache[size].pixels[y][x]
    return pixel


def draw_window_icon(c, s):
    printer(c, int(s * 0.08), int(s * 0.12), int(s * 0.84), int(s * 0.76), sheet=0.3)


def draw_trouble_icon(c, s):
    c.disc(s / 2, s / 2, s / 2 - 0.5, BLUE)
    c.disc(s / 2, s * 0.28, max(1.2, s * 0.08), WHITE)
    c.rect(int(s * 0.43), int(s * 0.42), int(s * 0.57) + 1, int(s * 0.8), WHITE)


def draw_paused_icon(c, s):
    c.disc(s / 2, s / 2, s / 2 - 1, AMBER)
    c.rect(int(s * 0.32), int(s * 0.26), int(s * 0.44), int(s * 0.74), WHITE)
    c.rect(int(s * 0.56), int(s * 0.26), int(s * 0.68), int(s * 0.74), WHITE)


def draw_attention_blink(c, s):
    # In the upper left corner of a picture it is stretched over.
    r = s * 0.2
    badge_warning(c, s * 0.22, s * 0.24, r)


def draw_paper_blink(c, s):
    # An empty sheet crossed out, in the upper left corner.
    x0, y0, x1, y1 = int(s * 0.06), int(s * 0.06), int(s * 0.32), int(s * 0.42)
    c.rect(x0, y0, x1, y1, PAPER_EDGE)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, PAPER)
    c.line(x0, y0, x1, y1, RED, max(2, s // 20))
    c.line(x0, y1, x1, y0, RED, max(2, s // 20))


def write_icons(folder):
    write_icon(os.path.join(folder, "WINDOW.ICO"), (16, 32), icon_pixel(draw_window_icon))
    write_icon(os.path.join(folder, "TROUBLE.ICO"), (16, 32), icon_pixel(draw_trouble_icon))
    write_icon(os.path.join(folder, "PAUSED.ICO"), (32,), icon_pixel(draw_paused_icon))
    write_icon(os.path.join(folder, "BLINK770.ICO"), (64,), icon_pixel(draw_attention_blink))
    write_icon(os.path.join(folder, "BLINK777.ICO"), (64,), icon_pixel(draw_paper_blink))


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_window_pictures.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_status_pictures(folder)
    write_job_frames(folder)
    write_double_sides(folder)
    write_platen_gap(folder)
    write_trouble_pages(folder)
    write_icons(folder)


if __name__ == "__main__":
    main()
