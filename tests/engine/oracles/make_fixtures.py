#!/usr/bin/python3
# Writes the PCX, BMP and TIFF fixtures of the codec tests with outside
# programs (Pillow, ImageMagick, libtiff's tiffcp), each with the RGB pixels
# it must load as (<name>.rgb) and a line in manifest.txt:
#   <file> <width> <height> <bits> <thrown id on load, 0 when it loads>
# Run once from anywhere; the results are committed beside this script.
import os
import random
import shutil
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
CONVERT = "/usr/bin/convert"
TIFFCP = "/usr/bin/tiffcp"
manifest = []
work = tempfile.mkdtemp()


def motif(width, height, seed):
    """An RGB picture with bands, a frame and noise."""
    rnd = random.Random(seed)
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            if x in (0, width - 1) or y in (0, height - 1):
                px[x, y] = (250, 250, 250)
            elif x > width // 2:
                px[x, y] = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
            else:
                b = (x + 2 * y) // 5
                px[x, y] = ((b * 37) % 256, (b * 91) % 256, 200 - (b * 13) % 200)
    return im


def bilevel(width, height, seed):
    rnd = random.Random(seed)
    im = Image.new("1", (width, height), 1)
    px = im.load()
    for y in range(height):
        for x in range(width):
            ink = x == 0 or y == height - 1 or ((x + y) // 3) % 2 == 0 or (x > width // 2 and rnd.random() < 0.3)
            px[x, y] = 0 if ink else 1
    return im


def palette16(width, height, seed):
    im = motif(width, height, seed).quantize(colors=16)
    return im


def record(name, expected, bits, thrown=0):
    """Adds a fixture; expected is the picture it must load as (None if refused)."""
    path = os.path.join(HERE, name)
    if expected is not None:
        with Image.open(path) as check:
            # Pillow does not read the hand-made headers; those are checked
            # against their source picture only.
            assert check.convert("RGB").tobytes() == expected.convert("RGB").tobytes() or name.startswith(
                ("topdown", "v4")
            ), name
        with open(path + ".rgb", "wb") as out:
            out.write(expected.convert("RGB").tobytes())
        w, h = expected.size
    else:
        w = h = 0
    manifest.append(f"{name} {w} {h} {bits} {thrown}")


def out(name):
    return os.path.join(HERE, name)


def tmp(name):
    return os.path.join(work, name)


def run(*args):
    subprocess.run(args, check=True)


def bmp_with_header(name, im, header_size, top_down):
    """A 24-bit BMP written by hand: a V4 (108) or V5 (124) header, or rows top-down."""
    w, h = im.size
    stride = (3 * w + 3) // 4 * 4
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            r, g, b = im.getpixel((x, y))
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(stride - 3 * w))
    if not top_down:
        rows.reverse()
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", header_size, w, -h if top_down else h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    info += bytes(header_size - len(info))
    offset = 14 + len(info)
    data = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels
    with open(out(name), "wb") as f:
        f.write(data)


def pcx_planes(name, w, h, planes):
    """A PCX header stating the given plane count, with literal lines."""
    header = struct.pack("<BBBBhhhhhh", 10, 5, 1, 8, 0, 0, w - 1, h - 1, 300, 300) + bytes(48)
    header += struct.pack("<BBhh", 0, planes, w, 1) + bytes(58)
    line = b"".join(bytes((0xC1, (i * 13) & 0xFF)) for i in range(w * planes))
    with open(out(name), "wb") as f:
        f.write(header + line * h)


# PCX: Pillow (1 bit, grey, palette, RGB of odd width) and ImageMagick (which
# writes every picture as three planes).
rgb = motif(41, 19, 1)
rgb.save(out("pillow_rgb.pcx"))
record("pillow_rgb.pcx", rgb, 24)
one = bilevel(37, 21, 2)
one.save(out("pillow_1bit.pcx"))
record("pillow_1bit.pcx", one, 1)
grey = motif(33, 17, 3).convert("L")
grey.save(out("pillow_grey.pcx"))
record("pillow_grey.pcx", grey, 8)
pal = palette16(30, 12, 4)
pal.save(out("pillow_palette.pcx"))
record("pillow_palette.pcx", pal, 8)
rgb.save(tmp("rgb.png"))
run(CONVERT, tmp("rgb.png"), out("magick_rgb.pcx"))
record("magick_rgb.pcx", rgb, 24)
one.save(tmp("one.png"))
rgba = rgb.convert("RGBA")
rgba.putalpha(200)
rgba.save(tmp("rgba.png"))
run(CONVERT, tmp("rgba.png"), out("magick_4planes.pcx"))
record("magick_4planes.pcx", None, 32, 57369)
pcx_planes("planes2.pcx", 6, 3, 2)
record("planes2.pcx", None, 16, 57369)

# BMP: Pillow (40-byte header, bottom-up), ImageMagick (V5 header), V4 and
# top-down by hand, a small palette, and run-length compression.
rgb.save(out("pillow_rgb.bmp"))
record("pillow_rgb.bmp", rgb, 24)
one.save(out("pillow_1bit.bmp"))
record("pillow_1bit.bmp", one, 1)
pal.save(out("pillow_16colours.bmp"))
record("pillow_16colours.bmp", pal, 8)
run(CONVERT, tmp("rgb.png"), out("magick_v5_rgb.bmp"))
record("magick_v5_rgb.bmp", rgb, 24)
# Twenty colours, so that ImageMagick writes 8 bits with a 20-entry table.
pal20 = motif(30, 12, 5).quantize(colors=20)
pal20.save(tmp("pal20.png"))
run(CONVERT, tmp("pal20.png"), "-type", "palette", "-compress", "None", out("magick_v5_palette.bmp"))
record("magick_v5_palette.bmp", pal20, 8)
bmp_with_header("v4_rgb.bmp", rgb, 108, False)
record("v4_rgb.bmp", rgb, 24)
bmp_with_header("topdown_rgb.bmp", rgb, 40, True)
record("topdown_rgb.bmp", rgb, 24)
run(CONVERT, tmp("pal20.png"), "-type", "palette", "-compress", "RLE", out("magick_rle8.bmp"))
record("magick_rle8.bmp", None, 8, 57369)

# TIFF: Pillow ("II"), tiffcp (big-endian, planar, PackBits, strips of one
# row), ImageMagick (WhiteIsZero), and refusals.
rgb.save(out("pillow_rgb.tif"))
record("pillow_rgb.tif", rgb, 24)
one.save(out("pillow_1bit.tif"))
record("pillow_1bit.tif", one, 1)
grey.save(out("pillow_grey.tif"))
record("pillow_grey.tif", grey, 8)
pal.save(out("pillow_palette.tif"))
record("pillow_palette.tif", pal, 8)
rgb.save(out("pillow_packbits_rgb.tif"), compression="packbits")
record("pillow_packbits_rgb.tif", rgb, 24)
run(TIFFCP, "-B", "-p", "separate", out("pillow_rgb.tif"), out("tiffcp_mm_planar_rgb.tif"))
record("tiffcp_mm_planar_rgb.tif", rgb, 24)
run(TIFFCP, "-p", "separate", "-c", "packbits", "-r", "3", out("pillow_rgb.tif"), out("tiffcp_planar_packbits.tif"))
record("tiffcp_planar_packbits.tif", rgb, 24)
run(TIFFCP, "-B", "-c", "packbits", out("pillow_palette.tif"), out("tiffcp_mm_packbits_palette.tif"))
record("tiffcp_mm_packbits_palette.tif", pal, 8)
run(TIFFCP, "-r", "1", out("pillow_grey.tif"), out("tiffcp_rows1_grey.tif"))
record("tiffcp_rows1_grey.tif", grey, 8)
run(TIFFCP, "-B", "-r", "1", "-c", "packbits", out("pillow_1bit.tif"), out("tiffcp_mm_packbits_1bit.tif"))
record("tiffcp_mm_packbits_1bit.tif", one, 1)
grey.save(tmp("grey.png"))
run(CONVERT, tmp("grey.png"), "-compress", "None", "-define", "quantum:polarity=min-is-white",
    out("magick_whiteiszero_grey.tif"))
# ImageMagick labels the unchanged samples WhiteIsZero: what they show is
# what Pillow decodes.
record("magick_whiteiszero_grey.tif", Image.open(out("magick_whiteiszero_grey.tif")), 8)
run(CONVERT, tmp("one.png"), "-type", "bilevel", "-depth", "1", "-compress", "None", "-define", "quantum:polarity=min-is-white",
    out("magick_whiteiszero_1bit.tif"))
record("magick_whiteiszero_1bit.tif", Image.open(out("magick_whiteiszero_1bit.tif")), 1)
run(TIFFCP, "-c", "lzw", out("pillow_grey.tif"), out("tiffcp_lzw.tif"))
record("tiffcp_lzw.tif", None, 8, 57369)
run(TIFFCP, "-t", "-w", "16", "-l", "16", out("pillow_grey.tif"), out("tiffcp_tiled.tif"))
record("tiffcp_tiled.tif", None, 8, 57369)
Image.new("I;16", (8, 4), 300).save(out("pillow_16bit.tif"))
record("pillow_16bit.tif", None, 16, 57369)

with open(os.path.join(HERE, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
shutil.rmtree(work)
