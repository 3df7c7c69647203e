#!/usr/bin/env python3
"""Writes the packages the skin check is tested on: make_check_packages.py DEFAULT_SKIN_FOLDER OUT_FOLDER.

Every package is the built-in default skin with one change that gives one finding of the check, named after
the finding's code ("picture-missing.qsk" …). "clean.qsk" is the base they share: the default skin with its
one letter-case-only picture reference spelled as the entry is, and the version Save writes, so that it has
no finding at all. Pictures are written here with zlib and struct (PNG and animated PNG).
"""
import os
import struct
import sys
import zipfile
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def ihdr(width, height):
    return chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))


def rows(width, height, pixel):
    """Raw RGBA rows (filter byte 0) with pixel(x, y) -> (r, g, b, a)."""
    out = bytearray()
    for y in range(height):
        out.append(0)
        for x in range(width):
            out.extend(pixel(x, y))
    return bytes(out)


def png(width, height, pixel):
    return (b'\x89PNG\r\n\x1a\n' + ihdr(width, height) +
            chunk(b'IDAT', zlib.compress(rows(width, height, pixel), 9)) + chunk(b'IEND', b''))


def apng(width, height, frames):
    """An animated PNG of `frames` identical opaque frames of the canvas size (the default image is the
    first frame)."""
    data = zlib.compress(bytes(((width * 4 + 1) * height)), 9)
    out = b'\x89PNG\r\n\x1a\n' + ihdr(width, height) + chunk(b'acTL', struct.pack('>II', frames, 0))
    sequence = 0
    for i in range(frames):
        out += chunk(b'fcTL', struct.pack('>IIIIIHHBB', sequence, width, height, 0, 0, 1, 10, 0, 0))
        sequence += 1
        if i == 0:
            out += chunk(b'IDAT', data)
        else:
            out += chunk(b'fdAT', struct.pack('>I', sequence) + data)
            sequence += 1
    return out + chunk(b'IEND', b'')


def read_skin(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), 'rb') as f:
            files[name] = f.read()
    return files


def replace(files, name, old, new):
    text = files[name].decode('utf-8')
    assert text.count(old) == 1, (name, old)
    files[name] = text.replace(old, new).encode('utf-8')


def write_package(folder, name, files):
    with zipfile.ZipFile(os.path.join(folder, name + '.qsk'), 'w', zipfile.ZIP_DEFLATED) as z:
        for entry, data in files.items():
            z.writestr(entry, data)


def gradient(x, y):
    # Light enough for dark text to keep its contrast; 29 steps of red from left to right.
    return (225 + x // 5, 235, 245, 255)


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    base = read_skin(source)
    replace(base, 'Status.xml', '\\Skinbox_hover.png', '\\skinbox_hover.png')
    replace(base, 'skin.xml', '<version value="3.0.0.1" />', '<version value="2.0.0.1" />')

    def variant(name, change):
        files = dict(base)
        change(files)
        write_package(out, name, files)

    variant('clean', lambda f: None)
    with open(os.path.join(out, 'package-unreadable.qsk'), 'wb') as f:
        f.write(b'this is no skin package\n' * 4)
    variant('file-missing', lambda f: f.pop('Status.xml'))
    variant('file-unreadable', lambda f: replace(f, 'Status.xml', '</UI>', '</U'))
    variant('picture-missing',
            lambda f: replace(f, 'Status.xml', '\\half_normal.png', '\\no_such_picture.png'))
    variant('picture-undecodable', lambda f: f.update({'half_normal.png': b'not a picture at all'}))
    variant('button-outside',
            lambda f: replace(f, 'Status.xml', 'name="BtnSetting" rect="126,3,146,23"',
                              'name="BtnSetting" rect="160,3,180,23"'))
    variant('split-line-outside',
            lambda f: replace(f, 'Candidate.xml', 'name="V_BtnLine" rect="0,0,1,1" margin="12,0,12,0" '
                              'normalColor="225,229,235,255" unseen="true"',
                              'name="V_BtnLine" rect="0,0,1,1" margin="-6,0,12,0" '
                              'normalColor="225,229,235,255"'))
    variant('stretch-outside',
            lambda f: replace(f, 'Status.xml', 'stretchArea="34,9,104,11"', 'stretchArea="34,9,190,11"'))
    variant('stretch-empty',
            lambda f: replace(f, 'Status.xml', 'stretchArea="34,9,104,11"', 'stretchArea="34,9,34,11"'))
    variant('picture-case',
            lambda f: replace(f, 'Status.xml', '\\setting_down.png', '\\Setting_Down.png'))
    # The candidate window's background is white where the candidates are.
    variant('low-contrast',
            lambda f: replace(f, 'Candidate.xml', 'clrCand="31,35,41,255"', 'clrCand="240,242,244,255"'))
    variant('translucent-text',
            lambda f: replace(f, 'Candidate.xml', 'clrHilightCand="47,111,235,255"',
                              'clrHilightCand="47,111,235,120"'))
    variant('font-missing',
            lambda f: replace(f, 'Candidate.xml', 'fontComp="微软雅黑,16,0"', 'fontComp="No Such Face 7Q,16,0"'))
    # A gradient across the whole horizontal background: the stretched band smears it.
    variant('bad-band', lambda f: f.update({'main_backgroundH.png': png(148, 58, gradient)}))
    variant('picture-oversized',
            lambda f: f.update({'en_normal.png': png(64, 64, lambda x, y: (90, 90, 90, 255))}))

    def animation(f):
        # 100 frames of 600 x 600 pixels: 36 million pixels, above the 2^25 the decoder takes. The button
        # is hidden and as large as the picture, so the picture is neither outside nor oversized.
        f['anim.png'] = apng(600, 600, 100)
        replace(f, 'Status.xml', '<CKXButton name="BtnSCTC" rect="126,3,146,23" unseen="true">',
                '<CKXButton name="BtnSCTC" rect="0,0,600,600" unseen="true">')
        replace(f, 'Status.xml', '\\simplified_normal.png', '\\anim.png')
        f.pop('simplified_normal.png')
    variant('animation-budget', animation)
    variant('unreferenced-entry', lambda f: f.update({'leftover.png': base['en_normal.png']}))
    variant('guid-invalid',
            lambda f: replace(f, 'skin.xml', 'value="5B0F3E2A-9C4D-4A71-8E26-3D91C7A0B845"',
                              'value="5B0F3E2A-9C4D-4A71-8E26"'))
    # Three problems at once, for looking at the editor's 检查 dock.
    def three(f):
        replace(f, 'Status.xml', '\\half_normal.png', '\\no_such_picture.png')
        replace(f, 'Status.xml', 'name="BtnSetting" rect="126,3,146,23"', 'name="BtnSetting" rect="160,3,180,23"')
        replace(f, 'Candidate.xml', 'clrHilightCand="47,111,235,255"', 'clrHilightCand="47,111,235,120"')
    variant('three-problems', three)
    variant('version-overwritten',
            lambda f: replace(f, 'skin.xml', '<version value="2.0.0.1" />', '<version value="3.0.0.1" />'))


if __name__ == '__main__':
    main()
