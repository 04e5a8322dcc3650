#!/usr/bin/env python3
"""Writes the point-type symbols (resources/point_type_NN.png): 20 x 20
pictures on white whose 16 x 16 middle (from pixel 2, 2) the map copies
beside each point. Run it again after changing a shape; the output is
deterministic."""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 20
# Shape and colour per point type: survey kinds share a look.
SHAPES = {
    0: ("circle", (0, 128, 0)), 1: ("cross", (255, 0, 0)), 2: ("circle", (0, 0, 192)),
    3: ("circle", (0, 0, 192)), 4: ("square", (128, 0, 128)), 5: ("triangle", (192, 0, 0)),
    6: ("circle", (0, 0, 192)), 7: ("triangle", (0, 128, 128)), 8: ("circle", (0, 0, 192)),
    9: ("diamond", (128, 64, 0)), 10: ("triangle", (0, 0, 0)), 11: ("circle", (0, 160, 0)),
    12: ("circle", (0, 96, 160)), 13: ("triangle", (0, 0, 255)), 14: ("triangle", (0, 0, 255)),
    15: ("diamond", (160, 0, 160)), 16: ("square", (255, 128, 0)), 17: ("dot", (0, 128, 255)),
    18: ("circle", (128, 128, 0)), 19: ("triangle", (128, 0, 0)), 20: ("diamond", (0, 128, 0)),
    21: ("square", (64, 64, 64)), 22: ("cross", (192, 64, 0)), 23: ("diamond", (0, 0, 128)),
}


def inside(shape, x, y):
    cx = cy = 9.5
    dx, dy = x - cx, y - cy
    if shape == "circle":
        return 4.5 <= math.hypot(dx, dy) <= 6.5
    if shape == "dot":
        return math.hypot(dx, dy) <= 4.0
    if shape == "square":
        return max(abs(dx), abs(dy)) <= 6 and max(abs(dx), abs(dy)) >= 4.5
    if shape == "diamond":
        return 4.5 <= abs(dx) + abs(dy) <= 7
    if shape == "cross":
        return (abs(dx - dy) <= 1 or abs(dx + dy) <= 1) and max(abs(dx), abs(dy)) <= 6
    if shape == "triangle":
        # Outline of an upward triangle with corners (9.5, 3), (3.5, 15), (15.5, 15).
        if y < 3 or y > 15:
            return False
        half = (y - 3) / 2.0
        edge = abs(abs(dx) - half) <= 1.0
        return edge or y >= 14
    return False


def png(pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(out):
    out.mkdir(parents=True, exist_ok=True)
    for kind in range(32):
        shape, colour = SHAPES.get(kind, ("circle", (96, 96, 96)))
        rows = [[colour if inside(shape, x, y) else (255, 255, 255) for x in range(SIZE)] for y in range(SIZE)]
        (out / f"point_type_{kind:02d}.png").write_bytes(png(rows))


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources"))
