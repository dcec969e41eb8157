#!/usr/bin/python3
"""Reference pictures of classic-look widgets, drawn with Pillow from their
geometry alone: sunken edit frames with a caret or a selection, scroll
bars with their arrows, tracks and knobs, check boxes with their mark,
radio buttons, push buttons with the default button's frame, size grips,
sliders with their ticks, closed drop-downs with their button and list
boxes with their rows. No text is drawn.

    widget_refs.py SCENE.json OUT.png

The scene names the picture's size and background, the UI colours by
index (0x00BBGGRR), the text metrics of the field's view (advance, line
height), an optional zoom in percent and the widgets. A zoomed scene is
drawn as a zoomed document view shows it: each fill's edges scaled and
truncated, so touching fills touch, and a fill never shrinks to nothing. The widgets' tests paint the same scene through
the software painter and compare pixel for pixel.
"""
import json
import math
import sys

from PIL import Image, ImageChops, ImageDraw

FACE, LIGHT, SHADOW, DARK_SHADOW = 0, 1, 2, 3
BACKGROUND, BACKGROUND_DISABLED, TEXT, TRACK = 5, 10, 11, 20
SELECTION_FOCUSED, SELECTION = 13, 14
LIST_SELECTED = 6
DISABLED_TEXT = 17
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

    def ellipse(self, colour, x, y, w, h, clip=None):
        # The ellipse inscribed in the rectangle, kept to the clip.
        if w <= 0 or h <= 0:
            return
        mask = Image.new("L", self.image.size, 0)
        ImageDraw.Draw(mask).ellipse([x, y, x + w - 1, y + h - 1], fill=255)
        if clip is not None:
            cx, cy, cw, ch = clip
            keep = Image.new("L", self.image.size, 0)
            if cw > 0 and ch > 0:
                keep.paste(255, (cx, cy, cx + cw, cy + ch))
            mask = ImageChops.multiply(mask, keep)
        self.image.paste(colour, mask=mask)

    def radio(self, box):
        # A centred circle at most 13 across: the sunken ring in two halves
        # (the lower right drawn over the upper left), the face, the dot.
        x, y, w, h = box["rect"]
        text, background = self.colour(TEXT), self.colour(BACKGROUND)
        if not box["enabled"]:
            text, background = self.colour(DISABLED_TEXT), self.colour(BACKGROUND_DISABLED)
        u = min(w, h, 13)
        if u <= 0:
            return
        sx, sy = x + (w - u) // 2, y + (h - u) // 2
        if u < 5:
            self.ellipse(self.colour(SHADOW), sx, sy, u, u)
            self.ellipse(text if box["checked"] else background, sx + 1, sy + 1, u - 2, u - 2)
            return
        a = (19 * u - 38) >> 6
        self.ellipse(self.colour(SHADOW), sx, sy, u, u, (sx, sy, u - a, u - a))
        self.ellipse(self.colour(LIGHT), sx, sy, u, u, (sx + a, sy + a, u - a, u - a))
        ix, iy, iu = sx + 1, sy + 1, u - 2
        self.ellipse(self.colour(DARK_SHADOW), ix, iy, iu, iu, (ix, iy, u - a - 1, u - a - 1))
        self.ellipse(self.colour(FACE), ix, iy, iu, iu, (ix + a - 1, iy + a - 1, iu - (a - 1), iu - (a - 1)))
        self.ellipse(background, sx + 2, sy + 2, u - 4, u - 4)
        if box["checked"]:
            d = 1 + max(1, min((u - 5) // 2, 3))
            self.ellipse(text, sx + d, sy + d, u - 2 * d, u - 2 * d)

    def button(self, button):
        # The face, raised or sunken; a default button first gets a black
        # frame round it and the rest moves one pixel in.
        x, y, w, h = button["rect"]
        if button["default"]:
            self.fill((0, 0, 0), x, y, w, 1)
            self.fill((0, 0, 0), x, y + h - 1, w, 1)
            self.fill((0, 0, 0), x, y, 1, h)
            self.fill((0, 0, 0), x + w - 1, y, 1, h)
            x, y, w, h = x + 1, y + 1, w - 2, h - 2
        self.fill(self.colour(FACE), x, y, w, h)
        if button["pressed"]:
            self.sunken(x, y, w, h)
        else:
            self.bevel(self.colour(FACE), self.colour(DARK_SHADOW), x, y, w, h)
            self.bevel(self.colour(LIGHT), self.colour(SHADOW), x + 1, y + 1, w - 2, h - 2)

    def size_grip(self, grip):
        # The face, then four pairs of diagonal strokes from the bottom edge
        # to the right edge: a 2-pixel shadow with a highlight above it.
        x, y, w, h = grip["rect"]
        self.fill(self.colour(FACE), x, y, w, h)
        if not grip["lines"]:
            return
        layer = Image.new("RGB", self.image.size)
        draw = ImageDraw.Draw(layer)
        draw.rectangle([x, y, x + w - 1, y + h - 1], fill=self.colour(FACE))
        for off in (w - 15, w - 11, w - 7, w - 3):
            self.wide_line(layer, self.colour(SHADOW), (x + off + 1, y + h), (x + w, y + off + 1), 2)
            draw.line([(x + off, y + h), (x + w, y + off)], fill=self.colour(LIGHT), width=1)
        self.image.paste(layer.crop((x, y, x + w, y + h)), (x, y))

    @staticmethod
    def wide_line(layer, colour, a, b, pen):
        # The platform's pen: a pen-by-pen square, its top left pen / 2 up
        # and left of each pixel of the one-pixel line, so a slanted line is
        # wider across than along an axis.
        path = Image.new("L", layer.size, 0)
        ImageDraw.Draw(path).line([a, b], fill=255, width=1)
        nib = Image.new("L", layer.size, 0)
        for dy in range(pen):
            for dx in range(pen):
                moved = Image.new("L", layer.size, 0)
                moved.paste(path, (dx - pen // 2, dy - pen // 2))
                nib = ImageChops.lighter(nib, moved)
        layer.paste(colour, mask=nib)

    def slider(self, slider):
        # The sunken field, the sunken 4-pixel groove along the track, up to
        # 15 ticks a sensible step apart below or right of the groove, and
        # the raised thumb centred on the value, kept on the widget.
        x, y, w, h = slider["rect"]
        horizontal = slider["horizontal"]
        lo, hi, value = slider["minimum"], slider["maximum"], slider["value"]
        self.fill(self.colour(FACE), x, y, w, h)
        self.sunken(x, y, w, h)
        dx, dy = w // 50 + 2, h // 50 + 2
        tx, ty, tw, th = x + dx, y + dy, w - 2 * dx, h - 2 * dy
        length, cross = (tw, th) if horizontal else (th, tw)
        if length <= 0 or cross <= 0:
            return
        if horizontal:
            groove = (tx, ty + th // 2 - 2, tw, 4)
        else:
            groove = (tx + tw // 2 - 2, ty, 4, th)
        self.sunken(*groove)
        span = hi - lo
        # The slider's own step, or a tenth of the range for "any", doubled
        # until at most 15 ticks lie at least 10 pixels apart.
        step = slider.get("step", 0) or span / 10
        base = slider.get("base", lo)
        while span / step > 15 or length / (span / step) < 10:
            step *= 2
        first = base + math.ceil((lo - base) / step) * step
        half = (cross - 4) // 2
        tick = min(length // 40 + 8, 2 if half < 6 else half - 4)
        thickness = length // 200 + 1
        colour = self.colour(TEXT if slider["enabled"] else DISABLED_TEXT)
        for k in range(math.floor((hi - first) / step) + 1 if first <= hi else 0):
            at = int(((first + k * step) - lo) / span * length + 0.5)
            if horizontal:
                self.fill(colour, tx + at, groove[1] + groove[3] + 1, thickness, tick)
            else:
                self.fill(colour, groove[0] + groove[2] + 1, ty + length - at, tick, thickness)
        f = min(max((value - lo) / span, 0.0), 1.0)
        if not horizontal:
            f = 1 - f
        thumb = min(length // 50 + 6, w if horizontal else h)
        centre = int(length * f + 0.5)
        if horizontal:
            r = (min(max(tx + centre - thumb // 2, x), x + w - thumb), ty, thumb, cross)
        else:
            r = (tx, min(max(ty + centre - thumb // 2, y), y + h - thumb), cross, thumb)
        self.fill(self.colour(FACE), *r)
        self.bevel(self.colour(LIGHT), self.colour(SHADOW if slider["enabled"] else LIGHT), *r)

    def list_box(self, box):
        # The background and sunken frame, then each row but the group ends
        # filled across the content two pixels inside the frame, whatever
        # its indent: a selected row in the selection colour, else in its
        # own background, else the field's. Rows are cut at the content.
        x, y, w, h = box["rect"]
        self.fill(self.colour(BACKGROUND), x, y, w, h)
        self.sunken(x, y, w, h)
        cx, cy, cw, ch = x + 2, y + 2, w - 4, h - 4
        row, at = box["row"], cy
        for item in box["rows"]:
            if item.get("end"):
                continue
            if at > cy + ch + row:
                break
            if item.get("selected"):
                colour = self.colour(LIST_SELECTED)
            elif item.get("background") is not None:
                colour = rgb(item["background"])
            else:
                colour = self.colour(BACKGROUND)
            top, bottom = max(at, cy), min(at + row, cy + ch)
            self.fill(colour, cx, top, cw, bottom - top)
            at += row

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
    for box in scene.get("radios", []):
        canvas.radio(box)
    for button in scene.get("buttons", []):
        canvas.button(button)
    for grip in scene.get("size_grips", []):
        canvas.size_grip(grip)
    for slider in scene.get("sliders", []):
        canvas.slider(slider)
    for box in scene.get("lists", []):
        canvas.list_box(box)
    canvas.image.save(sys.argv[2])


if __name__ == "__main__":
    main()
