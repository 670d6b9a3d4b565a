#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a PNG, as rsvg-convert draws one, as a PAM file (Netpbm's P7, TUPLTYPE RGB_ALPHA, 8
bits a sample): the same pixels, unpacked. The program keeps its icon that way so that it can
hand the pixels to the window system as they lie, with no decoder and no image plugin. The PNG
is read by Pillow (Debian's python3-pil).

    png_to_pam.py in.png out.pam
"""

import sys

from PIL import Image


def main():
    source, target = sys.argv[1:3]
    with Image.open(source) as png:
        if png.format != "PNG":
            sys.exit(f"{source}: not a PNG file")
        pixels = png.convert("RGBA")
    width, height = pixels.size
    with open(target, "wb") as f:
        f.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\n"
                "TUPLTYPE RGB_ALPHA\nENDHDR\n".encode("ascii"))
        f.write(pixels.tobytes())


if __name__ == "__main__":
    main()
