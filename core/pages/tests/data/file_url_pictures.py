# One picture of each format the image layer decodes, made by the format's
# tools, with the pixels its peer reads: Pillow for PNG, GIF, BMP and ICO,
# djpeg's fast integer IDCT for JPEG, wbmptopbm for WBMP. One line per file:
# extension, file hex, RGBA hex, the largest channel difference allowed.
import io, os, random, subprocess, tempfile
from PIL import Image
random.seed(5)
folder = tempfile.mkdtemp()
def run(cmd, data=None):
    return subprocess.run(cmd, input=data, capture_output=True, check=True).stdout
def picture(w, h):
    im = Image.new('RGB', (w, h))
    im.putdata([((x * 29) % 256, (y * 41) % 256, ((x + 2 * y) * 13) % 256)
                for y in range(h) for x in range(w)])
    return im
def saved(im, fmt, **options):
    b = io.BytesIO(); im.save(b, fmt, **options); return b.getvalue()
def show(ext, data, rgba, tolerance):
    print(ext, data.hex(), rgba.tobytes().hex(), tolerance)
def pillow(data):
    return Image.open(io.BytesIO(data)).convert('RGBA')

clear = Image.new('RGBA', (23, 17))
clear.putdata([tuple(random.randint(0, 255) for _ in range(3)) + (random.choice([0, 90, 255]),)
               for _ in range(23 * 17)])
plain = os.path.join(folder, 'plain.png')
clear.save(plain)
show('png', open(plain, 'rb').read(), clear, 0)
interlaced = os.path.join(folder, 'interlaced.png')
subprocess.check_call(['convert-im6.q16', plain, '-interlace', 'PNG', 'PNG32:' + interlaced])
data = open(interlaced, 'rb').read()
assert data[28] == 1
show('png', data, pillow(data), 0)

indexed = Image.new('P', (31, 14))
indexed.putpalette([random.randint(0, 255) for _ in range(3 * 16)])
indexed.putdata([random.randint(0, 15) for _ in range(31 * 14)])
data = saved(indexed, 'GIF', transparency=3)
show('gif', data, pillow(data), 0)

data = saved(picture(37, 21), 'BMP')
show('bmp', data, pillow(data), 0)

mask = Image.new('L', (16, 16)); mask.putdata([255 if (x * y) % 7 else 0 for y in range(16) for x in range(16)])
with open(folder + '/mask.pgm', 'wb') as f: f.write(saved(mask, 'PPM'))
with open(folder + '/icon.ppm', 'wb') as f: f.write(saved(picture(16, 16), 'PPM'))
data = subprocess.check_output(['ppmtowinicon', '-andpgms', folder + '/icon.ppm', folder + '/mask.pgm'],
                               stderr=subprocess.DEVNULL)
show('ico', data, pillow(data), 0)

data = run(['cjpeg', '-quality', '85'], saved(picture(45, 19), 'PPM'))
show('jpg', data, pillow(run(['djpeg', '-dct', 'fast', '-pnm'], data)), 6)

bits = Image.new('1', (27, 5)); bits.putdata([(x + y) % 3 == 0 for y in range(5) for x in range(27)])
data = run(['pbmtowbmp'], saved(bits, 'PPM'))
# White is shown clear: the page's background shows through it.
peer = pillow(run(['wbmptopbm'], data))
peer.putdata([(r, g, b, 0 if (r, g, b) == (255, 255, 255) else a) for r, g, b, a in peer.getdata()])
show('wbmp', data, peer, 0)

for name in os.listdir(folder): os.remove(os.path.join(folder, name))
os.rmdir(folder)
