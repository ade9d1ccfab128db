#!/usr/bin/env python3
"""The box around the non-black pixels of an XWD screen file (as Xvfb -fbdir keeps it),
within a region: prints "left top right bottom" (right and bottom exclusive) relative to
the region, or "none" when every pixel is black.
Usage: xwd_box.py FILE [X Y W H]"""
import struct
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from xwd import Screen  # noqa: E402

screen = Screen(sys.argv[1])
width, height = screen.width, screen.height
x0, y0, w, h = (int(v) for v in sys.argv[2:6]) if len(sys.argv) >= 6 else (0, 0, width, height)
order = "<" if screen.byte_order == 0 else ">"
left, top, right, bottom = w, h, -1, -1
for y in range(max(0, y0), min(height, y0 + h)):
    values = struct.unpack(order + "%dI" % width, screen.row(y, 0, width))
    for x in range(max(0, x0), min(width, x0 + w)):
        if values[x] & 0xFFFFFF:
            left, right = min(left, x - x0), max(right, x - x0)
            top, bottom = min(top, y - y0), max(bottom, y - y0)
print("none" if right < 0 else "%d %d %d %d" % (left, top, right + 1, bottom + 1))
