"""Decodes the images image_cases_dump writes with PIL and compares them
with the raw dumps: size, palette, transparency and every pixel index."""
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import BmpImagePlugin, Image


def read_raw(path):
    data = open(path, "rb").read()
    width, height, colours, transparent = struct.unpack_from("<HHHH", data, 0)
    palette = list(data[8:8 + 3 * colours])
    pixels = data[8 + 3 * colours:]
    assert len(pixels) == width * height, path
    return width, height, colours, transparent - 1, palette, pixels


def check(name, image, raw, failures, transparent_expected=True):
    width, height, colours, transparent, palette, pixels = raw
    if image.size != (width, height) or image.mode != "P":
        failures.append(f"{name}: size {image.size} mode {image.mode}")
        return
    got = image.tobytes()
    if got != pixels:
        bad = next(i for i, (a, b) in enumerate(zip(got, pixels)) if a != b)
        failures.append(f"{name}: pixel {bad % width},{bad // width} is {got[bad]}, want {pixels[bad]}")
    if image.getpalette()[:3 * colours] != palette:
        failures.append(f"{name}: palette differs")
    if transparent_expected:
        want = transparent if transparent >= 0 else None
        if image.info.get("transparency") != want:
            failures.append(f"{name}: transparency {image.info.get('transparency')}, want {want}")


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        names = subprocess.run([program, tmp], check=True, capture_output=True, text=True).stdout.split()
        for name in names:
            raw = read_raw(os.path.join(tmp, name + ".raw"))
            for kind in ("rle", "lzw", "gd"):
                path = os.path.join(tmp, f"{name}.{kind}.gif")
                try:
                    with Image.open(path) as image:
                        image.load()
                        check(f"{name}.{kind}", image, raw, failures)
                except (OSError, ValueError, SyntaxError) as error:
                    failures.append(f"{name}.{kind}: does not decode: {error}")
                data = open(path, "rb").read()
                if data[-2:] != b"\x00\x3b":
                    failures.append(f"{name}.{kind}: does not end with 00 3B")
            bmp = os.path.join(tmp, name + ".bmp")
            if os.path.exists(bmp):
                with Image.open(bmp) as image:
                    image.load()
                    check(f"{name}.bmp", image, raw, failures, transparent_expected=False)
                dib = open(os.path.join(tmp, name + ".dib"), "rb").read()
                image = BmpImagePlugin.DibImageFile(io.BytesIO(dib))
                image.load()
                check(f"{name}.dib", image, raw, failures, transparent_expected=False)
    for f in failures:
        print(f)
    print(f"{len(names)} images, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
