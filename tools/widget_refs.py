#!/usr/bin/python3
"""Reference pictures of classic-look widgets, drawn with Pillow from their
geometry alone: sunken edit frames with a caret or a selection, scroll
bars with their arrows, tracks and knobs, check boxes with their mark
and closed drop-downs with their button. No text is drawn.

    widget_refs.py SCENE.json OUT.png

The scene names the picture's size and background, the UI colours by
index (0x00BBGGRR), the text metrics of the field's view (advance, line
height), an optional zoom in percent and the widgets. A zoomed scene is
drawn as a zoomed document view shows it: each fill's edges scaled and
truncated, so touching fills touch, and a fill never shrinks to nothing. The widgets' tests paint the same scene through
the software painter and compare pixel for pixel.
"""
import json
import sys

from PIL import Image, ImageDraw

FACE, LIGHT, SHADOW, DARK_SHADOW = 0, 1, 2, 3
BACKGROUND, BACKGROUND_DISABLED, TEXT, TRACK = 5, 10, 11, 20
SELECTION_FOCUSED, SELECTION = 13, 14
KNOB_MIN_LENGTH = 8


def rgb(bgr):
    return (bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF)


class Canvas:
    def __init__(self, scene):
        self.ui = {int(k): v for k, v in scene["ui"].items()}
        self.zoom = scene.get("zoom", 100)
        self.image = Image.new("RGB", (scene["width"], scene["height"]), rgb(scene["background"]))
        self.draw = ImageDraw.Draw(self.image)

    def colour(self, index):
        return rgb(self.ui[index])

    def scaled(self, start, size):
        # Edges scaled toward zero; a non-empty extent keeps a pixel.
        first = start * self.zoom // 100
        extent = (start + size) * self.zoom // 100 - first
        return first, max(extent, 1)

    def fill(self, colour, x, y, w, h):
        if w <= 0 or h <= 0:
            return
        x, w = self.scaled(x, w)
        y, h = self.scaled(y, h)
        self.draw.rectangle([x, y, x + w - 1, y + h - 1], fill=colour)

    def bevel(self, a, b, x, y, w, h):
        # Top and left in a, bottom and right in b, b drawn last.
        self.fill(a, x, y, w - 1, 1)
        self.fill(a, x, y, 1, h - 1)
        self.fill(b, x, y + h - 1, w, 1)
        self.fill(b, x + w - 1, y, 1, h)

    def sunken(self, x, y, w, h):
        self.bevel(self.colour(SHADOW), self.colour(LIGHT), x, y, w, h)
        self.bevel(self.colour(DARK_SHADOW), self.colour(FACE), x + 1, y + 1, w - 2, h - 2)

    def triangle(self, colour, x, y, w, h, direction):
        s = min(w, h)
        n = 2 if s < 9 else 3 if s < 13 else s // 3 - 1
        cx, cy, g = x + w // 2, y + h // 2, n // 2 + 1
        for i in range(n):
            if direction == "up":
                self.fill(colour, cx - i - 1, cy - g + i, 2 * i + 1, 1)
            elif direction == "down":
                self.fill(colour, cx - i - 1, cy - g + n - i, 2 * i + 1, 1)
            elif direction == "left":
                self.fill(colour, cx - g + i, cy - i - 1, 1, 2 * i + 1)
            else:
                self.fill(colour, cx - g + n - i, cy - i - 1, 1, 2 * i + 1)

    def arrow(self, x, y, w, h, direction, enabled=True):
        self.fill(self.colour(FACE), x, y, w, h)
        self.bevel(self.colour(FACE), self.colour(DARK_SHADOW), x, y, w, h)
        self.bevel(self.colour(LIGHT), self.colour(SHADOW), x + 1, y + 1, w - 2, h - 2)
        if enabled:
            self.triangle(self.colour(TEXT), x, y, w, h, direction)
        else:
            # Engraved: the highlight one pixel right and down, the shadow in place.
            self.triangle(self.colour(LIGHT), x + 1, y + 1, w, h, direction)
            self.triangle(self.colour(SHADOW), x, y, w, h, direction)

    def dropdown(self, field):
        # The sunken frame, and the arrow button the button width wide at
        # the right end of the content two pixels inside it.
        x, y, w, h = field["rect"]
        self.sunken(x, y, w, h)
        button = field["button"]
        self.arrow(x + w - 2 - button, y + 2, button, h - 4, "down", field["enabled"])

    def knob(self, x, y, w, h):
        self.bevel(self.colour(FACE), self.colour(DARK_SHADOW), x, y, w, h)
        self.bevel(self.colour(LIGHT), self.colour(SHADOW), x + 1, y + 1, w - 2, h - 2)
        self.fill(self.colour(FACE), x + 2, y + 2, w - 4, h - 4)

    def edit(self, field, metrics):
        x, y, w, h = field["rect"]
        self.fill(self.colour(BACKGROUND), x, y, w, h)
        self.sunken(x, y, w, h)
        # Text area: inside the 2-pixel frame and the field's own insets.
        left, top, right, bottom = field["insets"]
        ax, ay = x + 2 + left, y + 2 + top
        aw, ah = w - 4 - left - right, h - 4 - top - bottom
        line = metrics["line_height"]
        advance = metrics["advance"]
        ty = ay + ah // 2 - line // 2
        if "selection" in field:
            start, end = field["selection"]
            colour = self.colour(SELECTION_FOCUSED if field["focused"] else SELECTION)
            left_edge = max(ax, ax + start * advance)
            right_edge = min(ax + aw, ax + end * advance)
            self.fill(colour, left_edge, max(ay, ty), right_edge - left_edge, min(ay + ah, ty + line) - max(ay, ty))
        elif "caret" in field:
            self.fill(rgb(field["text_colour"]), ax + field["caret"] * advance, ty + 1, 1, line - 1)

    def check_box(self, box):
        # The inner rectangle filled, the mark in the box centred in the
        # rectangle (shrunk by 2 and by the paddings that leave room), the
        # sunken frame round the whole rectangle.
        x, y, w, h = box["rect"]
        self.fill(self.colour(BACKGROUND if box["enabled"] else BACKGROUND_DISABLED), x + 2, y + 2, w - 4, h - 4)
        s = min(w, h, 13)
        mx, my, mw, mh = x + (w - s) // 2 + 2, y + (h - s) // 2 + 2, s - 4, s - 4
        left, top, right, bottom = box["paddings"]
        if left + right < mw:
            mx, mw = mx + left, mw - left - right
        if top + bottom < mh:
            my, mh = my + top, mh - top - bottom
        if box["checked"]:
            e = min(mw, mh)
            t = e // 3
            n = 1 if e < 3 else e // 2
            y0 = my + (e - (e - t - 1) - n) // 2 + (e - t - 1)
            for _ in range(n):
                self.draw.line([(mx, y0 - t), (mx + t, y0)], fill=self.colour(TEXT))
                self.draw.line([(mx + t, y0), (mx + e - 1, y0 - (e - t - 1))], fill=self.colour(TEXT))
                y0 += 1
        self.sunken(x, y, w, h)

    def scrollbar(self, bar):
        x, y, w, h = bar["rect"]
        horizontal = bar["horizontal"]
        length = w if horizontal else h
        arrow = bar["arrow"]
        if length < 2 * arrow:
            arrow = length // 2
        track_plus_one = length - 2 * arrow + 1
        lo, hi, visible, value = bar["minimum"], bar["maximum"], bar["visible"], bar["value"]
        span = hi - lo
        total = visible + span
        knob = track_plus_one if total <= 0 else visible / total * track_plus_one
        knob = max(knob, KNOB_MIN_LENGTH)
        offset = 0
        if span <= 0:
            knob = track_plus_one - 1
        else:
            offset = int((track_plus_one - knob) / span * (value - lo))
        knob = int(knob)
        start = arrow + offset
        shown = knob <= track_plus_one
        if horizontal:
            self.arrow(x, y, arrow, h, "left")
            if shown:
                self.fill(self.colour(TRACK), x + arrow, y, start - arrow, h)
                self.knob(x + start, y, knob, h)
            self.fill(self.colour(TRACK), x + start + knob, y, w - knob - start - arrow, h)
            self.arrow(x + length - arrow, y, arrow, h, "right")
        else:
            self.arrow(x, y, w, arrow, "up")
            if shown:
                self.fill(self.colour(TRACK), x, y + arrow, w, start - arrow)
                self.knob(x, y + start, w, knob)
            self.fill(self.colour(TRACK), x, y + start + knob, w, h - knob - start - arrow)
            self.arrow(x, y + length - arrow, w, arrow, "down")


def main():
    with open(sys.argv[1]) as f:
        scene = json.load(f)
    canvas = Canvas(scene)
    for field in scene.get("edits", []):
        canvas.edit(field, scene["text"])
    for bar in scene.get("scrollbars", []):
        canvas.scrollbar(bar)
    for box in scene.get("check_boxes", []):
        canvas.check_box(box)
    for field in scene.get("dropdowns", []):
        canvas.dropdown(field)
    canvas.image.save(sys.argv[2])


if __name__ == "__main__":
    main()
