#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/zip_rewrite (small skin packages made by Python's zipfile and Info-ZIP:
plain, with comments, extra fields and modes, a NUL byte in a name, ZIP64 records, data descriptors, a decoy
end record, the 116-byte input that once made a rewrite write an unreadable package) and of
fuzz/corpus/skin_header (skin.xml texts). Usage: make_zip_rewrite_corpus.py fuzz/corpus"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'app'))
import make_hostile_packages as m  # noqa: E402

SKIN = ('<?xml version="1.0" encoding="UTF-8" ?>\r\n<Skin version="1.0">\r\n    <name value="n" />\r\n'
        '    <author value="a" />\r\n    <discrip value="d &amp; e" />\r\n    <guid value="OLD-GUID" />\r\n'
        '</Skin>\r\n')


def packages():
    out = {}
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('ui.lua', '-- ui\n')
        i = zipfile.ZipInfo('skin.xml', (2002, 3, 4, 5, 6, 8))
        i.compress_type = zipfile.ZIP_DEFLATED
        i.external_attr = 0o100640 << 16
        i.comment = b'c'
        i.extra = struct.pack('<HHBi', 0x5455, 5, 1, 1000000000) + struct.pack('<HH4s', 0xCAFE, 4, b'abcd')
        z.writestr(i, SKIN)
        z.writestr('x\x01y.gz', 'nul')
        z.comment = b'archive comment'
    out['attributes.qsk'] = b.getvalue().replace(b'x\x01y.gz', b'x\x00y.gz')
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_STORED) as z:
        with z.open('skin.xml', 'w', force_zip64=True) as f:
            f.write(SKIN.encode())
        with z.open('a.png', 'w', force_zip64=True) as f:
            f.write(b'png')
    out['zip64.qsk'] = b.getvalue()

    class Stream(io.RawIOBase):
        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, data):
            self.data += data
            return len(data)
    s = Stream()
    with zipfile.ZipFile(s, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('a.png', 'x' * 30)
        with z.open('Skin.xml', 'w') as f:
            f.write(SKIN.encode())
    out['descriptors.qsk'] = bytes(s.data)
    with tempfile.TemporaryDirectory() as d:
        open(os.path.join(d, 'skin.xml'), 'w').write(SKIN)
        open(os.path.join(d, 'ui.lua'), 'w').write('-- ui\n')
        subprocess.check_call(['zip', '-q', 'p.zip', 'ui.lua', 'skin.xml'], cwd=d)
        out['infozip.qsk'] = open(os.path.join(d, 'p.zip'), 'rb').read()
    out['no_skin.qsk'] = m.zip_bytes([('ui.lua', '-- ui\n')])
    out['decoy.qsk'] = m.with_decoy_end_record(m.zip_bytes([('skin.xml', SKIN)]))
    out['reproducer.qsk'] = m.RESETID_REPRODUCER
    return out


def texts():
    return {
        'editor.xml': SKIN.encode(),
        'bom.xml': b'\xef\xbb\xbf' + SKIN.replace('\r\n', '\n').encode(),
        'two_guids.xml': b'<Skin><guid value="1"/><name value="n"/><guid value="2"/></Skin>',
        'no_guid.xml': b'<Skin><name value="n"/></Skin>',
        'other_root.xml': b'<Other><guid value="1"/></Other>',
        'text_and_comments.xml': b'<?xml version="1.0"?><!-- c --><Skin version="2.5"><name value="a  b">t\n x'
                                 b'</name><guid value="&lt;&#x4e2d;"/></Skin>',
    }


def main():
    corpus = sys.argv[1]
    for folder, items in (('zip_rewrite', packages()), ('skin_header', texts())):
        os.makedirs(os.path.join(corpus, folder), exist_ok=True)
        for name, data in items.items():
            with open(os.path.join(corpus, folder, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
