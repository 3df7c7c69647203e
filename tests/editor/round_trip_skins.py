#!/usr/bin/env python3
"""Skins with unusual values, and a comparison of a saved package with its original.

make OUTDIR DEFAULT_SKIN_FOLDER
    Writes packages made from the default skin's folder, each holding values the editor's lists, clamps and
    layout must leave alone: fonts matching no list entry, draw styles 0 and 5, margins above 500, every
    alignment of the status bar's buttons, root attributes the saved format does not write itself.

compare ORIGINAL BASELINE SAVED
    Prints one line per difference between the attributes of every element of skin.xml, candidate.xml and
    status.xml of ORIGINAL and SAVED, except those Save writes itself (listed below). BASELINE is ORIGINAL
    opened and saved without the editor: it gives the values of attributes the original does not have (the
    saved format writes every attribute). Nothing printed: the files agree.
"""
import re
import sys
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

DESCRIPTIONS = ('skin.xml', 'candidate.xml', 'status.xml')


def read_folder(folder):
    return {p.name: p.read_bytes() for p in sorted(Path(folder).iterdir()) if p.is_file()}


def write_package(path, entries):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            z.writestr(name, data)


def entry_name(entries, lower):
    return next(n for n in entries if n.lower() == lower)


def edit(entries, lower, *substitutions):
    """Applies (pattern, replacement) pairs to one description; each pattern must match."""
    name = entry_name(entries, lower)
    text = entries[name].decode('utf-8')
    for pattern, replacement in substitutions:
        text, count = re.subn(pattern, replacement, text)
        if count == 0:
            raise SystemExit(f'{lower}: {pattern!r} matches nothing')
    entries[name] = text.encode('utf-8')


def make(out, folder):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    base = read_folder(folder)
    write_package(out / 'default.qsk', base)

    # Sizes and faces no list holds: 60 and 15 are outside or between the list's sizes, 3 is the prefix of
    # 32 and 36; 宋体 begins no listed face when it is not installed, and a Latin face with a size.
    fonts = dict(base)
    edit(fonts, 'candidate.xml',
         (r'fontCand="[^"]*"', 'fontCand="宋体,60,0"'),
         (r'fontComp="[^"]*"', 'fontComp="Courier New,15,1"'),
         (r'fontNum="[^"]*"', 'fontNum="微软雅黑,3,0"'),
         (r'stretchWithFont="1"', 'stretchWithFont="0"'),
         (r'clrComp="[^"]*"', 'clrComp="74,80,92,128"'))
    write_package(out / 'odd_fonts.qsk', fonts)

    # Draw styles outside the page's four modes, margins above the 500 the page clamps typing to.
    styles = dict(base)
    edit(styles, 'candidate.xml',
         (r'(<bkgroundH><CKXImage [^>]*?)drawStyle="1"', r'\1drawStyle="0"'),
         (r'(<bkgroundV><CKXImage [^>]*?)drawStyle="1"', r'\1drawStyle="5"'),
         (r'marginH="[^"]*"', 'marginH="900,2,12,600"'),
         (r'compMarginV="[^"]*"', 'compMarginV="12,700,34,0"'))
    write_package(out / 'draw_styles.qsk', styles)

    # Every alignment 0..8 on the status bar's buttons, offsets that put some of them right of or below
    # their anchor, and a root attribute written with a capital V besides the format's "version".
    aligned = dict(base)
    status_name = entry_name(aligned, 'status.xml')
    text = aligned[status_name].decode('utf-8')
    counter = iter(range(1000))

    def align(match):
        n = next(counter)
        return (f'{match.group(0)} autoAlign="true" autoAlignType="{n % 9}" '
                f'autoAlignOffset="{(n * 7) % 23 - 11},{(n * 3) % 7 - 3}"')

    text, count = re.subn(r'<CKXButton name="[^"]*" rect="[^"]*"', align, text)
    if count < 9:
        raise SystemExit('status.xml: fewer than nine buttons to align')
    text = text.replace('<UI version="1.0">', '<UI version="1.0" Version="3" author="晨光">', 1)
    aligned[status_name] = text.encode('utf-8')
    edit(aligned, 'candidate.xml', (r'<UI version="1.0">', '<UI version="1.0" Version="2">'))
    write_package(out / 'alignments.qsk', aligned)


def descriptions(path):
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}
        return {lower: ET.fromstring(z.read(names[lower])) for lower in DESCRIPTIONS if lower in names}


# What Save writes itself: the skin's name (the edit the test makes), its version and time, and the
# "version" of each description's root.
SAVE_WRITES = {('skin.xml', 'name', 'value'), ('skin.xml', 'version', 'value'), ('skin.xml', 'time', 'value')}

# Values the saved format itself normalises: they must equal what saving the opened package without the
# editor writes. Every element's "rect" (windows and buttons are saved laid out, the vertical layout and
# then the horizontal whichever preview was drawn last; auto-aligned buttons and split lines move), the
# candidate window's current background (the horizontal one after that order) and its three fonts
# ("face,shared size,0": the window has one size; the faces are compared with the original's as well).
FONTS = {'fontCand', 'fontComp', 'fontNum'}


def normalised(file, path, attribute):
    if attribute == 'rect':
        return True
    if file != 'candidate.xml':
        return False
    return attribute in FONTS or path.endswith('/Properties/bkground/CKXImage')


def elements(root):
    """Every element under a path of tags and names; repeated paths are numbered."""
    seen = {}

    def walk(element, parent):
        key = element.tag + (f'[{element.get("name")}]' if element.get('name') else '')
        path = f'{parent}/{key}'
        seen[path] = seen.get(path, 0) + 1
        if seen[path] > 1:
            path = f'{path}#{seen[path]}'
        yield path, element
        for child in element:
            yield from walk(child, path)

    yield from walk(root, '')


def compare(original, baseline, saved):
    """An attribute the original has must be saved as it was; one it lacks may only take the value that
    saving the package without the editor gives it (the format writes every attribute)."""
    before, plain, after = descriptions(original), descriptions(baseline), descriptions(saved)
    for file in DESCRIPTIONS:
        if file not in before:
            continue
        if file not in after:
            print(f'{file}: missing')
            continue
        old = dict(elements(before[file]))
        base = dict(elements(plain.get(file, ET.Element('none'))))
        new = dict(elements(after[file]))
        for path in old.keys() - new.keys():
            print(f'{file}{path}: element missing')
        for path in new.keys() - old.keys():
            print(f'{file}{path}: element added')
        for path in sorted(old.keys() & new.keys()):
            a, b = old[path].attrib, new[path].attrib
            c = base[path].attrib if path in base else {}
            tag = path.rsplit('/', 1)[-1]
            for attribute in sorted(a.keys() | b.keys()):
                if (file, tag, attribute) in SAVE_WRITES:
                    continue
                if path.count('/') == 1 and attribute == 'version':
                    continue
                if attribute in a and not normalised(file, path, attribute):
                    expected = a[attribute]
                else:
                    expected = c.get(attribute)
                if attribute in FONTS and attribute in a and a[attribute].split(',')[0] != \
                        b.get(attribute, '').split(',')[0]:
                    print(f'{file}{path} {attribute}: face {a[attribute]!r} -> {b.get(attribute)!r}')
                if b.get(attribute) != expected:
                    print(f'{file}{path} {attribute}: {a.get(attribute)!r} -> {b.get(attribute)!r}'
                          f' (expected {expected!r})')


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == 'make':
        make(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == 'compare':
        compare(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit(__doc__)
