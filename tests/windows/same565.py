#!/usr/bin/python3
"""same565.py A.png B.png: whether two pictures of the device screen (240x320
times a whole scale, both of one size) show the same frame once both are
taken to RGB 5-6-5 (an X server of 24 bits widens the program's colours its
own way). Prints the number of differing pixels and the first of them;
exit status 0 when there are none, 1 otherwise, 2 when a picture cannot be
read or the sizes do not match."""
import subprocess
import sys

def pixels(path):
    try:
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             capture_output=True).stdout
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True).stdout.split()
    except (subprocess.CalledProcessError, OSError) as error:
        sys.exit(f"{path}: {error}")
    width, height = (int(v) for v in size)
    if width % 240 != 0 or width * 4 != height * 3 or len(raw) != width * height * 3:
        print(f"{path}: {width}x{height}, not the device screen at a whole scale")
        sys.exit(2)
    return width, [((raw[i] >> 3) << 11) | ((raw[i + 1] >> 2) << 5) | (raw[i + 2] >> 3)
                   for i in range(0, len(raw), 3)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    (width, a), (other, b) = pixels(sys.argv[1]), pixels(sys.argv[2])
    if width != other:
        print(f"widths {width} and {other}")
        return 2
    differing = [i for i in range(len(a)) if a[i] != b[i]]
    if not differing:
        print("0 pixels differ")
        return 0
    i = differing[0]
    print(f"{len(differing)} pixels differ; the first at ({i % width}, {i // width}): "
          f"{a[i]:04x} against {b[i]:04x}")
    return 1


sys.exit(main())
