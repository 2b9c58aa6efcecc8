# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's web font holds every character of the program's text (Windows-1252, as Python's
own codec reads it), so that nothing the program writes shows as a missing glyph's box. Skips
(77) where the site has not been built."""

import os
import sys

from fontTools.ttLib import TTFont

font = os.path.join(os.environ.get("QUORVEL_WEB_SITE", ""), "DejaVuSans.woff2")
if not os.path.exists(font):
    print(f"skipped: no {font} (scripts/build-web)")
    sys.exit(77)
mapped = TTFont(font).getBestCmap()
wanted = bytes(range(0x20, 0x7F)) + bytes(range(0x80, 0x100))
missing = [f"{c} U+{ord(c):04X}" for c in wanted.decode("cp1252", errors="ignore")
           if ord(c) not in mapped]
assert not missing, "the web font lacks " + ", ".join(missing)
print(f"{len(wanted.decode('cp1252', errors='ignore'))} characters, all in the web font")
