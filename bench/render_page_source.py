"""Writes a generated page of about 1 MB into a folder: headings, paragraphs
of text, tables and PNG images, as render_page.sh loads it.

render_page_source.py FOLDER"""
import os
import random
import struct
import sys
import zlib

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua enim ad minim veniam quis nostrud").split()


def png(width, height, seed):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"".join(bytes(((x * seed) & 255, (y * 3 + seed) & 255, (x ^ y) & 255))
                                        for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1)
    for i in range(8):
        with open(os.path.join(folder, "image%d.png" % i), "wb") as f:
            f.write(png(64 + 16 * i, 48 + 8 * i, i + 3))
    parts = ["<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>generated</title>"
             "<style>table{border-collapse:collapse}td{border:1px solid #888;padding:2px 4px}"
             "img{float:right;margin:4px}</style></head><body>\n"]
    size, section = 0, 0
    while size < 1000000:
        section += 1
        block = ["<h2>Section %d</h2>\n" % section]
        block.append('<img src="image%d.png" alt="image %d">\n' % (section % 8, section))
        for _ in range(4):
            block.append("<p>%s.</p>\n" % " ".join(rng.choice(WORDS) for _ in range(rng.randint(40, 90))))
        block.append("<table>\n")
        for row in range(8):
            block.append("<tr>%s</tr>\n" % "".join("<td>%s %d</td>" % (rng.choice(WORDS), row * 5 + c)
                                                  for c in range(5)))
        block.append("</table>\n")
        text = "".join(block)
        parts.append(text)
        size += len(text)
    parts.append("</body></html>\n")
    with open(os.path.join(folder, "page.html"), "w") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    main(sys.argv[1])
