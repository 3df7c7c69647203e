# Reads what the export wrote, with Pillow and configparser, for tests/app/export_test.cpp.
#   size PNG                       -> "W H"
#   alpha PNG X Y                  -> the opacity of one pixel
#   ini FILE                       -> "section|key|value" lines
#   compare PNG UNSCALED           -> mean absolute difference per channel (premultiplied) between PNG and
#                                     Pillow's bicubic resize of UNSCALED to PNG's size
#   count PNG X0 Y0 X1 Y1 R G B D  -> pixels in the box whose colour is within D of (R, G, B), opaque enough
#   rows PNG Y0 Y1                 -> the largest opacity in rows Y0 .. Y1 - 1
#   stack OUT GAP TOP [BOTTOM]     -> writes OUT: TOP at the top left and BOTTOM GAP pixels below it, on a
#                                     transparent picture just large enough for both
#   pattern OUT W H                -> writes OUT: an opaque picture of bands in four colours
import configparser
import sys

from PIL import Image

cmd = sys.argv[1]
if cmd == "size":
    print("%d %d" % Image.open(sys.argv[2]).size)
elif cmd == "alpha":
    im = Image.open(sys.argv[2]).convert("RGBA")
    print(im.getpixel((int(sys.argv[3]), int(sys.argv[4])))[3])
elif cmd == "ini":
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    with open(sys.argv[2], encoding="utf-8", newline="") as f:
        text = f.read()
    assert "\n" not in text.replace("\r\n", ""), "bare line feed"
    cp.read_string(text)
    for s in cp.sections():
        for k, v in cp.items(s):
            print("%s|%s|%s" % (s, k, v))
elif cmd == "compare":
    ours = Image.open(sys.argv[2]).convert("RGBA")
    ref = Image.open(sys.argv[3]).convert("RGBA").resize(ours.size, Image.BICUBIC)
    a = ours.convert("RGBa").tobytes()
    b = ref.convert("RGBa").tobytes()
    sums = [0, 0, 0, 0]
    for i in range(len(a)):
        sums[i % 4] += abs(a[i] - b[i])
    n = len(a) // 4
    print(" ".join("%.3f" % (s / n) for s in sums))
elif cmd == "count":
    im = Image.open(sys.argv[2]).convert("RGBA")
    x0, y0, x1, y1, r, g, b, d = (int(v) for v in sys.argv[3:11])
    n = 0
    for y in range(max(y0, 0), min(y1, im.size[1])):
        for x in range(max(x0, 0), min(x1, im.size[0])):
            p = im.getpixel((x, y))
            if p[3] > 128 and abs(p[0] - r) <= d and abs(p[1] - g) <= d and abs(p[2] - b) <= d:
                n += 1
    print(n)
elif cmd == "rows":
    im = Image.open(sys.argv[2]).convert("RGBA")
    y0, y1 = int(sys.argv[3]), int(sys.argv[4])
    print(max((im.getpixel((x, y))[3] for y in range(y0, y1) for x in range(im.size[0])), default=0))
elif cmd == "stack":
    top = Image.open(sys.argv[4]).convert("RGBA")
    bottom = Image.open(sys.argv[5]).convert("RGBA") if len(sys.argv) > 5 else None
    gap = int(sys.argv[3])
    w, h = top.size
    if bottom is not None:
        w, h = max(w, bottom.size[0]), h + gap + bottom.size[1]
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(top, (0, 0))
    if bottom is not None:
        out.alpha_composite(bottom, (0, top.size[1] + gap))
    out.save(sys.argv[2])
elif cmd == "pattern":
    w, h = int(sys.argv[3]), int(sys.argv[4])
    im = Image.new("RGBA", (w, h))
    colours = [(200, 30, 30, 255), (30, 160, 40, 255), (40, 60, 200, 255), (230, 200, 20, 255)]
    im.putdata([colours[(x // 8 + y // 6) % 4] for y in range(h) for x in range(w)])
    im.save(sys.argv[2])
