# PNG files for the image layer: an interlaced RGBA picture (ImageMagick
# interlaces what Pillow writes) and a palette picture whose first entry is
# clear. Each as a line of the file's hex, then a line of Pillow's RGBA.
import os, random, subprocess, tempfile
from PIL import Image
random.seed(11)
folder = tempfile.mkdtemp()
rgba = Image.new('RGBA', (23, 17))
rgba.putdata([tuple(random.randint(0, 255) for _ in range(3)) + (random.choice([0, 90, 255]),)
              for _ in range(23 * 17)])
plain = os.path.join(folder, 'plain.png')
rgba.save(plain)
interlaced = os.path.join(folder, 'interlaced.png')
subprocess.check_call(['convert-im6.q16', plain, '-interlace', 'PNG', 'PNG32:' + interlaced])
palette = Image.new('P', (19, 11))
palette.putpalette([random.randint(0, 255) for _ in range(3 * 8)])
palette.putdata([random.randint(0, 7) for _ in range(19 * 11)])
clear = os.path.join(folder, 'clear.png')
palette.save(clear, transparency=0, bits=3)
for path in (interlaced, clear):
    data = open(path, 'rb').read()
    assert data[28] == (1 if path == interlaced else 0)
    print(data.hex())
    print(Image.open(path).convert('RGBA').tobytes().hex())
    os.remove(path)
os.remove(plain)
os.rmdir(folder)
