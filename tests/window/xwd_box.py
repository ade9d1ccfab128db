#!/usr/bin/env python3
"""The box around the non-black pixels of an XWD screen file (as Xvfb -fbdir keeps it),
within a region: prints "left top right bottom" (right and bottom exclusive) relative to
the region, or "none" when every pixel is black.
Usage: xwd_box.py FILE [X Y W H]"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
ncolors = fields[19]
if bits_per_pixel != 32:
    sys.exit("expected 32 bits per pixel, got %d" % bits_per_pixel)
pixels = data[header_size + ncolors * 12:]
x0, y0, w, h = (int(v) for v in sys.argv[2:6]) if len(sys.argv) >= 6 else (0, 0, width, height)
order = "<" if byte_order == 0 else ">"
left, top, right, bottom = w, h, -1, -1
for y in range(max(0, y0), min(height, y0 + h)):
    row = pixels[y * bytes_per_line:(y + 1) * bytes_per_line]
    values = struct.unpack(order + "%dI" % width, row[:width * 4])
    for x in range(max(0, x0), min(width, x0 + w)):
        if values[x] & 0xFFFFFF:
            left, right = min(left, x - x0), max(right, x - x0)
            top, bottom = min(top, y - y0), max(bottom, y - y0)
print("none" if right < 0 else "%d %d %d %d" % (left, top, right + 1, bottom + 1))
