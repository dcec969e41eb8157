"""Decoded pixel rows of a PNG file, for comparing renders by what they show
rather than by their bytes (which depend on the deflate library).

As a program: png_rows.py FILE prints the width, the height and the SHA-256
of the decoded rows; png_rows.py FILE OTHER exits 1 when the two files do
not show the same pixels, naming the first row that differs."""
import hashlib
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def _unfilter(kind, line, previous, step):
    if kind == 0:
        return bytes(line)
    out = bytearray(line)
    for i in range(len(out)):
        left = out[i - step] if i >= step else 0
        up = previous[i]
        corner = previous[i - step] if i >= step else 0
        if kind == 1:
            out[i] = (out[i] + left) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + up) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            out[i] = (out[i] + pred) & 0xFF
        elif kind != 0:
            raise ValueError("unknown filter %d" % kind)
    return bytes(out)


def read_rows(path):
    """(width, height, rows): rows as RGB bytes, alpha dropped."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + chunk) != crc:
            raise ValueError("%s: bad checksum in %s" % (path, kind))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, bits, colour, _, _, interlace = header
    if bits != 8 or colour not in CHANNELS or interlace:
        raise ValueError("%s: only 8-bit plain images are read" % path)
    step = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, step)
        previous = line
        if colour == 6:
            line = b"".join(line[i:i + 3] for i in range(0, len(line), 4))
        elif colour in (0, 4):
            line = b"".join(bytes([line[i]]) * 3 for i in range(0, len(line), step))
        rows.append(line)
    return width, height, rows


def checksum(path):
    width, height, rows = read_rows(path)
    digest = hashlib.sha256(struct.pack(">II", width, height))
    for row in rows:
        digest.update(row)
    return width, height, digest.hexdigest()


def main(argv):
    if len(argv) == 2:
        print("%d %d %s" % checksum(argv[1]))
        return 0
    if len(argv) == 3:
        a, b = read_rows(argv[1]), read_rows(argv[2])
        if a[:2] != b[:2]:
            print("sizes differ: %dx%d and %dx%d" % (a[0], a[1], b[0], b[1]))
            return 1
        for y, (ra, rb) in enumerate(zip(a[2], b[2])):
            if ra != rb:
                x = next(i for i in range(len(ra)) if ra[i] != rb[i]) // 3
                print("row %d differs first at x %d" % (y, x))
                return 1
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
