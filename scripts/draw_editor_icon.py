#!/usr/bin/python3
"""Draws the editor's application icon (resources/editor/zuno-skin-editor.png, 256 x 256).

A rounded tile in the editor's bar blue with a small status bar and a candidate window sketched on it,
so the icon reads as "input-method windows". Run it again after changing the drawing."""
import os
from PIL import Image, ImageDraw

SIZE = 256
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "editor", "zuno-skin-editor.png")

img = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rounded_rectangle((8, 8, SIZE - 8, SIZE - 8), radius=44, fill=(52, 110, 190, 255))
d.rounded_rectangle((8, 8, SIZE - 8, 120), radius=44, fill=(74, 136, 214, 255))
d.rectangle((8, 80, SIZE - 8, 120), fill=(74, 136, 214, 255))
# A candidate window: composition line and a row of candidates, the first highlighted.
d.rounded_rectangle((36, 60, 220, 150), radius=14, fill=(255, 255, 255, 255))
d.rectangle((52, 76, 140, 86), fill=(150, 170, 200, 255))
d.rounded_rectangle((50, 104, 96, 134), radius=6, fill=(255, 160, 40, 255))
for x in (106, 148, 186):
    d.rectangle((x, 112, x + 28, 126), fill=(90, 100, 120, 255))
# A status bar below it.
d.rounded_rectangle((60, 176, 196, 212), radius=10, fill=(255, 255, 255, 235))
for i, colour in enumerate([(220, 60, 60), (60, 160, 90), (60, 110, 200), (240, 180, 40)]):
    x = 74 + i * 30
    d.ellipse((x, 184, x + 20, 204), fill=colour + (255,))
img.save(OUT)
