#!/usr/bin/env python3
"""A region of an XWD screen file (as Xvfb -fbdir keeps it): "hash" prints a digest of its
pixels, so that a script can wait for the picture to change; "png OUT" writes it as a PNG
for a person to look at.
Usage: xwd_region.py FILE X Y W H hash | png OUT"""
import hashlib
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # no cache beside the sources
from xwd import Screen  # noqa: E402

screen = Screen(sys.argv[1])
x0, y0, w, h = (int(v) for v in sys.argv[2:6])
x0, y0 = max(0, x0), max(0, y0)
w, h = min(w, screen.width - x0), min(h, screen.height - y0)
rows = []
for y in range(y0, y0 + h):
    line = screen.row(y, x0, w)
    rgb = bytearray(w * 3)
    # Each pixel is a 32-bit 0xXXRRGGBB in the file's byte order.
    r, g, b = (2, 1, 0) if screen.byte_order == 0 else (1, 2, 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = line[r::4], line[g::4], line[b::4]
    rows.append(bytes(rgb))
if sys.argv[6] == "hash":
    print(hashlib.sha1(b"".join(rows)).hexdigest())
else:
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    open(sys.argv[7], "wb").write(png)
