"""Runs the C host with a scratch directory and opens what it exported with
PIL: size, palette mode and the colour of a background pixel."""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# The graph has no background colour of its own yet, so nothing paints the
# background: it keeps palette index 0, the first colour the drawing
# allocated (the transparent colour when there is one).
EXPECTED = {
    "capi.gif": (120, 90),
    "capi.bmp": (128, 90),
    "capi_ram.bmp": (64, 48),
    "capi_mem.gif": (50, 40),
    "capi_lines.gif": (120, 90),
    "capi_lines.bmp": (120, 90),
}


def first_entry(data):
    """RGB of colour-table entry 0, read from the file's own bytes."""
    if data[:3] == b"GIF":
        return tuple(data[13:16])
    blue, green, red = data[54:57]
    return (red, green, blue)


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        for name, size in EXPECTED.items():
            path = os.path.join(tmp, name)
            colour = first_entry(open(path, "rb").read())
            if name == "capi_mem.gif" and colour != (255, 255, 254):
                failures.append(f"{name}: first colour {colour} is not the transparent one")
            with Image.open(path) as image:
                image.load()
                # PIL reads a BMP whose palette is grey as a grey image.
                modes = ("P",) if name.endswith(".gif") else ("P", "L")
                if image.size != size or image.mode not in modes:
                    failures.append(f"{name}: {image.size} {image.mode}, want {size} {modes}")
                    continue
                rgb = image.convert("RGB").getpixel((size[0] - 1, size[1] - 1))
                if rgb != colour:
                    failures.append(f"{name}: background {rgb}, want {colour}")
                # The graphs are a bar and a line chart with data: their
                # risers and axis lines paint more than the background.
                if name in ("capi.gif", "capi_lines.gif") and len(image.convert("RGB").getcolors(256) or []) < 2:
                    failures.append(f"{name}: one colour only, no bars drawn")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
