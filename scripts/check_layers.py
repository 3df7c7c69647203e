#!/usr/bin/env python3
"""Checks that the libraries under src/ include only their own and lower layers, and that nothing below
the editor includes a Qt header. Prints one line per violation and exits 1 when there is any.

Usage: check_layers.py [SOURCE_ROOT]   (default: the repository this script belongs to)
"""
import os
import re
import sys

# Folders below src/ from the bottom layer up. A folder belongs to the layer of its longest listed prefix,
# so a new subfolder (src/preview/scenes/) joins its parent's layer without an edit here.
LAYERS = [
    ("win32", ["platform/win32"]),
    ("platform", ["platform"]),
    ("storage", ["package"]),
    ("imaging", ["imaging"]),
    ("text", ["text"]),
    ("uifw", ["uifw"]),
    ("preview", ["preview"]),
    ("skin", ["skin"]),
    ("editor", ["editor"]),
    ("app", ["app"]),
]
FIRST_QT_LAYER = "editor"

RANK = {name: i for i, (name, _) in enumerate(LAYERS)}
PREFIXES = sorted(((p, name) for name, ps in LAYERS for p in ps), key=lambda e: -len(e[0]))

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's own headers: <QWidget>, <QtCore/qstring.h>, <qglobal.h>, <private/qobject_p.h> ...
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9]*(/.*)?|Qt[A-Za-z]+/.*|q[a-z0-9_]*\.h|private/q.*)$")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")


def layer_of(rel):
    """The layer of a path relative to src/, or None when no listed folder holds it."""
    for prefix, name in PREFIXES:
        if rel == prefix or rel.startswith(prefix + "/"):
            return name
    return None


def check(root):
    src = os.path.join(root, "src")
    problems = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, file)
            rel = os.path.relpath(path, src)
            own = layer_of(rel)
            if own is None:
                problems.append(f"src/{rel}: folder belongs to no layer; add it to the table in {sys.argv[0]}")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quoted, name = m.group(1) == '"', m.group(2)
                    where = f"src/{rel}:{number}"
                    if RANK[own] < RANK[FIRST_QT_LAYER] and QT_HEADER.match(name):
                        problems.append(f"{where}: {own} includes the Qt header <{name}>")
                        continue
                    if not quoted:
                        continue
                    # A quoted include names a file next to the includer or below src/.
                    beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
                    if os.path.exists(os.path.join(src, beside)):
                        target = beside
                    elif os.path.exists(os.path.join(src, name)):
                        target = os.path.normpath(name)
                    else:
                        continue
                    if target.startswith(".."):
                        problems.append(f"{where}: includes {name}, outside src/")
                        continue
                    theirs = layer_of(target)
                    if theirs is not None and RANK[theirs] > RANK[own]:
                        problems.append(f"{where}: {own} includes {target} of the higher layer {theirs}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} include(s) break the layering "
              "(win32 < platform < storage < imaging < text < uifw < preview < skin < editor < app)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
