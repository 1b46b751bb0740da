#!/usr/bin/python3
"""Builds the Windows icon, tandrel.ico, from the rendered PNGs in res/icons.

    make-ico.py [OUT.ico]        (OUT defaults to tandrel.ico next to this script)

Ten images: 16, 32 and 48 px each with 16 colours, 256 colours and 32-bit colour with alpha, and
256 px as the PNG itself. Explorer, the taskbar and Alt+Tab pick the size and depth that suit the
display. Needs python3 and ImageMagick (magick, or convert; $IMAGEMAGICK names one), which
decodes the PNGs and picks the palettes.
The same PNGs and the same ImageMagick give the same file, byte for byte.
Re-render the PNGs first (res/icons/render-icons.sh) when the SVGs change.
"""

import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "icons")
SIZES = (16, 32, 48)
DEPTHS = (4, 8, 32)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def imagemagick():
    named = os.environ.get("IMAGEMAGICK")
    if named:
        return named
    return shutil.which("magick") or "convert"


def convert(args, data=None):
    return subprocess.run([imagemagick(), *args], input=data, check=True,
                          stdout=subprocess.PIPE).stdout


def read_rgba(path, size):
    """The PNG's pixels, top row first, as (r, g, b, a) tuples."""
    raw = convert([f"png:{path}", "-depth", "8", "rgba:-"])
    if len(raw) != size * size * 4:
        sys.exit(f"make-ico: {path} is not {size}x{size}")
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def opaque(pixel):
    # Palette images have no alpha: a pixel is either drawn or left to the mask.
    return pixel[3] >= 128


def palette_image(pixels, colours):
    """A palette of at most `colours` entries, black first, and each pixel's index into it."""
    drawn = [p[:3] for p in pixels if opaque(p)]
    # One slot is kept for black: the pixels the mask leaves transparent must be black, so that
    # drawing them changes nothing on the screen. The drawn pixels go to ImageMagick as one row;
    # without dithering each comes back as its nearest palette colour, in the same order.
    row = convert(["-size", f"{len(drawn)}x1", "-depth", "8", "rgb:-", "-dither", "None",
                   "-colors", str(colours - 1), "-depth", "8", "rgb:-"],
                  b"".join(bytes(p) for p in drawn))
    mapped = [tuple(row[i:i + 3]) for i in range(0, len(row), 3)]
    palette = [(0, 0, 0)] + sorted(set(mapped) - {(0, 0, 0)})
    if len(palette) > colours:
        sys.exit(f"make-ico: ImageMagick gave {len(palette) - 1} colours, not {colours - 1}")
    index = {c: i for i, c in enumerate(palette)}
    drawn_at = iter(mapped)
    indices = [index[next(drawn_at)] if opaque(p) else 0 for p in pixels]
    return palette + [(0, 0, 0)] * (colours - len(palette)), indices


def rows_bottom_up(values, size):
    return [values[y * size:(y + 1) * size] for y in range(size - 1, -1, -1)]


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def pack_bits(values, bits):
    """One row of `bits`-wide values, most significant first, padded to 32 bits."""
    out, acc, filled = bytearray(), 0, 0
    for v in values:
        acc = (acc << bits) | v
        filled += bits
        if filled == 8:
            out.append(acc)
            acc, filled = 0, 0
    if filled:
        out.append(acc << (8 - filled))
    return pad4(bytes(out))


def bitmap(pixels, size, depth):
    """An icon image in the DIB form: header, palette, colour rows, then the 1-bit mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0, 0, 0, 0, 0, 0)
    if depth == 32:
        table = b""
        colour_rows = [b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
                       for row in rows_bottom_up(pixels, size)]
    else:
        palette, indices = palette_image(pixels, 1 << depth)
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        colour_rows = [pack_bits(row, depth) for row in rows_bottom_up(indices, size)]
    # The mask still matters with alpha: where alpha is not used, it alone makes the corners
    # see-through.
    mask = [0 if opaque(p) else 1 for p in pixels]
    mask_rows = [pack_bits(row, 1) for row in rows_bottom_up(mask, size)]
    return header + table + b"".join(colour_rows) + b"".join(mask_rows)


def png_size(data):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit("make-ico: the 256 px icon is not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "tandrel.ico")
    images = []  # (size, depth, colour count, data)
    for size in SIZES:
        pixels = read_rgba(os.path.join(ICONS, f"tandrel-{size}.png"), size)
        for depth in DEPTHS:
            images.append((size, depth, 16 if depth == 4 else 0, bitmap(pixels, size, depth)))
    with open(os.path.join(ICONS, "tandrel-256.png"), "rb") as f:
        big = f.read()
    if png_size(big) != (256, 256):
        sys.exit("make-ico: tandrel-256.png is not 256x256")
    images.append((256, 32, 0, big))

    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, blobs = b"", b""
    for size, depth, colours, data in images:
        # 256 is written as 0 in the one-byte width and height.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, depth,
                               len(data), offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(directory + entries + blobs)
    print(f"make-ico: {out}, {len(images)} images, {offset} bytes")


if __name__ == "__main__":
    main()
