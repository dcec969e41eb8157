#!/usr/bin/python3
"""Reference pictures of classic-look widgets, drawn with Pillow from their
geometry alone: sunken edit frames with a caret or a selection, scroll
bars with their arrows, tracks and knobs, check boxes with their mark,
radio buttons, push buttons with the default button's frame, size grips,
sliders with their ticks, closed drop-downs with their button and list
boxes with their rows. No text is drawn.

Under a skin (the scene's "skin" names a plain skin folder) the skinned
parts are the skin's own images, cut, scaled and tiled by the element
rules: push button faces, check and radio marks, edit and drop-down
fields with the drop-down's button, scroll bar tracks, arrows and knobs.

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


class Skin:
    """A plain skin folder ("skin.ini" beside its PNG images), drawn by the
    element rules: a kind 0 element scales its main image into the
    rectangle, "BoxStretch" cuts its image into nine parts at its
    "StretchBorder" and scales each, "BoxTile" tiles its four edge images
    and its centre and scales its corners (reduced when they overlap)."""

    NINE = ["Tile Center", "Tile Left", "Tile Top", "Tile Right", "Tile Bottom",
            "Corner Topleft", "Corner Topright", "Corner Bottomright", "Corner Bottomleft"]

    def __init__(self, folder):
        self.folder = folder
        self.sections = {}
        section = None
        with open(folder + "/skin.ini", encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith(";"):
                    continue
                if line.startswith("["):
                    section = self.sections.setdefault(line[1:-1], {})
                elif "=" in line and section is not None:
                    key, value = line.split("=", 1)
                    section[key.strip()] = value.strip()
        self.images = {}

    def keys(self, name):
        keys = self.sections[name]
        if "Clone" in keys:
            merged = dict(self.keys(keys["Clone"]))
            merged.update({k: v for k, v in keys.items() if k != "Clone"})
            return merged
        return keys

    def image(self, file_name):
        if file_name not in self.images:
            self.images[file_name] = Image.open(self.folder + "/" + file_name).convert("RGBA")
        return self.images[file_name]

    def size(self, name):
        keys = self.keys(name)
        return int(keys.get("Width", 0)), int(keys.get("Height", 0))

    def margins(self, name):
        keys = self.keys(name)
        return [int(keys.get("Margin " + side, 0)) for side in ("Left", "Top", "Right", "Bottom")]


class SkinPainter:
    """Puts skin images onto the canvas's picture the way the software
    painter does: a scaled draw samples the nearest source pixel, stepping
    through the source in 16.16 fixed point; images are mixed on by their
    alpha, which half transparency halves and an opacity scales."""

    def __init__(self, canvas, skin):
        self.picture = canvas.image
        self.pixels = canvas.image.load()
        self.skin = skin
        self.clip = (0, 0) + canvas.image.size
        self.opacity = 100

    def put(self, x, y, rgba, half):
        cx, cy, cw, ch = self.clip
        if not (cx <= x < cx + cw and cy <= y < cy + ch):
            return
        r, g, b, a = rgba
        if half:
            a //= 2
        a = a * self.opacity // 100
        if a == 0:
            return
        # The platform's 8-bit mix, d + (s - d) * a / 256 rounded down, which
        # leaves an opaque pixel a step short of its colour.
        d = self.pixels[x, y]
        self.pixels[x, y] = tuple(t + ((s - t) * a >> 8) for s, t in zip((r, g, b), d))

    def scaled(self, image, source, dest, half):
        sx, sy, sw, sh = source
        dx, dy, dw, dh = dest
        if sw <= 0 or sh <= 0 or dw <= 0 or dh <= 0:
            return
        src = image.load()
        step_x, step_y = (sw << 16) // dw, (sh << 16) // dh
        for j in range(dh):
            py = (sy << 16) + j * step_y >> 16
            for i in range(dw):
                px = (sx << 16) + i * step_x >> 16
                if px < image.width and py < image.height:
                    self.put(dx + i, dy + j, src[px, py], half)

    def tiled(self, image, strip, phase_x, phase_y, half):
        x, y, w, h = strip
        if w <= 0 or h <= 0:
            return
        src = image.load()
        for j in range(h):
            for i in range(w):
                self.put(x + i, y + j, src[(i + phase_x) % image.width, (j + phase_y) % image.height], half)

    def natural(self, image, x, y, half):
        self.scaled(image, (0, 0, image.width, image.height), (x, y, image.width, image.height), half)

    def draw(self, name, rect, clip=None, half=False):
        # A hover variant is laid over the element drawn without it, at its
        # "Blend" percent.
        if ".hover" in name:
            self.draw(name.replace(".hover", ""), rect, clip, half)
            self.opacity = int(self.skin.keys(name).get("Blend", 0))
            self.draw_state(name, rect, clip, half)
            self.opacity = 100
        else:
            self.draw_state(name, rect, clip, half)

    def draw_state(self, name, rect, clip, half):
        saved = self.clip
        if clip is not None:
            self.clip = clip
        keys = self.skin.keys(name)
        x, y, w, h = rect
        kind = keys.get("Type", "")
        if w > 0 and h > 0:
            if kind == "BoxStretch":
                self.box_stretch(keys, rect, half)
            elif kind == "BoxTile":
                self.box_tile(keys, rect, half)
            elif "Tile Center" in keys:
                image = self.skin.image(keys["Tile Center"])
                self.scaled(image, (0, 0, image.width, image.height), rect, half)
        self.clip = saved

    def box_stretch(self, keys, rect, half):
        image = self.skin.image(keys["Tile Center"])
        t = int(keys.get("StretchBorder", 0))
        x, y, w, h = rect
        iw, ih = image.size
        if t < w and t < h:
            for (sx, sy), (dx, dy) in (((0, 0), (x, y)), ((iw - t, 0), (x + w - t, y)),
                                       ((0, ih - t), (x, y + h - t)), ((iw - t, ih - t), (x + w - t, y + h - t))):
                self.scaled(image, (sx, sy, t, t), (dx, dy, t, t), half)
        if t < h:
            self.scaled(image, (0, t, t, ih - 2 * t), (x, y + t, t, h - 2 * t), half)
            self.scaled(image, (iw - t, t, t, ih - 2 * t), (x + w - t, y + t, t, h - 2 * t), half)
        if t < w:
            self.scaled(image, (t, 0, iw - 2 * t, t), (x + t, y, w - 2 * t, t), half)
            self.scaled(image, (t, ih - t, iw - 2 * t, t), (x + t, y + h - t, w - 2 * t, t), half)
        if w - 2 * t > 0 and h - 2 * t > 0:
            self.scaled(image, (t, t, iw - 2 * t, ih - 2 * t), (x + t, y + t, w - 2 * t, h - 2 * t), half)

    def box_tile(self, keys, rect, half):
        images = [self.skin.image(keys[k]) if k in keys else None for k in Skin.NINE]
        x, y, w, h = rect

        def extent(picks):
            for index, horizontal in picks:
                if images[index] is not None:
                    v = images[index].width if horizontal else images[index].height
                    if v:
                        return v
            return 0

        left = extent([(1, True), (5, True), (8, True)])
        top = extent([(2, False), (5, False), (6, False)])
        right = extent([(3, True), (6, True), (7, True)])
        bottom = extent([(4, False), (8, False), (7, False)])
        right0, bottom0 = right, bottom

        def reduce(a, b, size):
            s_a, s_b, excess = a * 1000 // (a + b), b * 1000 // (a + b), a + b - size
            return max(a - s_a * excess // 1000, 0), max(b - s_b * excess // 1000, 0)

        if left + right > w and left != right:
            left, right = reduce(left, right, w)
        if top + bottom > h:
            top, bottom = reduce(top, bottom, h)
        cw, ch = w - left - right, h - top - bottom
        if images[1] is not None and left > 0 and ch > 0:
            self.tiled(images[1], (x, y + top, left, ch), 0, 0, half)
        if images[2] is not None and top > 0 and cw > 0:
            self.tiled(images[2], (x + left, y, cw, top), 0, 0, half)
        if images[3] is not None and right > 0 and ch > 0:
            self.tiled(images[3], (x + w - right, y + top, right, ch), 0, 0, half)
        if images[4] is not None and bottom > 0 and cw > 0:
            self.tiled(images[4], (x + left, y + h - bottom, cw, bottom), 0, bottom0 - bottom, half)
        if images[0] is not None and cw > 0 and ch > 0:
            self.tiled(images[0], (x + left, y + top, cw, ch), 0, 0, half)
        corners = [(5, (0, 0, left, top), (x, y)),
                   (6, (right0 - right, 0, right, top), (x + w - right, y)),
                   (7, (right0 - right, bottom0 - bottom, right, bottom), (x + w - right, y + h - bottom)),
                   (8, (0, bottom0 - bottom, left, bottom), (x, y + h - bottom))]
        for index, source, (dx, dy) in corners:
            if images[index] is not None and source[2] > 0 and source[3] > 0:
                self.scaled(images[index], source, (dx, dy, source[2], source[3]), half)

    # Widgets under the skin, each kept to its own rectangle.

    def button(self, button):
        # The face element over the whole button.
        self.draw(button["element"], button["rect"], button["rect"], button.get("half", False))

    def mark(self, box):
        # A check box's or radio button's element at its own size, centred
        # two pixels inside the box.
        x, y, w, h = box["rect"]
        ew, eh = self.skin.size(box["element"])
        at = (x + int((w - ew - 4) / 2) + 2, y + int((h - eh - 4) / 2) + 2, ew, eh)
        self.draw(box["element"], at, box["rect"], box.get("half", False))

    def field(self, field):
        self.draw(field["element"], field["rect"], field["rect"], field.get("half", False))

    def dropdown(self, field):
        # The field's element, then its button the button element's width
        # wide at the right end, inside the button's margins.
        x, y, w, h = field["rect"]
        self.draw(field["element"], field["rect"], field["rect"], field.get("half", False))
        button = field["button"]
        bw, _ = self.skin.size(button.split(".")[0])
        left, top, right, bottom = self.skin.margins(button)
        self.draw(button, (x + w - bw - right, y + top, bw, h - top - bottom), field["rect"],
                  field.get("half", False))

    def scrollbar(self, bar):
        # The track element under the whole bar; an arrow at each end one
        # bar breadth long (half the length each when that does not fit),
        # each clipped to its own rectangle; the knob by the bar's range, at
        # least the knob element's minimum (8 without one) long.
        x, y, w, h = bar["rect"]
        horizontal = bar["horizontal"]
        self.draw(bar["track"], bar["rect"], bar["rect"])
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
        breadth = bar["breadth"]
        first, last = bar["arrows"]
        if horizontal:
            parts = [(first, (x, y, arrow, min(breadth, h))), (last, (x + length - arrow, y, arrow, min(breadth, h)))]
            knob_rect = (x + start, y, knob, min(breadth, h))
        else:
            parts = [(first, (x, y, min(breadth, w), arrow)), (last, (x, y + length - arrow, min(breadth, w), arrow))]
            knob_rect = (x, y + start, min(breadth, w), knob)
        for element, rect in parts:
            self.draw(element, rect, rect, element.endswith(".disabled"))
        if knob <= track_plus_one and span > 0:
            self.draw(bar["knob"], knob_rect, knob_rect)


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
    if "skin" in scene:
        skin = SkinPainter(canvas, Skin(scene["skin"]))
        for bar in scene.get("skin_scrollbars", []):
            skin.scrollbar(bar)
        for button in scene.get("skin_buttons", []):
            skin.button(button)
        for box in scene.get("skin_marks", []):
            skin.mark(box)
        for field in scene.get("skin_fields", []):
            skin.field(field)
        for field in scene.get("skin_dropdowns", []):
            skin.dropdown(field)
    canvas.image.save(sys.argv[2])


if __name__ == "__main__":
    main()
