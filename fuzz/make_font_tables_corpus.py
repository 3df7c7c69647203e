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


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "font_tables"))
