#!/usr/bin/env python3
"""Draws the library's bitmap resources into res/ as Windows .bmp files (8 bits per pixel for the
object-class pictures, 4 bits for the dotted-line pattern and the button boxes).

    scripts/gen-bitmaps.py [--out DIR] [--preview DIR [--scale N]]

--preview also writes each bitmap scaled up as a PNG, to look at."""
import argparse
import os
import struct
import zlib

# The 16 classic colours, in the order of the default palette's first entries.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Letters of the drawings and their colours.
INK = {
    '.': (255, 255, 255),  # white
    'k': (0, 0, 0),        # black
    'g': (128, 128, 128),  # gray
    's': (192, 192, 192),  # silver
    'R': (255, 0, 0),
    'r': (128, 0, 0),
    'G': (0, 255, 0),
    'n': (0, 128, 0),
    'B': (0, 0, 255),
    'b': (0, 0, 128),
    'Y': (255, 255, 0),
    'C': (0, 255, 255),
    'c': (0, 128, 128),
    'm': (128, 0, 128),    # purple
    'f': (255, 204, 153),  # skin
    'o': (255, 128, 0),
    'w': (153, 102, 51),   # wood
}

# 8-bit colour table: the 16 classic colours, then the other inks, then black.
TABLE8 = list(VGA)
for rgb in INK.values():
    if rgb not in TABLE8:
        TABLE8.append(rgb)
TABLE8 += [(0, 0, 0)] * (256 - len(TABLE8))

GLOBE = """
......kkkkkk......
....kkBBBnnBkk....
...kBBBnnnnBBBk...
..kBBnnnnnBBBBBk..
..kBnnnnnBBBBnBk..
.kBBnnnnBBBBnnnBk.
.kBBBnnnBBBnnnnBk.
.kBBBBnnBBBnnnnBk.
.kBBBBBnBBBBnnBBk.
.kBBBBnnnBBBBnBBk.
.kBBBBnnnnBBBBBBk.
..kBBBnnnnBBBBBk..
..kBBBBnnnBBBBBk..
...kBBBBnBBBBBk...
....kkBBBBBBkk....
......kkkkkk......
..................
"""

QUESTION = """
.....kkkkkk.....
...kkBBBBBBkk...
..kBBBBBBBBBBk..
.kBBBB....BBBBk.
.kBBB......BBBk.
kBBBB..BB..BBBBk
kBBBBBBBB..BBBBk
kBBBBBBB..BBBBBk
kBBBBBB..BBBBBBk
kBBBBBB..BBBBBBk
.kBBBBBBBBBBBBk.
.kBBBBB..BBBBBk.
..kBBBB..BBBBk..
...kkBBBBBBkk...
.....kkkkkk.....
................
"""

ORGCHART = """
..................
.....kkkkkkk......
.....kRRRRRk......
.....kRRRRRk......
.....kRRRRRk......
.....kkkkkkk......
........k.........
........k.........
..kkkkkkkkkkkkk...
..k.....k.....k...
..k.....k.....k...
kkkkk.kkkkk.kkkkk.
kBBBk.kGGGk.kYYYk.
kBBBk.kGGGk.kYYYk.
kBBBk.kGGGk.kYYYk.
kkkkk.kkkkk.kkkkk.
..................
"""

BRANCHES = """
..................
kkkkkkk...........
kYYYYYk...........
kYYYYYk...........
kkkkkkk...........
...k..............
...k......kkkkk...
...kkkkkkkkCCCk...
...k......kkkkk...
...k..............
...k......kkkkk...
...kkkkkkkkCCCk...
...k......kkkkk...
...k..............
...k......kkkkk...
...kkkkkkkkCCCk...
..........kkkkk...
"""

USER = """
..................
.......kkkk.......
......kffffk......
.....kffffffk.....
.....kffffffk.....
.....kffffffk.....
......kffffk......
.......kkkk.......
.....kkkkkkkk.....
....kBBBBBBBBk....
...kBBBBBBBBBBk...
...kBBBBBBBBBBk...
...kBBBBBBBBBBk...
...kBBBBBBBBBBk...
...kBBBBBBBBBBk...
...kkkkkkkkkkkk...
..................
"""

COMPUTER = """
mmmmmmmmmmmmmmmm
mkkkkkkkkkkkkkkm
mkssssssssssssk m
mksbbbbbbbbbbskm
mksbCCCCCCCCbskm
mksbCcCCCCCCbskm
mksbCCCCCCCCbskm
mksbbbbbbbbbbskm
mkssssssssssGskm
mkkkkkkkkkkkkkkm
mmmmmmkkkkmmmmmm
mmmmkkkkkkkkmmmm
mkkkkkkkkkkkkkkm
mksgsgsgsgsgsskm
mkkkkkkkkkkkkkkm
mmmmmmmmmmmmmmmm
""".replace(' ', '')

DESK = """
................
......kkkk......
.....kffffk.....
.....kffffk.....
.....kffffk.....
......kkkk......
....kkkkkkkk....
...kRRRRRRRRk...
...kRRRRRRRRk...
kkkkkkkkkkkkkkkk
kwwwwwwwwwwwwwwk
kkkkkkkkkkkkkkkk
.kw..........wk.
.kw..........wk.
.kw..........wk.
.kk..........kk.
"""

PERSON = """
................
......kkkk......
.....kffffk.....
....kffffffk....
....kffffffk....
.....kffffk.....
......kkkk......
....kkkkkkkk....
...knnnnnnnnk...
..knnnnnnnnnnk..
..knnnnnnnnnnk..
..knnnnnnnnnnk..
..knnnnnnnnnnk..
..knnnnnnnnnnk..
..kkkkkkkkkkkk..
................
"""

SERVER = """
...kkkkkkkkkk...
...kssssssssk...
...kskkkkkksk...
...ksgggggksk...
...kskkkkkksk...
...ksgggggksk...
...kssssssssk...
...kssssssGsk...
...kssssssssk...
...ksgsgsgssk...
...kssssssssk...
...ksgsgsgssk...
...kssssssssk...
...kssssssssk...
..kkkkkkkkkkkk..
................
"""

CABINET = """
..kkkkkkkkkkkk..
..kssssssssssk..
..kskkkkkkkksk..
..kskggkkggksk..
..kskkkkkkkksk..
..kssssssssssk..
..kskkkkkkkksk..
..kskggkkggksk..
..kskkkkkkkksk..
..kssssssssssk..
..kskkkkkkkksk..
..kskggkkggksk..
..kskkkkkkkksk..
..kssssssssssk..
..kkkkkkkkkkkk..
...kk......kk...
"""

FLAGS = """
.k...............
.kkkkkkkk........
.kRRRRRRk.k......
.k......k.kkkkkkk
.kRRRRRRk.kBBYBBk
.k......k.kBBYBBk
.kRRRRRRk.kYYYYYk
.kkkkkkkk.kBBYBBk
.k........kBBYBBk
.k........kkkkkkk
.k........k......
.k........k......
.k........k......
.k........k......
kkk......kkk.....
.................
"""


def grid(text):
    rows = [r for r in text.strip('\n').split('\n')]
    return [[INK[c] for c in row] for row in rows]


def person(canvas, x, y, body):
    """A small person, 5 wide and 9 high, with its top left at (x, y)."""
    shape = [".kkk.", "kfffk", "kfffk", ".kkk.", "kkkkk", "kXXXk", "kXXXk", "kXXXk", "kkkkk"]
    for dy, row in enumerate(shape):
        for dx, c in enumerate(row):
            canvas[y + dy][x + dx] = body if c == 'X' else INK[c]


def people(width, height, bodies):
    """Three people: two at the back, one in front between them."""
    c = [[INK['.']] * width for _ in range(height)]
    person(c, 0, 1, bodies[0])
    person(c, width - 5, 1, bodies[2])
    person(c, (width - 5) // 2, height - 10, bodies[1])
    return c


def checkerboard():
    # row 0 of the picture is the top; the bottom-left pixel (the first stored) is white
    h = 8
    return [[INK['.'] if (x + (h - 1 - y)) % 2 == 0 else INK['g'] for x in range(8)]
            for y in range(h)]


def button_box(plus):
    c = [[INK['.']] * 9 for _ in range(9)]
    for i in range(9):
        c[0][i] = c[8][i] = c[i][0] = c[i][8] = INK['g']
    for i in range(2, 7):
        c[4][i] = INK['k']
        if plus:
            c[i][4] = INK['k']
    return c


def pictures():
    blue, red, green = INK['B'], INK['R'], INK['n']
    return {
        1: (grid(GLOBE), 8),
        16: (grid(QUESTION), 8),
        2: (grid(ORGCHART), 8),
        3: (grid(BRANCHES), 8),
        4: (people(18, 17, [blue, blue, blue]), 8),
        5: (grid(USER), 8),
        6: (grid(COMPUTER), 8),
        7: (people(16, 16, [red, green, blue]), 8),
        8: (grid(DESK), 8),
        9: (grid(PERSON), 8),
        10: (grid(SERVER), 8),
        11: (grid(CABINET), 8),
        12: (grid(FLAGS), 8),
        101: (checkerboard(), 4),
        102: (button_box(False), 4),
        103: (button_box(True), 4),
    }


SIZES = {1: (18, 17), 16: (16, 16), 2: (18, 17), 3: (18, 17), 4: (18, 17), 5: (18, 17),
         6: (16, 16), 7: (16, 16), 8: (16, 16), 9: (16, 16), 10: (16, 16), 11: (16, 16),
         12: (17, 16), 101: (8, 8), 102: (9, 9), 103: (9, 9)}


def bmp(pixels, bits):
    height, width = len(pixels), len(pixels[0])
    table = TABLE8 if bits == 8 else VGA
    index = {rgb: i for i, rgb in reversed(list(enumerate(table)))}
    stride = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray(stride)
        for x, rgb in enumerate(row):
            i = index[rgb]
            if bits == 8:
                line[x] = i
            else:
                line[x // 2] |= i << 4 if x % 2 == 0 else i
        data += line
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in table)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(table), 0)
    offset = 14 + len(info) + len(colours)
    head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    return head + info + colours + bytes(data)


def png(pixels, scale, path):
    height, width = len(pixels) * scale, len(pixels[0]) * scale
    raw = bytearray()
    for row in pixels:
        line = b'\0' + b''.join(bytes(rgb) * scale for rgb in row)
        raw += line * scale

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack(
            '>I', zlib.crc32(kind + body) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw))))
        f.write(chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', default=os.path.join(here, '..', 'res'))
    ap.add_argument('--preview')
    ap.add_argument('--scale', type=int, default=12)
    args = ap.parse_args()
    for rid, (pixels, bits) in pictures().items():
        w, h = SIZES[rid]
        if len(pixels) != h or any(len(r) != w for r in pixels):
            raise SystemExit('bitmap %d is not %d x %d' % (rid, w, h))
        with open(os.path.join(args.out, 'bitmap%d.bmp' % rid), 'wb') as f:
            f.write(bmp(pixels, bits))
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            png(pixels, args.scale, os.path.join(args.preview, 'bitmap%d.png' % rid))


if __name__ == '__main__':
    main()
