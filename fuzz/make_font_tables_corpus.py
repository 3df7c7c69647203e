#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/font_tables: small tables cut out of installed fonts (GSUB, cmap, name)
with a one-byte prefix naming the reader, plus a few damaged copies."""
import os
import struct
import sys

FONTS = [
    ("/usr/share/fonts/truetype/arphic/ukai.ttc", 0, [b"GSUB", b"name"]),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, [b"cmap"]),
    ("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0, [b"cmap", b"name"]),
    ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, [b"name"]),
]
READER = {b"GSUB": 0, b"cmap": 1, b"name": 2}
LIMIT = 64 * 1024  # keep the committed seeds small


def tables(path, index):
    data = open(path, "rb").read()
    base = 0
    if data[:4] == b"ttcf":
        base = struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0]
    count = struct.unpack(">H", data[base + 4:base + 6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[base + 12 + 16 * i:base + 28 + 16 * i])
        out[tag] = data[offset:offset + length]
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for path, index, wanted in FONTS:
        found = tables(path, index)
        stem = os.path.splitext(os.path.basename(path))[0]
        for tag in wanted:
            table = found[tag]
            if len(table) > LIMIT:
                print(f"skipping {stem} {tag!r}: {len(table)} bytes", file=sys.stderr)
                continue
            prefix = bytes([READER[tag]])
            name = f"{stem}-{tag.decode().lower()}"
            open(os.path.join(folder, name), "wb").write(prefix + table)
            # A cut copy and one with its counts blown up.
            open(os.path.join(folder, name + "-cut"), "wb").write(prefix + table[: len(table) // 3])
            damaged = bytearray(table)
            damaged[2:4] = b"\xff\xff"
            open(os.path.join(folder, name + "-counts"), "wb").write(prefix + bytes(damaged))
    open(os.path.join(folder, "hostile-gsub-repeated-lookups"), "wb").write(bytes([0]) + repeated_lookups())


def repeated_lookups(features=2000, lookups=1000, subtables=1000, glyphs=1000):
    """A small GSUB whose structures all point at the same bytes: many 'vert' features, each listing one
    lookup many times, whose subtables are all one single substitution with a long coverage. Reading it
    naively costs features x lookups x subtables x glyphs."""
    script_list = 10
    script = struct.pack(">H4sH", 1, b"hani", 8) + struct.pack(">HH", 4, 0)
    lang_sys = struct.pack(">HHH", 0, 0xFFFF, features) + struct.pack(">%dH" % features, *range(features))
    script_bytes = script + lang_sys
    feature_list = script_list + len(script_bytes)
    records = b"".join(struct.pack(">4sH", b"vert", 2 + 6 * features) for _ in range(features))
    feature = struct.pack(">HH", 0, lookups) + b"\0\0" * lookups
    feature_bytes = struct.pack(">H", features) + records + feature
    lookup_list = feature_list + len(feature_bytes)
    lookup = struct.pack(">HHH", 1, 0, subtables) + struct.pack(">H", 6 + 2 * subtables) * subtables
    subtable = struct.pack(">HHH", 2, 6 + 2 * glyphs, glyphs) + struct.pack(">%dH" % glyphs, *range(glyphs))
    coverage = struct.pack(">HH", 1, glyphs) + struct.pack(">%dH" % glyphs, *range(glyphs))
    lookup_bytes = struct.pack(">HH", 1, 4) + lookup + subtable + coverage
    header = struct.pack(">IHHH", 0x00010000, script_list, feature_list, lookup_list)
    return header + script_bytes + feature_bytes + lookup_bytes


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "font_tables"))
