#!/usr/bin/python3
"""Draws every picture of the built-in default skin into resources/default-skin/.

The pictures are defined here as vector drawings (pycairo, Debian package python3-cairo) and rendered at
1:1. Running the script again reproduces the committed PNGs byte for byte with the same cairo and fonts
(fonts-noto-cjk for the four Chinese glyph icons).

Look: a light theme. Near-white panels with a 1-pixel cool-grey border, 6-pixel corners and a soft shadow
that lies inside the fixed border cells of each picture's stretch area, so stretching never smears it; one
blue accent for the selected and pressed states; icons on a 16-pixel grid with 1-pixel strokes placed on
pixel centres so they stay sharp.

Usage: scripts/draw_default_skin.py [output folder]
"""

import math
import os
import sys

import cairo

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "default-skin")


def rgb(r, g, b):
    return (r / 255.0, g / 255.0, b / 255.0)


ACCENT = rgb(47, 111, 235)  # highlighted candidate, caret, pressed icons
ICON = rgb(58, 63, 71)  # icon strokes
PANEL = rgb(252, 253, 254)  # window fill
BORDER = rgb(201, 207, 216)  # 1-pixel cool-grey border
HOVER_BG = rgb(231, 239, 253)  # light tint of the accent
DOWN_BG = rgb(211, 225, 251)  # stronger tint for the pressed state
WHITE = rgb(255, 255, 255)
DISABLED_OPACITY = 0.4
RADIUS = 6


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def save(surface, name):
    surface.write_to_png(os.path.join(OUT, name))


# ---------------------------------------------------------------- window backgrounds


def panel(width, height, inset, name, logo=False):
    """A rounded panel of the given picture size. inset = (left, top, right, bottom) space left for the
    shadow around the panel's outer edge."""
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(s)
    left, top, right, bottom = inset
    x, y = left, top
    w, h = width - left - right, height - top - bottom
    # Shadow: a few widening rounded outlines, strongest close to the panel and dropped by one pixel.
    for grow, alpha in ((3, 0.025), (2, 0.045), (1, 0.07)):
        rounded_rect(cr, x - grow, y - grow + 1, w + 2 * grow, h + 2 * grow, RADIUS + grow)
        cr.set_source_rgba(0, 0, 0, alpha)
        cr.fill()
    # Clear under the panel so the shadow does not darken its translucent corner pixels twice.
    rounded_rect(cr, x, y, w, h, RADIUS)
    cr.set_operator(cairo.OPERATOR_CLEAR)
    cr.fill()
    cr.set_operator(cairo.OPERATOR_OVER)
    # Border: the panel's outer outline filled in grey, the inside one pixel smaller in the panel colour.
    rounded_rect(cr, x, y, w, h, RADIUS)
    cr.set_source_rgb(*BORDER)
    cr.fill()
    rounded_rect(cr, x + 1, y + 1, w - 2, h - 2, RADIUS - 1)
    cr.set_source_rgb(*PANEL)
    cr.fill()
    if logo:
        draw_logo(cr, 6, (height - bottom + top) // 2 - 8)
    save(s, name)


def draw_logo(cr, x, y):
    """The product mark at the left end of the status bar: an accent square holding a white "b"."""
    rounded_rect(cr, x, y, 16, 16, 4)
    cr.set_source_rgb(*ACCENT)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    # stem of the "b"
    cr.rectangle(x + 5, y + 3, 2, 10)
    cr.fill()
    # bowl of the "b": a ring of two-pixel width
    cr.set_line_width(2)
    cr.arc(x + 8.5, y + 9.5, 2.5, 0, 2 * math.pi)
    cr.stroke()


# ---------------------------------------------------------------- icons (16 x 16 grid)
# Each icon draws in the current source colour on a 16 x 16 grid whose origin the caller sets.


def line(cr, *points):
    cr.move_to(*points[0])
    for p in points[1:]:
        cr.line_to(*p)
    cr.stroke()


def glyph(font_family, weight, size, text):
    def draw(cr):
        cr.select_font_face(font_family, cairo.FONT_SLANT_NORMAL, weight)
        cr.set_font_size(size)
        opts = cairo.FontOptions()
        opts.set_antialias(cairo.ANTIALIAS_GRAY)
        opts.set_hint_style(cairo.HINT_STYLE_FULL)
        opts.set_hint_metrics(cairo.HINT_METRICS_ON)
        cr.set_font_options(opts)
        ext = cr.text_extents(text)
        # Centre the ink box on the grid, on whole pixels.
        tx = round(8 - ext.width / 2 - ext.x_bearing)
        ty = round(8 - ext.height / 2 - ext.y_bearing)
        cr.move_to(tx, ty)
        cr.show_text(text)

    return draw


CJK = "Noto Sans CJK SC"
icon_zhong = glyph(CJK, cairo.FONT_WEIGHT_BOLD, 14, "中")
icon_ying = glyph(CJK, cairo.FONT_WEIGHT_BOLD, 14, "英")
icon_jian = glyph(CJK, cairo.FONT_WEIGHT_BOLD, 14, "简")
icon_fan = glyph(CJK, cairo.FONT_WEIGHT_BOLD, 14, "繁")
icon_quan = glyph(CJK, cairo.FONT_WEIGHT_BOLD, 14, "全")
icon_shuang = glyph(CJK, cairo.FONT_WEIGHT_BOLD, 14, "双")


def icon_caps(cr):
    # the caps-lock key: an outlined arrow over a bar
    cr.set_line_width(1)
    cr.set_line_join(cairo.LINE_JOIN_MITER)
    line(cr, (8, 1.5), (13.5, 7.5), (10.5, 7.5), (10.5, 11.5), (5.5, 11.5), (5.5, 7.5), (2.5, 7.5), (8, 1.5))
    cr.rectangle(5, 13, 6, 2)
    cr.fill()


def icon_half(cr):
    # half width: a circle with its left half filled
    cr.set_line_width(1)
    cr.arc(8, 8, 5.5, 0, 2 * math.pi)
    cr.stroke()
    cr.arc(8, 8, 5.5, math.pi / 2, 3 * math.pi / 2)
    cr.close_path()
    cr.fill()


def icon_full(cr):
    # full width: the whole circle filled
    cr.arc(8, 8, 6, 0, 2 * math.pi)
    cr.fill()


def comma(cr, x, y):
    # a comma: a round head with a short tail to the lower left
    cr.arc(x, y, 2, 0, 2 * math.pi)
    cr.fill()
    cr.set_line_width(1.5)
    cr.move_to(x + 1.25, y + 0.5)
    cr.curve_to(x + 1.25, y + 3, x, y + 4.5, x - 2, y + 5)
    cr.stroke()


def icon_punct_cn(cr):
    # Chinese punctuation: the hollow full stop and the comma
    cr.set_line_width(1)
    cr.arc(4.5, 10.5, 3, 0, 2 * math.pi)
    cr.stroke()
    comma(cr, 12, 9.5)


def icon_punct_en(cr):
    # English punctuation: a solid full stop and comma
    cr.arc(4.5, 11, 2, 0, 2 * math.pi)
    cr.fill()
    comma(cr, 12, 9.5)


def icon_softkbd(cr):
    # a keyboard: outline, two rows of keys and the space bar, all on whole pixels
    cr.set_line_width(1)
    rounded_rect(cr, 1.5, 3.5, 13, 9, 1.5)
    cr.stroke()
    for y in (6, 8):
        for x in (3, 6, 9, 12):
            cr.rectangle(x, y, 1, 1)
    cr.rectangle(5, 10, 6, 1)
    cr.fill()


def icon_user(cr):
    # not logged in: the outline of a person
    cr.set_line_width(1)
    cr.arc(8, 5.5, 3, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(2.5, 14.5)
    cr.curve_to(2.5, 11, 5, 9.5, 8, 9.5)
    cr.curve_to(11, 9.5, 13.5, 11, 13.5, 14.5)
    cr.close_path()
    cr.stroke()


def icon_user_in(cr):
    # logged in: the person filled
    cr.arc(8, 5.5, 3.5, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(2, 15)
    cr.curve_to(2, 11, 5, 9, 8, 9)
    cr.curve_to(11, 9, 14, 11, 14, 15)
    cr.close_path()
    cr.fill()


def icon_setting(cr):
    # a gear with eight teeth
    cr.set_line_width(1)
    teeth = 8
    outer, inner = 7, 5.2
    points = []
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        half = math.pi / teeth * 0.55
        for r, da in ((inner, -half * 1.6), (outer, -half * 0.8), (outer, half * 0.8), (inner, half * 1.6)):
            points.append((8 + r * math.cos(a + da), 8 + r * math.sin(a + da)))
    cr.move_to(*points[0])
    for p in points[1:]:
        cr.line_to(*p)
    cr.close_path()
    cr.stroke()
    cr.arc(8, 8, 2.5, 0, 2 * math.pi)
    cr.stroke()


def icon_skinbox(cr):
    # skins: a T-shirt
    cr.set_line_width(1)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(5.5, 2.5)
    cr.curve_to(6, 4, 10, 4, 10.5, 2.5)
    cr.line_to(14.5, 4.5)
    cr.line_to(13, 7.5)
    cr.line_to(11.5, 7)
    cr.line_to(11.5, 13.5)
    cr.line_to(4.5, 13.5)
    cr.line_to(4.5, 7)
    cr.line_to(3, 7.5)
    cr.line_to(1.5, 4.5)
    cr.close_path()
    cr.stroke()


def icon_search(cr):
    cr.set_line_width(1)
    cr.arc(7, 7, 4.5, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_width(1.5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    line(cr, (10.5, 10.5), (14, 14))


def chevron(direction):
    def draw(cr):
        cr.set_line_width(1.5)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        if direction < 0:
            line(cr, (10, 4), (6, 8), (10, 12))
        else:
            line(cr, (6, 4), (10, 8), (6, 12))

    return draw


icon_left = chevron(-1)
icon_right = chevron(1)


# ---------------------------------------------------------------- button states


def button(name, icon, size, shape, accent_normal=False):
    """Writes the four state pictures of one button: <name>_normal, _hover, _down and _disable.
    shape is "rect" (a rounded square behind the icon) or "circle"."""
    pad = (size - 16) // 2
    for state in ("normal", "hover", "down", "disable"):
        s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
        cr = cairo.Context(s)
        if state in ("hover", "down"):
            if shape == "circle":
                cr.arc(size / 2, size / 2, size / 2, 0, 2 * math.pi)
            else:
                rounded_rect(cr, 0, 0, size, size, 4)
            cr.set_source_rgb(*(HOVER_BG if state == "hover" else DOWN_BG))
            cr.fill()
        if state == "disable":
            cr.push_group()
        cr.save()
        cr.translate(pad, pad)
        colour = ACCENT if (accent_normal or state == "down") else ICON
        cr.set_source_rgb(*colour)
        icon(cr)
        cr.restore()
        if state == "disable":
            cr.pop_group_to_source()
            cr.paint_with_alpha(DISABLED_OPACITY)
        save(s, "%s_%s.png" % (name, state))


def main():
    os.makedirs(OUT, exist_ok=True)
    # Window backgrounds. Their stretch areas (in the XML files) keep the corners and the shadow in the
    # fixed border cells.
    panel(148, 58, (2, 1, 2, 4), "main_backgroundH.png")
    panel(160, 128, (2, 1, 2, 4), "main_backgroundV.png")
    panel(173, 28, (2, 1, 2, 3), "toolbar_background.png", logo=True)

    # Status bar buttons, 20 x 20.
    button("cn", icon_zhong, 20, "rect", accent_normal=True)
    button("en", icon_ying, 20, "rect")
    button("caps", icon_caps, 20, "rect")
    button("half", icon_half, 20, "rect")
    button("full", icon_full, 20, "rect")
    button("punct_cn", icon_punct_cn, 20, "rect")
    button("punct_en", icon_punct_en, 20, "rect")
    button("softkbd", icon_softkbd, 20, "rect")
    button("login", icon_user, 20, "rect")
    button("logged_in", icon_user_in, 20, "rect", accent_normal=True)
    button("setting", icon_setting, 20, "rect")
    button("skinbox", icon_skinbox, 20, "rect")
    button("simplified", icon_jian, 20, "rect")
    button("traditional", icon_fan, 20, "rect")
    button("quanpin", icon_quan, 20, "rect")
    button("shuangpin", icon_shuang, 20, "rect")

    # Candidate window buttons, 18 x 18 with a round hover.
    button("page_left", icon_left, 18, "circle")
    button("page_right", icon_right, 18, "circle")
    button("search", icon_search, 18, "circle")


if __name__ == "__main__":
    main()
