#!/usr/bin/env python3
"""Writes packages that are large in one direction into the folder given, built from the default skin:

  buttons_N.qsk   the default skin whose candidate window holds N more buttons (each with four pictures)
  shared_anim.qsk every picture of the default skin replaced by one animated PNG of FRAMES 56 x 56 frames
  big_anims.qsk   the pictures of the default skin replaced, in turn, by BIG animated PNGs of 30 frames of
                  1024 x 1024 each (120 MB each once decoded)

make_scale_packages.py FOLDER [--buttons N ...] [--frames FRAMES] [--big BIG]
"""
import argparse
import os
import re
import struct
import zipfile
import zlib

SKIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'default-skin')


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def animated_png(frames, width=56, height=56, colours=None):
    """An RGBA animated PNG: every frame covers the canvas, 10 ms each; frame i in colour i of the given
    number of colours (by default every frame in a colour of its own)."""
    out = [b'\x89PNG\r\n\x1a\n', chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)),
           chunk(b'acTL', struct.pack('>II', frames, 0))]
    sequence = 0
    packed = {}
    for i in range(frames):
        k = i % colours if colours else i
        if k not in packed:
            colour = bytes(((k * 37) & 0xFF, (k * 11) & 0xFF, (k * 5) & 0xFF, 255))
            packed[k] = zlib.compress((b'\0' + colour * width) * height, 9)
        data = packed[k]
        out.append(chunk(b'fcTL', struct.pack('>IIIIIHHBB', sequence, width, height, 0, 0, 1, 100, 0, 0)))
        sequence += 1
        if i == 0:
            out.append(chunk(b'IDAT', data))
        else:
            out.append(chunk(b'fdAT', struct.pack('>I', sequence) + data))
            sequence += 1
    out.append(chunk(b'IEND', b''))
    return b''.join(out)


def skin_files():
    files = {}
    for name in sorted(os.listdir(SKIN)):
        with open(os.path.join(SKIN, name), 'rb') as f:
            files[name] = f.read()
    return files


def write_zip(path, files):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)


def with_buttons(files, count):
    text = files['Candidate.xml'].decode('utf-8')
    button = ('<CKXButton name="Extra%d" rect="%d,%d,%d,%d" unseen="true"><Properties>'
              '<normalImg><CKXImage file="\\search_normal.png" drawStyle="0" /></normalImg>'
              '<overImg><CKXImage file="\\search_hover.png" drawStyle="0" /></overImg>'
              '<downImg><CKXImage file="\\search_down.png" drawStyle="0" /></downImg>'
              '<disableImg><CKXImage file="\\search_disable.png" drawStyle="0" /></disableImg>'
              '</Properties></CKXButton>\n')
    extra = ''.join(button % (i, i % 100, i // 100, i % 100 + 18, i // 100 + 18) for i in range(count))
    # Into the first window's children, before the buttons it already has.
    at = text.index('<Children>') + len('<Children>')
    out = dict(files)
    out['Candidate.xml'] = (text[:at] + '\n' + extra + text[at:]).encode('utf-8')
    return out


def with_shared_animation(files, frames):
    out = {}
    for name, data in files.items():
        if name.endswith('.png'):
            continue
        if name.endswith('.xml'):
            data = re.sub(rb'file="[^"]*"', rb'file="\\anim.png"', data)
        out[name] = data
    out['anim.png'] = animated_png(frames)
    return out


def with_big_animations(files, count):
    out = {}
    turn = [0]

    def next_name(_):
        turn[0] += 1
        return b'file="\\big%d.png"' % (turn[0] % count)
    for name, data in files.items():
        if name.endswith('.png'):
            continue
        if name.endswith('.xml'):
            data = re.sub(rb'file="[^"]*"', next_name, data)
        out[name] = data
    for i in range(count):
        out['big%d.png' % i] = animated_png(30, 1024, 1024, colours=2)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--buttons', type=int, nargs='*', default=[])
    parser.add_argument('--frames', type=int, default=0)
    parser.add_argument('--big', type=int, default=0)
    args = parser.parse_args()
    files = skin_files()
    for count in args.buttons:
        write_zip(os.path.join(args.folder, 'buttons_%d.qsk' % count), with_buttons(files, count))
    if args.frames:
        write_zip(os.path.join(args.folder, 'shared_anim.qsk'), with_shared_animation(files, args.frames))
    if args.big:
        write_zip(os.path.join(args.folder, 'big_anims.qsk'), with_big_animations(files, args.big))


if __name__ == '__main__':
    main()
