#!/usr/bin/env python3
"""The layering check on a small made-up source tree: it passes the allowed includes and names each
upward include and each Qt header below the editor."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]

FILES = {
    # allowed: own layer, lower layers, a file next to the includer, system headers
    "src/platform/win32/kernel.h": '#include <string>\n#include "platform/win32/types.h"\n',
    "src/platform/win32/types.h": "",
    "src/platform/log/log.h": '#include "platform/win32/kernel.h"\n',
    "src/uifw/frame.h": '#include "text/string_render.h"\n#include "frame_parts.h"\n',
    "src/uifw/frame_parts.h": "",
    "src/text/string_render.h": '#include "imaging/bitmap32.h"\n',
    "src/imaging/bitmap32.h": '#include "package/storage/db_file.h"\n',
    "src/package/storage/db_file.h": '#include "platform/log/log.h"\n',
    "src/preview/scenes/scene.h": '#include "uifw/frame.h"\n',
    "src/skin/skin.h": '#include "preview/scenes/scene.h"\n',
    "src/editor/page.h": '#include <QWidget>\n#include <QtCore/qstring.h>\n#include "skin/skin.h"\n',
    "src/app/main.cpp": '#include <QApplication>\n#include "editor/page.h"\n',
    # faults
    "src/platform/win32/gdi.cpp": '#include "uifw/frame.h"\n',
    "src/imaging/picture.cpp": '#include "../text/string_render.h"\n',
    "src/package/storage/zip.cpp": '  #  include "skin/skin.h"\n',
    "src/uifw/window.cpp": "#include <QImage>\n",
    "src/text/render.cpp": "#include <qglobal.h>\n",
    "src/skin/export.cpp": "#include <QtGui/QPainter>\n",
    "src/newfolder/thing.cpp": "",
}
EXPECTED = [
    "src/imaging/picture.cpp:1: imaging includes text/string_render.h of the higher layer text",
    "src/newfolder/thing.cpp: folder belongs to no layer",
    "src/package/storage/zip.cpp:1: storage includes skin/skin.h of the higher layer skin",
    "src/platform/win32/gdi.cpp:1: win32 includes uifw/frame.h of the higher layer uifw",
    "src/skin/export.cpp:1: skin includes the Qt header <QtGui/QPainter>",
    "src/text/render.cpp:1: text includes the Qt header <qglobal.h>",
    "src/uifw/window.cpp:1: uifw includes the Qt header <QImage>",
]

with tempfile.TemporaryDirectory() as root:
    for name, text in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
    run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    lines = sorted(l for l in run.stdout.splitlines() if l.startswith("src/"))
    ok = run.returncode == 1 and len(lines) == len(EXPECTED)
    ok = ok and all(line.startswith(want) for line, want in zip(lines, EXPECTED))
    if not ok:
        print("exit", run.returncode, "\n" + run.stdout + run.stderr)
        sys.exit(1)
    # Without the faults the same tree passes.
    for name in FILES:
        if FILES[name] and any(e.startswith(name + ":") for e in EXPECTED) or name.startswith("src/newfolder"):
            os.remove(os.path.join(root, name))
    run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    if run.returncode != 0:
        print("clean tree refused:\n" + run.stdout)
        sys.exit(1)
print("ok")
