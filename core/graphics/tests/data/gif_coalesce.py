# Animated GIFs as Pillow and ImageMagick write them, with every disposal,
# transparent colours and frames smaller than the screen, each followed by
# ImageMagick's -coalesce frames. Per file one line: file hex, width,
# height, frame count, then each composed frame's RGBA hex.
import io, os, subprocess, sys
from PIL import Image
d = sys.argv[1]

def coalesced(path):
    size = subprocess.check_output(['identify', '-format', '%W %H\n', path]).decode().split('\n')[0].split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.check_output(['convert-im6.q16', path, '-coalesce', '-depth', '8', 'rgba:-'])
    frame = w * h * 4
    return w, h, [raw[i:i + frame] for i in range(0, len(raw), frame)]

def show(path):
    w, h, frames = coalesced(path)
    print(open(path, 'rb').read().hex(), w, h, len(frames), ' '.join(f.hex() for f in frames))

# Pillow: frames that differ in a corner only are stored cropped.
frames = []
for k in range(5):
    im = Image.new('P', (12, 9), 0)
    im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0] + [0] * 753)
    for y in range(9):
        for x in range(12):
            im.putpixel((x, y), 1 if x < 6 else 2)
    for y in range(2 + k % 3, 5 + k % 3):
        for x in range(1 + k, 4 + k):
            im.putpixel((x, y), 3 if k % 2 else 4)
    if k == 3:
        for x in range(12): im.putpixel((x, 0), 0)
    frames.append(im)
path = os.path.join(d, 'pillow.gif')
frames[0].save(path, save_all=True, append_images=frames[1:], duration=50, loop=0,
               disposal=[0, 1, 2, 3, 1], transparency=0)
show(path)

# ImageMagick: pages placed inside the screen, each disposal in turn.
path = os.path.join(d, 'magick.gif')
subprocess.check_call(['convert-im6.q16', '-size', '10x8', 'xc:red',
                       '-dispose', 'None', '-page', '+2+1', '-size', '4x3', 'xc:blue',
                       '-dispose', 'Background', '-page', '+5+4', '-size', '3x3', 'xc:yellow',
                       '-dispose', 'Previous', '-page', '+1+1', '-size', '5x2', 'xc:none',
                       '-dispose', 'None', '-page', '+0+5', '-size', '6x3', 'xc:green',
                       '-page', '+3+0', '-size', '2x2', 'xc:white', '-loop', '0', path])
show(path)
