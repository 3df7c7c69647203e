#!/usr/bin/env python3
"""Writes the seed blocks of fuzz/corpus/imeshare: small settings blocks laid out by hand, sound and damaged."""
import os
import struct
import sys


def block(size, entries, growth=256, signature=b"Brimo"):
    """A block of `size` bytes holding `entries` (key, value) with a sorted index of capacity `growth`."""
    capacity = growth if entries else 0
    data_offset = 60 + 4 * capacity
    data = b""
    offsets = {}
    for key, value in entries:
        offsets[key] = len(data)
        data += key + b"\0" + value + b"\0"
    order = sorted(offsets, key=lambda k: k.lower())
    out = bytearray(size)
    out[0:len(signature) + 1] = signature + b"\0"
    struct.pack_into("<6I", out, 32, size, len(entries), capacity, growth, data_offset, len(data))
    for i, key in enumerate(order):
        struct.pack_into("<I", out, 56 + 4 * i, offsets[key])
    out[data_offset:data_offset + len(data)] = data
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    entries = [(b"Version", b"3"), (b"FT.Enable", b"true"), (b"TipFade.Min", b"00"), (b"a", b"xyz")]
    seeds = {
        "empty": block(2048, []),
        "defaults": block(2048, entries),
        "upper_signature": block(2048, entries, signature=b"BRIMO"),
        "small_growth": block(160, entries, growth=4),
        "nearly_full": block(1084 + 58, entries),
    }
    bad = bytearray(seeds["defaults"])
    struct.pack_into("<I", bad, 56 + 4, 0xFFFFFF00)  # a slot far outside
    seeds["slot_outside"] = bad
    bad = bytearray(seeds["defaults"])
    struct.pack_into("<I", bad, 32, 0x100000)  # T claims more than there is
    seeds["total_too_large"] = bad
    bad = bytearray(seeds["defaults"])
    bad[60 + 4 * 256 + 10] = ord("x")  # a value loses its end
    end = 60 + 4 * 256 + struct.unpack_from("<I", bad, 52)[0] - 1
    bad[end] = ord("x")
    seeds["unterminated"] = bad
    bad = bytearray(seeds["small_growth"])
    struct.pack_into("<I", bad, 44, 0x10000)  # growth step 0 in its low 16 bits
    seeds["zero_growth"] = bad
    for name, content in seeds.items():
        with open(os.path.join(folder, name + ".bin"), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "imeshare"))
