#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: small valid files of every form the readers
accept. Run from anywhere; the files are committed under fuzz/corpus/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n"


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def pixels(count, seed):
    out = bytearray()
    for i in range(count):
        out += bytes([(i * 37 + seed) % 251 + 3, (i * 11 + seed) % 200 + 3, (i * 5) % 190 + 3, 128 + (i % 5)])
    return bytes(out)


def rle_scanline(width, seed):
    """A run-length scanline: a run then literals in each component."""
    raw = pixels(width, seed)
    out = bytearray([2, 2, width >> 8, width & 0xFF])
    for c in range(4):
        comp = raw[c::4]
        run = width // 2
        out += bytes([128 + run, comp[0]])
        rest = comp[run:]
        while rest:
            n = min(128, len(rest))
            out += bytes([n]) + rest[:n]
            rest = rest[n:]
    return bytes(out)


# Flat, standard orientation.
write("hdr", "flat-standard.hdr", HEADER + b"-Y 2 +X 3\n" + pixels(6, 1))
# The eight layouts.
for i, line in enumerate([b"-Y 2 -X 3", b"+Y 2 +X 3", b"+Y 2 -X 3", b"+X 3 +Y 2",
                          b"-X 3 +Y 2", b"+X 3 -Y 2", b"-X 3 -Y 2"]):
    write("hdr", "layout-%d.hdr" % i, HEADER + line + b"\n" + pixels(6, i))
# Run-length scanlines, width 8 and 130 (literal chunks of 128).
write("hdr", "rle-8.hdr", HEADER + b"-Y 3 +X 8\n" + b"".join(rle_scanline(8, s) for s in range(3)))
write("hdr", "rle-130.hdr", HEADER + b"-Y 2 +X 130\n" + b"".join(rle_scanline(130, s) for s in range(2)))
# Mixed: a run-length scanline, then a flat one starting (2, 2, 200, ...).
write("hdr", "rle-then-flat.hdr", HEADER + b"-Y 2 +X 8\n" + rle_scanline(8, 4) + bytes([2, 2, 200, 130]) + pixels(7, 5))
# Old form with repeat markers, single and consecutive (1 + 2 * 256 repeats).
write("hdr", "old-markers.hdr", HEADER + b"-Y 2 +X 520\n" +
      (pixels(1, 2) + bytes([1, 1, 1, 1, 1, 1, 1, 2]) + pixels(6, 3)) * 2)
# Short scanlines (width 4) whose first byte is 2: always old form.
write("hdr", "short-width.hdr", HEADER + b"-Y 1 +X 4\n" + bytes([2, 2, 0, 4]) + pixels(3, 6))
# A header line longer than the 511-character read, and a bare header.
write("hdr", "long-header-line.hdr", b"#?RADIANCE\nCOMMENT=" + b"x" * 700 + b"\n\n-Y 1 +X 2\n" + pixels(2, 7))
write("hdr", "minimal.hdr", b"\n-Y 1 +X 1\n" + pixels(1, 8))
# Exponent 0 (black) and the largest exponent.
write("hdr", "exponents.hdr", HEADER + b"-Y 1 +X 2\n" + bytes([200, 100, 50, 0, 255, 255, 255, 255]))


def bmp(width, height, offset=54, fill=0):
    stride = (3 * width + 3) & ~3
    size = offset + stride * height
    head = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2834, 2834, 0, 0)
    gap = bytes(offset - 54)
    data = bytes((fill + i * 7) % 256 for i in range(stride * height))
    return head + info + gap + data


write("bmp", "1x1.bmp", bmp(1, 1))
write("bmp", "2x2.bmp", bmp(2, 2, fill=3))
write("bmp", "4x3.bmp", bmp(4, 3, fill=5))
write("bmp", "5x2.bmp", bmp(5, 2, fill=9))
write("bmp", "gap-before-pixels.bmp", bmp(3, 2, offset=70, fill=1))


def ani_content(keyframes, frames, count=None):
    """The content bytes: count, frame count, 28-byte records (seven floats)."""
    out = struct.pack("<ii", len(keyframes) if count is None else count, frames)
    for k in keyframes:
        out += struct.pack("<7f", *k)
    return out


def line_ends(content):
    """Stored form: every 0x0A is written as 0x0D 0x0A."""
    return content.replace(b"\n", b"\r\n")


KEY_A = (0.5, -0.25, 0.0, 1.0, 0.0, 1.2, 0.9)
KEY_B = (3.0, 1.5, 0.1, 0.9, -0.2, 0.7, 0.5)
KEY_C = (-1.0, 0.0, 0.0, -1.0, 0.0, 2.0, 1.0)
write("animation", "empty.ani", b"")
write("animation", "header-only.ani", line_ends(ani_content([], 100)))
write("animation", "one-keyframe.ani", line_ends(ani_content([KEY_A], 30)))
write("animation", "three-keyframes.ani", line_ends(ani_content([KEY_A, KEY_B, KEY_C], 250)))
# Counts the file cannot hold: a few missing records, a hostile one, negative.
write("animation", "count-past-end.ani", line_ends(ani_content([KEY_B], 60, count=4)))
write("animation", "count-huge.ani", line_ends(ani_content([KEY_A], 60, count=0x7FFFFFFF)))
write("animation", "count-negative.ani", line_ends(ani_content([KEY_A], 60, count=-3)))
# Bytes 0x0A in the content (a frame count of 10, a float holding 0x0A), stored as 0D 0A.
key_lf = (struct.unpack("<f", b"\x0a\x0a\x20\x3f")[0],) + KEY_C[1:]
write("animation", "line-feeds.ani", line_ends(ani_content([key_lf, KEY_A], 10)))
# Lone 0x0D bytes read as themselves: a frame count of 13, a float holding 0D 0D.
key_cr = (struct.unpack("<f", b"\x0d\x0d\x40\x3f")[0],) + KEY_B[1:]
write("animation", "lone-carriage-return.ani", line_ends(ani_content([key_cr], 13)))
# Truncated: inside the header, inside a record, and ending in a lone 0x0D.
write("animation", "short-header.ani", line_ends(ani_content([], 7))[:5])
write("animation", "partial-record.ani", line_ends(ani_content([KEY_A, KEY_B], 40))[:8 + 28 + 11])
write("animation", "ends-in-cr.ani", line_ends(ani_content([KEY_A], 40))[:8 + 27] + b"\r")

# Textures: 24-bit BMPs of power-of-two, odd and non-power-of-two sizes.
for w, h in [(1, 1), (2, 2), (3, 1), (1, 5), (7, 3), (6, 10), (16, 16), (33, 17)]:
    write("texture", "%dx%d.bmp" % (w, h), bmp(w, h, fill=w * 3 + h))
write("texture", "gap-before-pixels.bmp", bmp(5, 4, offset=62, fill=2))


# OpenEXR: uncompressed scanline files written here byte by byte (magic,
# version 2, the required attributes, the offset table, one chunk a scanline
# holding each channel's row in name order).
def exr_attribute(name, kind, value):
    return name.encode() + b"\0" + kind.encode() + b"\0" + struct.pack("<i", len(value)) + value


def exr(channels, data_window, display_window, pixel_type=1, envmap=None):
    """channels: names; pixel_type 1 half, 2 float; windows (x0, y0, x1, y1)."""
    chlist = b"".join(c.encode() + b"\0" + struct.pack("<iB3xii", pixel_type, 0, 1, 1) for c in sorted(channels))
    header = exr_attribute("channels", "chlist", chlist + b"\0")
    header += exr_attribute("compression", "compression", b"\0")
    header += exr_attribute("dataWindow", "box2i", struct.pack("<4i", *data_window))
    header += exr_attribute("displayWindow", "box2i", struct.pack("<4i", *display_window))
    if envmap is not None:
        header += exr_attribute("envmap", "envmap", bytes([envmap]))
    header += exr_attribute("lineOrder", "lineOrder", b"\0")
    header += exr_attribute("pixelAspectRatio", "float", struct.pack("<f", 1.0))
    header += exr_attribute("screenWindowCenter", "v2f", struct.pack("<2f", 0.0, 0.0))
    header += exr_attribute("screenWindowWidth", "float", struct.pack("<f", 1.0))
    x0, y0, x1, y1 = data_window
    width, height = x1 - x0 + 1, y1 - y0 + 1
    size = 2 if pixel_type == 1 else 4
    chunks = []
    for y in range(height):
        row = b""
        for c in range(len(channels)):
            for x in range(width):
                value = 0.25 * ((x * 3 + y * 5 + c) % 9)
                row += struct.pack("<e" if size == 2 else "<f", value)
        chunks.append(struct.pack("<ii", y0 + y, len(row)) + row)
    start = 8 + len(header) + 1 + 8 * height
    offsets = b""
    for chunk in chunks:
        offsets += struct.pack("<Q", start)
        start += len(chunk)
    return b"\x76\x2f\x31\x01" + struct.pack("<i", 2) + header + b"\0" + offsets + b"".join(chunks)


write("exr", "rgb-half.exr", exr(["R", "G", "B"], (0, 0, 5, 3), (0, 0, 5, 3)))
write("exr", "rgba-float.exr", exr(["R", "G", "B", "A"], (0, 0, 3, 2), (0, 0, 3, 2), pixel_type=2))
write("exr", "y-only.exr", exr(["Y"], (0, 0, 4, 4), (0, 0, 4, 4)))
write("exr", "small-data-window.exr", exr(["R", "G", "B"], (2, 1, 4, 2), (0, 0, 6, 4)))
write("exr", "wide-data-window.exr", exr(["R", "G", "B"], (-2, -1, 7, 3), (0, 0, 4, 1)))
write("exr", "latlong.exr", exr(["R", "G", "B"], (0, 0, 7, 3), (0, 0, 7, 3), envmap=0))
write("exr", "cube.exr", exr(["R", "G", "B"], (0, 0, 1, 11), (0, 0, 1, 11), envmap=1))
