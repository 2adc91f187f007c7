"""Runs the C host with a scratch directory and opens what it exported with
PIL: size, palette mode and the colour of a background pixel."""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# The graph has no background colour of its own yet, so nothing paints the
# background: it keeps palette index 0, whose table entry is black.
EXPECTED = {
    "capi.gif": ((120, 90), (0, 0, 0)),
    "capi.bmp": ((128, 90), (0, 0, 0)),
    "capi_ram.bmp": ((64, 48), (0, 0, 0)),
    "capi_mem.gif": ((50, 40), (255, 255, 254)),
}


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        for name, (size, colour) in EXPECTED.items():
            with Image.open(os.path.join(tmp, name)) as image:
                image.load()
                # PIL reads a BMP whose palette is grey as a grey image.
                modes = ("P",) if name.endswith(".gif") else ("P", "L")
                if image.size != size or image.mode not in modes:
                    failures.append(f"{name}: {image.size} {image.mode}, want {size} {modes}")
                    continue
                rgb = image.convert("RGB").getpixel((size[0] - 1, size[1] - 1))
                if rgb != colour:
                    failures.append(f"{name}: background {rgb}, want {colour}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
