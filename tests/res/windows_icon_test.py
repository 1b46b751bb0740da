"""Reads res/windows/tandrel.ico the way Windows does and checks what it holds: ten images, each
where its directory entry says, each well formed; palette images draw black wherever their mask
lets the background through (anything else would show on the desktop), and the 256 px image is
the rendered res/icons/tandrel-256.png itself. And it is the file that res/windows/make-ico.py
builds from today's PNGs, so none is left behind when they are rendered again."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

import harness

# (width, height, colour count, bits per pixel) in file order; 256 is written as 0.
EXPECTED = [
    (16, 16, 16, 4), (16, 16, 0, 8), (16, 16, 0, 32),
    (32, 32, 16, 4), (32, 32, 0, 8), (32, 32, 0, 32),
    (48, 48, 16, 4), (48, 48, 0, 8), (48, 48, 0, 32),
    (0, 0, 0, 32),
]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def rows(data, width, height, bits):
    """Pixel values, top row first, from bottom-up rows of `bits`-wide values."""
    step = stride(width, bits)
    out = []
    for y in range(height - 1, -1, -1):
        row = data[y * step:(y + 1) * step]
        if bits == 32:
            out.append([tuple(row[4 * x:4 * x + 4]) for x in range(width)])
        else:
            per = 8 // bits
            out.append([(row[x // per] >> (8 - bits * (x % per + 1))) & ((1 << bits) - 1)
                         for x in range(width)])
    return out


def check_bitmap(name, data, size, bits, failures):
    header = struct.unpack_from("<IiiHHIIiiII", data)
    (hsize, width, height, planes, count, compression, _, _, _, used, _) = header
    if (hsize, width, height, planes, count, compression) != (40, size, 2 * size, 1, bits, 0):
        failures.append(f"{name}: header {header}")
        return
    colours = 1 << bits if bits <= 8 else 0
    if used not in (0, colours):
        failures.append(f"{name}: header says {used} palette colours")
    at = 40
    palette = [tuple(data[at + 4 * i:at + 4 * i + 3]) for i in range(colours)]
    at += 4 * colours
    colour_size = stride(size, bits) * size
    mask_size = stride(size, 1) * size
    if len(data) != at + colour_size + mask_size:
        failures.append(f"{name}: {len(data)} bytes, expected {at + colour_size + mask_size}")
        return
    pixels = rows(data[at:at + colour_size], size, size, bits)
    mask = rows(data[at + colour_size:], size, size, 1)
    see_through = sum(map(sum, mask))
    if not 0 < see_through < size * size:
        failures.append(f"{name}: {see_through} of {size * size} pixels see-through")
    for y in range(size):
        for x in range(size):
            if bits == 32:
                # Where alpha is not used, the mask alone shapes the icon: the two must agree.
                if mask[y][x] != (pixels[y][x][3] < 128):
                    failures.append(f"{name}: mask and alpha differ at {x},{y}")
                    return
            elif mask[y][x] and palette[pixels[y][x]] != (0, 0, 0):
                failures.append(f"{name}: see-through pixel {x},{y} is not black")
                return


class WindowsIcon(harness.TestCase):
    def test_holds_ten_well_formed_images(self):
        source = self.setting("source_dir")
        with open(os.path.join(source, "res", "windows", "tandrel.ico"), "rb") as f:
            ico = f.read()
        with open(os.path.join(source, "res", "icons", "tandrel-256.png"), "rb") as f:
            png = f.read()

        failures = []
        reserved, kind, count = struct.unpack_from("<HHH", ico)
        self.assertEqual((reserved, kind, count), (0, 1, len(EXPECTED)), "the directory header")
        end = 6 + 16 * count
        for i, expected in enumerate(EXPECTED):
            width, height, colours, zero, planes, bits, size, offset = struct.unpack_from(
                "<BBBBHHII", ico, 6 + 16 * i)
            name = f"image {i} ({width or 256} px, {bits} bits)"
            print(f"{name}: {size} bytes at {offset}")
            if (width, height, colours, bits) != expected or (zero, planes) != (0, 1):
                failures.append(f"{name}: entry {(width, height, colours, zero, planes, bits)}")
                continue
            # Images follow the directory back to back, in entry order, up to the end of the file.
            if offset != end:
                failures.append(f"{name}: at {offset}, expected {end}")
            end = offset + size
            data = ico[offset:end]
            if len(data) != size:
                failures.append(f"{name}: runs past the end of the file")
            elif width == 0:
                if data != png:
                    failures.append(f"{name}: not the rendered 256 px PNG")
                elif (data[:8] != PNG_SIGNATURE
                      or struct.unpack_from(">II", data, 16) != (256, 256)):
                    failures.append(f"{name}: not a 256x256 PNG")
            else:
                check_bitmap(name, data, width, bits, failures)
        if end < len(ico):
            failures.append(f"{len(ico) - end} bytes after the last image")
        self.assertEqual(failures, [])

    def test_is_built_from_the_current_pngs(self):
        # ImageMagick picks the palettes, so this holds for the ImageMagick of Debian 12 that made
        # the committed file.
        magick = shutil.which("magick") or shutil.which("convert")
        if not magick:
            harness.cannot_run("ImageMagick's magick or convert not found (Debian package imagemagick)")
        source = self.setting("source_dir")
        with tempfile.TemporaryDirectory() as folder:
            built = os.path.join(folder, "tandrel.ico")
            subprocess.run([sys.executable, os.path.join(source, "res", "windows", "make-ico.py"),
                            built], check=True, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, IMAGEMAGICK=magick))
            with open(built, "rb") as f:
                fresh = f.read()
        with open(os.path.join(source, "res", "windows", "tandrel.ico"), "rb") as f:
            self.assertTrue(f.read() == fresh, "tandrel.ico is not what make-ico.py builds from "
                            "the PNGs: run res/windows/make-ico.py and commit the file")
