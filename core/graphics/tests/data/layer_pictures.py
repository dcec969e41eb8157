# Files of the formats the image layer decodes beside PNG and GIF, each with
# the pixels its peer reads: Pillow for BMP and ICO, djpeg's fast integer
# IDCT for JPEG, wbmptopbm for WBMP. One line per file: format, file hex,
# RGBA hex, the largest channel difference allowed.
import io, subprocess, sys
from PIL import Image
def run(cmd, data):
    return subprocess.run(cmd, input=data, capture_output=True, check=True).stdout
def picture(w, h):
    im = Image.new('RGB', (w, h))
    im.putdata([((x * 29) % 256, (y * 41) % 256, ((x + 2 * y) * 13) % 256)
                for y in range(h) for x in range(w)])
    return im
def ppm(im):
    b = io.BytesIO(); im.save(b, 'PPM'); return b.getvalue()
def show(fmt, data, rgba, tolerance):
    print(fmt, data.hex(), rgba.tobytes().hex(), tolerance)

b = io.BytesIO(); picture(37, 21).save(b, 'BMP'); data = b.getvalue()
show('bmp', data, Image.open(io.BytesIO(data)).convert('RGBA'), 0)
b = io.BytesIO(); picture(13, 9).quantize(colors=16).save(b, 'BMP'); data = b.getvalue()
show('bmp', data, Image.open(io.BytesIO(data)).convert('RGBA'), 0)

mask = Image.new('L', (16, 16)); mask.putdata([255 if (x * y) % 7 else 0 for y in range(16) for x in range(16)])
m = io.BytesIO(); mask.save(m, 'PPM')
with open(sys.argv[1] + '/mask.pgm', 'wb') as f: f.write(m.getvalue())
with open(sys.argv[1] + '/icon.ppm', 'wb') as f: f.write(ppm(picture(16, 16)))
data = subprocess.check_output(['ppmtowinicon', '-andpgms', sys.argv[1] + '/icon.ppm', sys.argv[1] + '/mask.pgm'],
                               stderr=subprocess.DEVNULL)
show('ico', data, Image.open(io.BytesIO(data)).convert('RGBA'), 0)

for args in (['-quality', '85'], ['-quality', '85', '-progressive', '-sample', '1x1']):
    data = run(['cjpeg'] + args, ppm(picture(45, 19)))
    show('jpeg', data, Image.open(io.BytesIO(run(['djpeg', '-dct', 'fast', '-pnm'], data))).convert('RGBA'), 6)

bits = Image.new('1', (27, 5)); bits.putdata([(x + y) % 3 == 0 for y in range(5) for x in range(27)])
p = io.BytesIO(); bits.save(p, 'PPM')
data = run(['pbmtowbmp'], p.getvalue())
# White is shown clear: the page's background shows through it.
peer = Image.open(io.BytesIO(run(['wbmptopbm'], data))).convert('RGBA')
peer.putdata([(r, g, b, 0 if (r, g, b) == (255, 255, 255) else a) for r, g, b, a in peer.getdata()])
show('wbmp', data, peer, 0)
