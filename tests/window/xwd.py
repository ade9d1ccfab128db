"""An XWD screen file as Xvfb -fbdir keeps it: 32 bits a pixel, 0xXXRRGGBB in the file's
byte order."""
import struct
import sys


class Screen:
    def __init__(self, path):
        data = open(path, "rb").read()
        fields = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        self.byte_order, bits_per_pixel, self.bytes_per_line = fields[7], fields[11], fields[12]
        if bits_per_pixel != 32:
            sys.exit("expected 32 bits per pixel, got %d" % bits_per_pixel)
        self.pixels = data[header_size + fields[19] * 12:]

    def row(self, y, x0, w):
        """The 4-byte pixels of row y from x0, w of them."""
        start = y * self.bytes_per_line + x0 * 4
        return self.pixels[start:start + w * 4]
