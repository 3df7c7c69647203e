#!/usr/bin/env python3
"""Writes the hostile and unusual packages the headless run is tested on into the folder given.

Every input is built here from its description (Python's zipfile, zlib and struct; compound documents
are laid out sector by sector), so nothing large is stored in the repository. The smallest of them are
the fuzz targets' seeds too: make_hostile_packages.py --seeds fuzz/corpus writes them there.
"""
import os
import struct
import sys
import zipfile
import zlib

SKIN = ('<?xml version="1.0" encoding="UTF-8" ?>\n<Skin version="1.0">\n'
        '<name value="hostile" />\n<guid value="OLD-GUID" />\n</Skin>\n')


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def zip_of(folder, name, entries, comment=b''):
    with zipfile.ZipFile(os.path.join(folder, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for entry_name, data in entries:
            z.writestr(entry_name, data)
        z.comment = comment


# ---------------------------------------------------------------------------------------------------------
# Compound documents: header, data sectors, directory sectors, FAT sectors. Streams live in regular sectors
# only (no mini stream), which is all these inputs need.
FREE, END, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD


def dir_entry(name, kind, left=FREE, right=FREE, child=FREE, start=END, size=0):
    raw = name.encode('utf-16-le')
    return (raw + b'\0' * (64 - len(raw)) + struct.pack('<HBB', len(raw) + 2 if name else 0, kind, 1) +
            struct.pack('<III', left, right, child) + b'\0' * 36 + struct.pack('<IQ', start, size))


def compound(entries, chains, data_sectors, shift=9):
    """entries: directory entries (bytes); chains: list of sector-index lists (within the data sectors);
    data_sectors: number of data sectors (their content is a repeated pattern)."""
    size = 1 << shift
    per_fat = size // 4
    dir_bytes = b''.join(entries)
    dir_bytes += dir_entry('', 0) * ((-len(dir_bytes) // 128) % (size // 128))
    n_dir = len(dir_bytes) // size
    n_fat = 1
    while (data_sectors + n_dir + n_fat + per_fat - 1) // per_fat > n_fat:
        n_fat += 1
    assert n_fat <= 109
    fat = [FREE] * (n_fat * per_fat)
    for chain in chains:
        for a, b in zip(chain, chain[1:]):
            fat[a] = b
        if chain:
            fat[chain[-1]] = END
    first_dir = data_sectors
    for i in range(n_dir):
        fat[first_dir + i] = first_dir + i + 1 if i + 1 < n_dir else END
    first_fat = first_dir + n_dir
    for i in range(n_fat):
        fat[first_fat + i] = FATSECT
    header = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 16 +
              struct.pack('<HHHHH', 0x3E, 3 if shift == 9 else 4, 0xFFFE, shift, 6) + b'\0' * 6 +
              struct.pack('<IIIIIIIII', n_dir if shift == 12 else 0, n_fat, first_dir, 0, 4096, END, 0, END, 0))
    difat = [first_fat + i for i in range(n_fat)] + [FREE] * (109 - n_fat)
    header += struct.pack('<109I', *difat)
    header += b'\0' * (size - len(header))
    pattern = bytes((i * 7) & 0xFF for i in range(size))
    body = pattern * data_sectors + dir_bytes + struct.pack('<%dI' % len(fat), *fat)
    return header + body


def deep_storages(levels):
    entries = [dir_entry('Root Entry', 5, child=1)]
    for i in range(levels):
        entries.append(dir_entry('d', 1, child=i + 2 if i + 1 < levels else levels + 1))
    entries.append(dir_entry('skin.xml', 2, start=0, size=4096))
    return compound(entries, [list(range(8))], 8)


def shared_sectors(streams, sectors):
    # Every stream claims the same chain of sectors; siblings hang to the right of each other.
    entries = [dir_entry('Root Entry', 5, child=1)]
    for i in range(streams):
        entries.append(dir_entry('s%03d.png' % i, 2, right=i + 2 if i + 1 < streams else FREE, start=0,
                                 size=sectors * 512))
    return compound(entries, [list(range(sectors))], sectors)


def empty_streams():
    entries = [dir_entry('Root Entry', 5, child=1), dir_entry('skin.xml', 2, right=2), dir_entry('ui.lua', 2)]
    return compound(entries, [], 0)


def huge_stream_size_v4():
    # Version 4 keeps all 64 bits of a stream's size: all ones once wrapped a round-up to zero.
    entries = [dir_entry('Root Entry', 5, child=1), dir_entry('skin.xml', 2, start=0, size=0xFFFFFFFFFFFFFFFF)]
    return compound(entries, [[0]], 1, shift=12)


# ---------------------------------------------------------------------------------------------------------
# ZIP archives whose entries share data.
def deflate_zeros(count, block=1 << 20):
    """Raw deflate of `count` zero bytes (a multiple of `block`), made from one compressed block repeated."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    piece = c.compress(bytes(block)) + c.flush(zlib.Z_FULL_FLUSH)
    data = piece * (count // block) + zlib.compressobj(9, zlib.DEFLATED, -15).flush()
    crc = 0
    zero = bytes(block)
    for _ in range(count // block):
        crc = zlib.crc32(zero, crc)
    return data, crc


def local_header(name, method, crc, packed, size):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0x21, crc, packed, size, len(name), 0) + name


def central(name, method, crc, packed, size, offset):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, method, 0, 0x21, crc, packed, size,
                       len(name), 0, 0, 0, 0, 0, offset) + name


def end_record(count, directory_size, directory_offset):
    return struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, directory_size, directory_offset, 0)


def overlapping_entries(entries, size):
    data, crc = deflate_zeros(size)
    first = local_header(b'skin.xml', 8, crc, len(data), size) + data
    names = [b'skin.xml'] + [b'p%02d.png' % i for i in range(1, entries)]
    directory = b''.join(central(n, 8, crc, len(data), size, 0) for n in names)
    return first + directory + end_record(len(names), len(directory), len(first))


def quoted_overlap():
    # The first entry's deflate data begins with a stored block that quotes the second entry's local header,
    # so inflating it yields that header and then the second entry's data (the form of CVE-2019-13232).
    inner, inner_crc = deflate_zeros(4 << 20)
    second_header = local_header(b'b.png', 8, inner_crc, len(inner), 4 << 20)
    quote = struct.pack('<BHH', 0, len(second_header), len(second_header) ^ 0xFFFF) + second_header
    first_data = quote + inner
    first_size = len(second_header) + (4 << 20)
    first_crc = zlib.crc32(bytes(4 << 20), zlib.crc32(second_header))
    first = local_header(b'skin.xml', 8, first_crc, len(first_data), first_size)
    body = first + first_data
    second_offset = len(first) + 5
    directory = (central(b'skin.xml', 8, first_crc, len(first_data), first_size, 0) +
                 central(b'b.png', 8, inner_crc, len(inner), 4 << 20, second_offset))
    return body + directory + end_record(2, len(directory), len(body))


def one_entry_of_zeros(size):
    data, crc = deflate_zeros(size)
    head = local_header(b'skin.xml', 8, crc, len(data), size)
    directory = central(b'skin.xml', 8, crc, len(data), size, 0)
    return head + data + directory + end_record(1, len(directory), len(head) + len(data))


def with_decoy_end_record(archive):
    """The archive with a second, empty end record as the comment of its own: a reader that takes the last
    end record sees no entries, one that takes the first sees them all."""
    assert archive[-22:-18] == b'PK\x05\x06' and archive[-2:] == b'\0\0'
    return archive[:-2] + struct.pack('<H', 22) + end_record(0, 0, 0)


def zip_bytes(entries, comment=b''):
    path = os.path.join(os.environ.get('TMPDIR', '/tmp'), 'zuno-zip-bytes-%d' % os.getpid())
    try:
        zip_of(os.path.dirname(path), os.path.basename(path), entries, comment)
        return open(path, 'rb').read()
    finally:
        os.remove(path)


# The smallest input on which the identifier rewrite once wrote a package its own reader refused: end
# records inside the comments of end records, found by fuzzing.
RESETID_REPRODUCER = bytes.fromhex(
    '504b0506000000000000000000000000000000005c00000000000000000000000000001eed000206000000000000005aa30d'
    'da504b0506000000000000001e00000000000000000000ed0200021eed00020600000000000000ed020dda504b0506000000'
    '00000000000000000000000000000002')


def seeds(fuzz_corpus):
    """The smallest inputs, for the fuzz targets' seed corpora."""
    write(os.path.join(fuzz_corpus, 'cfb'), 'huge_stream_size_v4.qsk', huge_stream_size_v4())
    write(os.path.join(fuzz_corpus, 'cfb'), 'empty_streams.qsk', empty_streams())
    write(os.path.join(fuzz_corpus, 'cfb'), 'shared_sectors.qsk', shared_sectors(3, 9))
    write(os.path.join(fuzz_corpus, 'cfb'), 'deep_storages.qsk', deep_storages(80))
    write(os.path.join(fuzz_corpus, 'zip'), 'overlapping_entries.qsk', overlapping_entries(3, 1 << 20))
    write(os.path.join(fuzz_corpus, 'zip'), 'quoted_overlap.qsk', quoted_overlap())
    write(os.path.join(fuzz_corpus, 'zip'), 'decoy_overlap.qsk', with_decoy_end_record(overlapping_entries(3, 1 << 20)))
    write(os.path.join(fuzz_corpus, 'zip'), 'resetid_reproducer.qsk', RESETID_REPRODUCER)


def main():
    if sys.argv[1] == '--seeds':
        seeds(sys.argv[2])
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    deep = '<Skin>' + '<a>' * 40000 + '</a>' * 40000 + '<guid value="x"/></Skin>'
    zip_of(folder, 'deep_xml.qsk', [('skin.xml', deep)])
    write(folder, 'deep_storages.qsk', deep_storages(10000))
    write(folder, 'overlapping_entries.qsk', overlapping_entries(40, 100 << 20))
    write(folder, 'quoted_overlap.qsk', quoted_overlap())
    write(folder, 'zeros_1gib.qsk', one_entry_of_zeros(1 << 30))
    write(folder, 'shared_sectors.qsk', shared_sectors(400, 8192))
    big = '<Skin>' + '<a/>' * (50 << 18) + '<guid value="x"/></Skin>'
    zip_of(folder, 'big_xml.qsk', [('skin.xml', big)])
    many_attributes = '<Skin><guid value="x" ' + ' '.join('a%d="1"' % i for i in range(100000)) + '/></Skin>'
    zip_of(folder, 'many_attributes.qsk', [('skin.xml', many_attributes)])
    write(folder, 'empty_streams.qsk', empty_streams())
    write(folder, 'huge_stream_size_v4.qsk', huge_stream_size_v4())
    zip_of(folder, 'good.qsk', [('skin.xml', SKIN), ('ui.lua', '-- ui\n')])
    zip_of(folder, 'no_guid.qsk', [('skin.xml', SKIN.replace('<guid value="OLD-GUID" />\n', ''))])
    zip_of(folder, 'case_twins.qsk', [('skin.xml', SKIN), ('ui.lua', '-- ui\n'), ('Skin.xml', SKIN)])
    write(folder, 'zeros_1gib_decoy.qsk', with_decoy_end_record(one_entry_of_zeros(1 << 30)))
    write(folder, 'overlapping_decoy.qsk', with_decoy_end_record(overlapping_entries(40, 10 << 20)))
    write(folder, 'overlapping_10mib.qsk', overlapping_entries(40, 10 << 20))
    write(folder, 'good_decoy.qsk', with_decoy_end_record(zip_bytes([('skin.xml', SKIN), ('ui.lua', '-- ui\n')])))
    write(folder, 'resetid_reproducer.qsk', RESETID_REPRODUCER)


if __name__ == '__main__':
    main()
