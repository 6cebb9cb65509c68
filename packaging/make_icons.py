#!/usr/bin/env python3
"""Draws the program's icon, a red and white float seen from the side, and
writes it as a Windows .ico (16 to 48 px as bitmaps, 256 px as PNG) and as a
PNG for the Linux desktop. Pure standard library and no time stamps, so the
same script always writes the same bytes:

    python3 packaging/make_icons.py desktop/win32/tolvank.ico packaging/linux/tolvank.png
"""
import struct
import sys
import zlib

RED = (214, 32, 32)
WHITE = (244, 244, 244)
INK = (32, 32, 32)
SUPERSAMPLE = 4


def colour_at(x, y):
    """Colour and coverage at a point of the unit square (y down), or None."""
    cx, cy, r = 0.5, 0.56, 0.40
    ring = 0.05
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    # The quill on top of the float.
    if abs(x - cx) <= 0.045 and 0.04 <= y <= cy - r + ring:
        return INK
    if d2 > r * r:
        return None
    if d2 > (r - ring) ** 2 or abs(y - cy) <= ring / 2:
        return INK
    return RED if y < cy else WHITE


def render(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(v / hits) for v in acc) + (round(255 * hits / (n * n)),))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit icon bitmap: colour rows bottom up, then the transparency mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def ico(sizes):
    images = [(s, png(render(s)) if s >= 256 else dib(render(s))) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icons.py OUT.ico OUT.png")
    with open(sys.argv[1], "wb") as f:
        f.write(ico([16, 24, 32, 48, 256]))
    with open(sys.argv[2], "wb") as f:
        f.write(png(render(128)))


if __name__ == "__main__":
    main()
