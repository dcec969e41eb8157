#!/usr/bin/env python3
"""Draws the program's own standard skin.

Writes skin.ini and every PNG image it names into the output folder, and
standard_skin.zip holding the same files beside them. Every pixel is drawn
here from simple shapes; the build runs this script, so no image is kept
in the tree.

Usage: make_skin.py OUTPUT_FOLDER [ICON_SOURCE]

With ICON_SOURCE it also writes the two built-in icons as C++ byte arrays
into that file, for the program to carry.
"""
import os
import struct
import sys
import zipfile
import zlib


def png_bytes(width, height, pixels):
    """An 8-bit RGBA PNG; pixels are (r, g, b, a) tuples, rows top first."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [fill] * (width * height)

    def put(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = color

    def rect(self, x0, y0, x1, y1, color):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, color)

    def png(self):
        return png_bytes(self.width, self.height, self.pixels)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(4))


def bevel_box(size, face, edge, light, radius=2):
    """A square with a rounded one-pixel edge, a light top and a shaded face."""
    c = Canvas(size, size)
    for y in range(size):
        shade = mix(light, face, y / max(1, size - 1))
        for x in range(size):
            cx = min(x, size - 1 - x)
            cy = min(y, size - 1 - y)
            if cx < radius and cy < radius and (radius - cx) ** 2 + (radius - cy) ** 2 > radius * radius + 1:
                continue
            on_edge = cx == 0 or cy == 0 or (cx < radius and cy < radius and cx + cy <= radius - 1)
            c.put(x, y, edge if on_edge else shade)
    return c


def triangle(width, height, direction, color):
    c = Canvas(width, height)
    for y in range(height):
        for x in range(width):
            if direction in ("up", "down"):
                row = y if direction == "down" else height - 1 - y
                half = (height - 1 - row) * width / (2.0 * height)
                inside = abs(x + 0.5 - width / 2.0) <= half and row >= height // 4
            else:
                col = x if direction == "right" else width - 1 - x
                half = (width - 1 - col) * height / (2.0 * width)
                inside = abs(y + 0.5 - height / 2.0) <= half and col >= width // 4
            if inside:
                c.put(x, y, color)
    return c


def button_arrow(canvas, direction, color):
    """A flat arrow of four rows (8, 6, 4, 2 pixels) in the middle of a 16 pixel button."""
    for row in range(4):
        along = 6 + row if direction in ("down", "right") else 9 - row
        for across in range(4 + row, 12 - row):
            if direction in ("up", "down"):
                canvas.put(across, along, color)
            else:
                canvas.put(along, across, color)


def check_box(size, face, edge, mark=None):
    c = bevel_box(size, face, edge, (255, 255, 255, 255), radius=1)
    if mark:
        points = [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]
        for x, y in points:
            c.put(x, y, mark)
            c.put(x, y + 1, mark)
    return c


def radio(size, face, edge, dot=None):
    c = Canvas(size, size)
    r = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = ((x - r) ** 2 + (y - r) ** 2) ** 0.5
            if d <= r - 1:
                c.put(x, y, dot if dot and d <= r / 2.2 else face)
            elif d <= r + 0.2:
                c.put(x, y, edge)
    return c


def icon_envelope(colors):
    c = Canvas(24, 22)
    c.rect(1, 4, 23, 19, colors["paper"])
    for x in range(1, 23):
        c.put(x, 4, colors["ink"])
        c.put(x, 18, colors["ink"])
    for y in range(4, 19):
        c.put(1, y, colors["ink"])
        c.put(22, y, colors["ink"])
    for i in range(11):
        c.put(1 + i, 4 + i * 7 // 10, colors["ink"])
        c.put(22 - i, 4 + i * 7 // 10, colors["ink"])
    return c


def icon_page_star(colors):
    c = Canvas(24, 22)
    c.rect(4, 1, 18, 21, colors["paper"])
    for y in range(1, 21):
        c.put(4, y, colors["ink"])
        c.put(17, y, colors["ink"])
    for x in range(4, 18):
        c.put(x, 1, colors["ink"])
        c.put(x, 20, colors["ink"])
    star = ["....#....", "...###...", "#########", ".#######.", "..#####..", ".###.###.", ".#.....#."]
    for y, row in enumerate(star):
        for x, ch in enumerate(row):
            if ch == "#":
                c.put(12 + x, 12 + y, colors["star"])
    return c


GREY = (214, 214, 214, 255)
LIGHT = (250, 250, 250, 255)
EDGE = (120, 120, 130, 255)
HOVER = (200, 220, 245, 255)
HOVER_EDGE = (70, 120, 200, 255)
PRESSED = (170, 180, 195, 255)
FOCUS_EDGE = (40, 90, 190, 255)
DISABLED = (232, 232, 232, 255)
DISABLED_EDGE = (180, 180, 180, 255)
WHITE = (255, 255, 255, 255)
INK = (40, 40, 48, 255)
BLUE = (60, 110, 200, 255)

STATES = {
    "": (GREY, EDGE, LIGHT),
    ".hover": (HOVER, HOVER_EDGE, LIGHT),
    ".pressed": (PRESSED, EDGE, GREY),
    ".focused": (GREY, FOCUS_EDGE, LIGHT),
    ".disabled": (DISABLED, DISABLED_EDGE, LIGHT),
}

BUTTONS = ["Push Button Skin", "Push Default Button Skin", "Toolbar Button Skin", "Selector Button Skin",
           "Link Button Skin", "Tab Button Skin", "Pagebar Button Skin", "Header Button Skin",
           "Menu Button Skin", "Start Button Skin", "Dropdown Button Skin", "Dropdown Left Button Skin",
           "Scrollbar Vertical Up Skin", "Scrollbar Vertical Down Skin", "Scrollbar Horizontal Left Skin",
           "Scrollbar Horizontal Right Skin", "Scrollbar Vertical Knob Skin", "Scrollbar Horizontal Knob Skin"]
# Buttons that show an arrow, and which way it points.
ARROW_BUTTONS = {"Dropdown Button Skin": "down", "Dropdown Left Button Skin": "down",
                 "Scrollbar Vertical Up Skin": "up", "Scrollbar Vertical Down Skin": "down",
                 "Scrollbar Horizontal Left Skin": "left", "Scrollbar Horizontal Right Skin": "right"}
FIELD_BUTTONS = {"Dropdown Button Skin": ("Top", "Right", "Bottom"),
                 "Dropdown Left Button Skin": ("Left", "Top", "Bottom")}
FIELDS = ["Edit Skin", "MultilineEdit Skin", "Listbox Skin", "Dropdown Skin"]


class Skin:
    def __init__(self):
        self.images = {}
        self.sections = []

    def image(self, name, canvas):
        self.images[name] = canvas.png()
        return name

    def section(self, name, keys):
        self.sections.append((name, keys))

    def ini(self):
        lines = ["; The standard skin, drawn by tools/make_skin.py.", ""]
        for name, keys in self.sections:
            lines.append("[%s]" % name)
            for key, value in keys:
                lines.append("%s = %s" % (key, value))
            lines.append("")
        return "\n".join(lines).encode("utf-8")


def nine_images(skin, stem, canvas, corner):
    """Cuts a square drawing into the nine images of a box."""
    size = canvas.width
    keys = []
    parts = {
        "Corner Topleft": (0, 0, corner, corner), "Corner Topright": (size - corner, 0, corner, corner),
        "Corner Bottomleft": (0, size - corner, corner, corner),
        "Corner Bottomright": (size - corner, size - corner, corner, corner),
        "Tile Top": (corner, 0, size - 2 * corner, corner),
        "Tile Bottom": (corner, size - corner, size - 2 * corner, corner),
        "Tile Left": (0, corner, corner, size - 2 * corner),
        "Tile Right": (size - corner, corner, corner, size - 2 * corner),
        "Tile Center": (corner, corner, size - 2 * corner, size - 2 * corner),
    }
    for key, (x0, y0, w, h) in parts.items():
        piece = Canvas(w, h)
        for y in range(h):
            for x in range(w):
                piece.put(x, y, canvas.pixels[(y0 + y) * size + x0 + x])
        file_name = "%s_%s.png" % (stem, key.replace(" ", "_").lower())
        keys.append((key, skin.image(file_name, piece)))
    return keys


def stem_of(name):
    return name.lower().replace(" ", "_")


def build():
    skin = Skin()
    skin.section("Options", [("Native Skin", "0"), ("Fallback foreground", "1"), ("Fallback background", "1"),
                             ("Button Text Padding", "2")])
    skin.section("Generic", [("Selected Text color", "#ffffff"), ("Selected Text bgcolor", "#3c6ec8"),
                             ("Selected Text color nofocus", "#000000"),
                             ("Selected Text bgcolor nofocus", "#c8c8c8"), ("Fieldset Border color", "#dedede"),
                             ("Draw Focusrect", "1"), ("Line padding", "1")])

    for name in BUTTONS:
        for suffix, (face, edge, light) in STATES.items():
            box = bevel_box(16, face, edge, light)
            border = "4"
            if name in ARROW_BUTTONS:
                button_arrow(box, ARROW_BUTTONS[name], DISABLED_EDGE if suffix == ".disabled" else INK)
                # A thin kept border, so the arrow in the middle scales evenly.
                border = "2"
            image = skin.image("%s%s.png" % (stem_of(name), suffix.replace(".", "_")), box)
            keys = [("Type", "BoxStretch"), ("StretchBorder", border), ("Tile Center", image), ("Width", "16"),
                    ("Height", "16"), ("Padding Left", "4"), ("Padding Top", "3"), ("Padding Right", "4"),
                    ("Padding Bottom", "3"), ("Text Color", "#000000" if suffix != ".disabled" else "#8c8c8c")]
            if suffix == ".hover":
                keys.append(("Blend", "100"))
            if name in FIELD_BUTTONS:
                # Inside the field's one-pixel edge, which stays visible round it.
                keys += [("Margin %s" % side, "1") for side in FIELD_BUTTONS[name]]
            skin.section(name + suffix, keys)
        mini = skin.image("%s_mini.png" % stem_of(name), bevel_box(12, GREY, EDGE, LIGHT))
        skin.section(name + ".mini", [("Type", "BoxStretch"), ("StretchBorder", "3"), ("Tile Center", mini),
                                      ("Width", "12"), ("Height", "12")])
    skin.section("Push Button Skin.pressed.focused", [("Clone", "Push Button Skin.pressed")])

    for name in FIELDS:
        for suffix, edge in (("", EDGE), (".hover", HOVER_EDGE), (".focused", FOCUS_EDGE),
                             (".disabled", DISABLED_EDGE)):
            face = DISABLED if suffix == ".disabled" else WHITE
            drawing = bevel_box(12, face, edge, face, radius=1)
            keys = [("Type", "BoxTile")] + nine_images(skin, stem_of(name) + suffix.replace(".", "_"), drawing, 3)
            keys += [("Padding Left", "3"), ("Padding Top", "2"), ("Padding Right", "3"), ("Padding Bottom", "2"),
                     ("Text Color", "#000000" if suffix != ".disabled" else "Window Disabled")]
            skin.section(name + suffix, keys)
    skin.section("Dropdown Skin.open", [("Clone", "Dropdown Skin.focused")])

    skin.section("Listitem Skin", [("Padding Left", "2"), ("Padding Top", "1"), ("Padding Right", "2"),
                                   ("Padding Bottom", "1"), ("Text Color", "#000000")])
    skin.section("Listitem Skin.selected", [("Color", "#3c6ec8"), ("Text Color", "#ffffff")])
    skin.section("Listitem Skin.selected.focused", [("Clone", "Listitem Skin.selected")])
    skin.section("Listitem Skin.hover", [("Color", "#c8dcf5"), ("Text Color", "#000000")])

    for name, vertical in (("Scrollbar Vertical Skin", True), ("Scrollbar Horizontal Skin", False)):
        track = Canvas(16, 16, (236, 236, 236, 255))
        for i in range(16):
            track.put(0 if vertical else i, i if vertical else 0, (210, 210, 210, 255))
        skin.section(name, [("Type", "BoxTile"), ("Tile Center", skin.image(stem_of(name) + ".png", track)),
                            ("Padding Left", "0"), ("Padding Top", "0"), ("Padding Right", "0"),
                            ("Padding Bottom", "0")])
        skin.section(name + ".disabled", [("Clone", name)])

    for suffix, (face, edge, _) in (("", STATES[""]), (".hover", STATES[".hover"]),
                                    (".pressed", STATES[".pressed"]), (".disabled", STATES[".disabled"])):
        for selected in ("", ".selected"):
            box = check_box(13, WHITE if suffix != ".disabled" else DISABLED, edge, INK if selected else None)
            skin.section(_state_name("Checkbox Skin", suffix, selected),
                         [("Tile Center", skin.image("checkbox%s%s.png" % (suffix.replace(".", "_"),
                                                                            selected.replace(".", "_")), box)),
                          ("Width", "13"), ("Height", "13")])
            dot = radio(13, WHITE if suffix != ".disabled" else DISABLED, edge, INK if selected else None)
            skin.section(_state_name("Radio Button Skin", suffix, selected),
                         [("Tile Center", skin.image("radio%s%s.png" % (suffix.replace(".", "_"),
                                                                         selected.replace(".", "_")), dot)),
                          ("Width", "13"), ("Height", "13")])

    for name, direction in (("Up Arrow", "up"), ("Down Arrow", "down"), ("Left Arrow", "left"),
                            ("Right Arrow", "right"), ("Dropdown", "down")):
        for suffix, color in (("", INK), (".disabled", DISABLED_EDGE), (".pressed", BLUE)):
            art = triangle(9, 9, direction, color)
            skin.section(name + suffix, [("Tile Center", skin.image("%s%s.png" % (stem_of(name),
                                                                                   suffix.replace(".", "_")), art)),
                                         ("Width", "9"), ("Height", "9")])

    focus = Canvas(8, 8)
    for i in range(8):
        for x, y in ((i, 0), (i, 7), (0, i), (7, i)):
            focus.put(x, y, BLUE)
    focus_inverse = Canvas(8, 8)
    for i in range(8):
        for x, y in ((i, 0), (i, 7), (0, i), (7, i)):
            focus_inverse.put(x, y, WHITE)
    for name, art in (("Active Element Inside", focus), ("Active Element Inside Image", focus),
                      ("Active Element Inside Inverse", focus_inverse),
                      ("Active Element Inside Image Inverse", focus_inverse)):
        image = skin.image(stem_of(name) + ".png", art)
        skin.section(name, [("Type", "BoxStretch"), ("StretchBorder", "2"), ("Tile Center", image),
                            ("Padding Left", "2"), ("Padding Top", "2"), ("Padding Right", "2"),
                            ("Padding Bottom", "2")])

    colors = {"paper": WHITE, "ink": INK, "star": (230, 180, 30, 255)}
    skin.section("Window Document Icon", [("Tile Center", skin.image("document_icon.png", icon_page_star(colors))),
                                          ("Width", "24"), ("Height", "22")])
    skin.section("Bookmark Visited", [("Tile Center", skin.image("bookmark_visited.png",
                                                                  icon_envelope(colors))),
                                      ("Width", "24"), ("Height", "22")])
    folder = Canvas(16, 14)
    folder.rect(0, 2, 7, 4, (220, 180, 80, 255))
    folder.rect(0, 4, 16, 14, (240, 200, 90, 255))
    skin.section("Folder", [("Tile Center", skin.image("folder.png", folder)), ("Width", "16"), ("Height", "14")])
    progress = Canvas(8, 8, BLUE)
    progress.rect(0, 0, 8, 3, (110, 160, 235, 255))
    skin.section("Progress Full Skin", [("Type", "BoxStretch"), ("StretchBorder", "2"),
                                        ("Tile Center", skin.image("progress_full.png", progress))])
    skin.image("builtin_icon_0.png", icon_envelope(colors))
    skin.image("builtin_icon_1.png", icon_page_star(colors))
    return skin


def _state_name(name, suffix, selected):
    # The fixed suffix order puts ".pressed" and ".selected" first.
    order = [".pressed", ".selected", ".open", ".hover", ".attention", ".disabled", ".focused", ".mini"]
    present = [s for s in order if s in (suffix, selected)]
    return name + "".join(present)


def write_icon_source(path, skin):
    lines = ["// Drawn by tools/make_skin.py at build time.", ""]
    for which in (0, 1):
        data = skin.images["builtin_icon_%d.png" % which]
        lines.append("static const unsigned char BUILTIN_ICON_%d[] = {" % which)
        for start in range(0, len(data), 16):
            lines.append("    " + ", ".join("0x%02x" % b for b in data[start:start + 16]) + ",")
        lines.append("};")
    text = "\n".join(lines) + "\n"
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    skin = build()
    files = {"skin.ini": skin.ini()}
    files.update(skin.images)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    archive = os.path.join(out, "standard_skin.zip")
    with zipfile.ZipFile(archive + ".tmp", "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, files[name])
    os.replace(archive + ".tmp", archive)
    if len(sys.argv) == 3:
        os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)
        write_icon_source(sys.argv[2], skin)
    return 0


if __name__ == "__main__":
    sys.exit(main())
