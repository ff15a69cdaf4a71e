#!/usr/bin/python3
# Decodes an image file with Pillow and writes its pixels as raw RGB bytes.
# Usage: dump_rgb.py <image> <output>; prints "<width> <height> <mode>".
import sys

from PIL import Image

with Image.open(sys.argv[1]) as im:
    im.load()
    rgb = im.convert("RGB")
    with open(sys.argv[2], "wb") as out:
        out.write(rgb.tobytes())
    print(im.width, im.height, im.mode)
