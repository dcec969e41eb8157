# Writes small files of every image format with Pillow and netpbm and
# prints, per file: name, hex bytes, Pillow's size and netpbm's size ("-" when
# that peer does not read the format).
import io, re, subprocess, sys
from PIL import Image
def picture(w, h, mode="RGB"):
    im = Image.new(mode, (w, h))
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), (x * 7 % 256, y * 13 % 256, 90) if mode == "RGB" else (x + y) % 2)
    return im
files = {}
def save(name, im, fmt, **kw):
    b = io.BytesIO(); im.save(b, fmt, **kw); files[name] = b.getvalue()
save("a.gif", picture(9, 4), "GIF")
save("a.jpg", picture(17, 6), "JPEG")
save("a.png", picture(300, 2), "PNG")
save("a.ico", picture(16, 16), "ICO", sizes=[(16, 16)])
save("a.bmp", picture(21, 5), "BMP")
save("wide.bmp", picture(260, 3), "BMP")
down = bytearray(files["a.bmp"]); h = int.from_bytes(down[22:26], "little", signed=True)
down[22:26] = (-h).to_bytes(4, "little", signed=True); files["down.bmp"] = bytes(down)
def run(cmd, data):
    return subprocess.run(cmd, input=data, capture_output=True, check=True).stdout
ppm = io.BytesIO(); picture(19, 7).save(ppm, "PPM")
files["core.bmp"] = run(["ppmtobmp", "-os2"], ppm.getvalue())
for name, (w, h) in {"a.wbmp": (11, 3), "wide.wbmp": (200, 2)}.items():
    pbm = io.BytesIO(); picture(w, h, "1").save(pbm, "PPM")
    files[name] = run(["pbmtowbmp"], pbm.getvalue())
to_pnm = {"png": ["pngtopnm"], "bmp": ["bmptopnm"], "wbmp": ["wbmptopbm"]}
for name in sorted(files):
    data = files[name]
    ext = name.split(".")[1]
    pil = "-"
    try:
        pil = "%dx%d" % Image.open(io.BytesIO(data)).size
    except Exception:
        pass
    pnm = "-"
    if ext in to_pnm:
        info = run(["pnmfile"], run(to_pnm[ext], data)).decode()
        pnm = "%sx%s" % re.search(r"(\d+) by (\d+)", info).groups()
    print(name, data.hex(), pil, pnm)
