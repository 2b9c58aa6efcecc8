# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file of the project names its licence near its top, as the SPDX tag
"SPDX-License-Identifier: GPL-3.0-or-later" in its own comment syntax: C++, JavaScript, Python,
CMake and shell files, scripts, the manual page and the web page. Data files (lists, JSON,
pictures, the desktop files) are covered by desktop/copyright instead."""

import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TAG = "SPDX-License-Identifier: GPL-3.0-or-later"
SKIP = 77


def is_source(path):
    base = os.path.basename(path)
    extension = base.rsplit(".", 1)[-1] if "." in base else ""
    if extension in ("cpp", "h", "js", "py", "cmake", "sh", "html"):
        return True
    if base == "CMakeLists.txt" or base.endswith((".cmake.in", ".1.in")):
        return True
    if not extension:  # a script
        with open(os.path.join(ROOT, path), "rb") as f:
            return f.read(2) == b"#!"
    return False


def main():
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True)
    if listed.returncode != 0:
        print("skipped: not a git checkout")
        return SKIP
    missing = []
    for path in listed.stdout.decode().split("\0"):
        if not path or not is_source(path) or not os.path.exists(os.path.join(ROOT, path)):
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            head = "".join(f.readline() for _ in range(3))
        if TAG not in head:
            missing.append(path)
    for path in missing:
        print(f"{path}: no \"{TAG}\" in its first lines")
    print(f"{len(missing)} source files without the licence's tag")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
