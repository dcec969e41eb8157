# Writes an animated GIF by hand (every disposal, transparent frames) and
# prints it in hex, then every frame as Pillow composes it, in RGBA hex.
import io
import sys

from PIL import Image, ImageSequence

WIDTH, HEIGHT = 6, 4
PALETTE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255),
           (255, 255, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255)]
CLEAR, END = 8, 9


def lzw(indices):
    # Literal codes only, cleared before the table grows past 4-bit codes.
    codes = []
    for start in range(0, len(indices), 6):
        codes.append(CLEAR)
        codes.extend(indices[start:start + 6])
    codes.append(END)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 4
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([3])
    for start in range(0, len(out), 255):
        chunk = out[start:start + 255]
        blocks += bytes([len(chunk)]) + chunk
    return blocks + b"\0"


# (left, top, width, height, disposal, transparent, pixel pattern)
FRAMES = [
    (0, 0, 6, 4, 0, True, lambda x, y: 7 if (x, y) == (5, 0) else (x + y) % 5),
    (1, 1, 3, 2, 1, True, lambda x, y: 7 if (x + y) % 2 else 2),
    (2, 0, 3, 3, 2, True, lambda x, y: 7 if x == 1 else 3),
    (0, 2, 4, 2, 3, True, lambda x, y: 7 if x == y else 5),
    (3, 1, 3, 3, 1, True, lambda x, y: 7 if y == 1 else 6),
    (0, 0, 2, 2, 0, False, lambda x, y: 4),
    (1, 0, 5, 4, 2, True, lambda x, y: 7 if (x * y) % 3 == 0 else 1),
    (0, 0, 3, 2, 1, True, lambda x, y: 7 if x == 0 else 4),
]

data = bytearray(b"GIF89a")
data += bytes([WIDTH, 0, HEIGHT, 0, 0xF2, 0, 0])
for colour in PALETTE:
    data += bytes(colour)
data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
for left, top, width, height, disposal, transparent, pattern in FRAMES:
    data += bytes([0x21, 0xF9, 4, (disposal << 2) | (1 if transparent else 0), 5, 0, 7 if transparent else 0, 0])
    data += bytes([0x2C, left, 0, top, 0, width, 0, height, 0, 0])
    data += lzw([pattern(x, y) for y in range(height) for x in range(width)])
data += b";"

print(data.hex())
image = Image.open(io.BytesIO(bytes(data)))
frames = 0
for frame in ImageSequence.Iterator(image):
    print(frame.convert("RGBA").tobytes().hex())
    frames += 1
if frames != len(FRAMES):
    sys.exit("Pillow read %d frames" % frames)
