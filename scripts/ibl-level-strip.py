#!/usr/bin/env python3
"""Renders the levels of a specular.ktx2 written by `skyvue-cli ibl` as a strip
of small latitude-longitude pictures (front in the middle, up at the top),
for the README. Reads the file by the KTX 2.0 layout and samples each level
with the cube-map face table, so the strip also shows the orientation an
engine sees. Usage: ibl-level-strip.py specular.ktx2 OUT.ppm [WIDTH]"""
import math
import struct
import sys


def read_levels(path):
    data = open(path, "rb").read()
    vk, type_size, width = struct.unpack_from("<III", data, 12)
    faces, levels = struct.unpack_from("<II", data, 36)
    if faces != 6 or vk not in (97, 109):
        sys.exit("not a float RGBA cube")
    out = []
    for k in range(levels):
        offset, length = struct.unpack_from("<QQ", data, 80 + 24 * k)
        n = max(1, width >> k)
        fmt = "<%d%s" % (length // type_size, "e" if type_size == 2 else "f")
        out.append((n, struct.unpack_from(fmt, data, offset)))
    return out


def lookup(level, d):
    n, texels = level
    x, y, z = d
    ax, ay, az = abs(x), abs(y), abs(z)
    if ax >= ay and ax >= az:
        f, ma, sc, tc = (0 if x > 0 else 1), ax, (-z if x > 0 else z), -y
    elif ay >= az:
        f, ma, sc, tc = (2 if y > 0 else 3), ay, x, (z if y > 0 else -z)
    else:
        f, ma, sc, tc = (4 if z > 0 else 5), az, (x if z > 0 else -x), -y
    c = min(n - 1, int((sc / ma + 1) / 2 * n))
    r = min(n - 1, int((tc / ma + 1) / 2 * n))
    i = 4 * ((f * n + r) * n + c)
    return texels[i:i + 3]


def main():
    levels = read_levels(sys.argv[1])
    w = int(sys.argv[3]) if len(sys.argv) > 3 else 128
    h, gap = w // 2, 4
    # One exposure for the strip: the mean of the sharpest level.
    mean = sum(levels[0][1][i] + levels[0][1][i + 1] + levels[0][1][i + 2]
               for i in range(0, len(levels[0][1]), 4)) / (len(levels[0][1]) // 4) / 3
    exposure = 0.5 / mean
    total = len(levels) * w + (len(levels) - 1) * gap
    pixels = bytearray(b"\xff" * (total * h * 3))
    for k, level in enumerate(levels):
        for j in range(h):
            elevation = math.pi / 2 - (j + 0.5) / h * math.pi
            for i in range(w):
                azimuth = (i + 0.5) / w * 2 * math.pi - math.pi
                # Viewer direction (x forward, y right, z up) to the engine's.
                vx, vy, vz = (math.cos(azimuth) * math.cos(elevation), math.sin(azimuth) * math.cos(elevation),
                              math.sin(elevation))
                rgb = lookup(level, (vy, vz, -vx))
                at = 3 * (j * total + k * (w + gap) + i)
                for c in range(3):
                    v = rgb[c] * exposure
                    v = v / (1 + v)
                    pixels[at + c] = max(0, min(255, int(255 * v ** (1 / 2.2) + 0.5)))
    with open(sys.argv[2], "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (total, h))
        out.write(pixels)


main()
