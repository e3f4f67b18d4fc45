#!/usr/bin/env python3
"""Draws a picture of src/app/icons.h as a Windows icon or a PNG file.

  make_icons.py ICONS_H NAME --ico OUT.ico   32 x 32, 16 colours (4 bits per pixel)
  make_icons.py ICONS_H NAME --png OUT.png [--scale N]

NAME is the array in ICONS_H, such as kMainIcon. The build runs it; the
pictures themselves live only in icons.h.
"""
import argparse
import pathlib
import re
import struct
import zlib


def read_xpm(header, name):
    block = re.search(name + r"\[\] = \{(.*?)\};", header, re.S).group(1)
    lines = re.findall(r'"([^"]*)"', block)
    width, height, colours, chars_per_pixel = map(int, lines[0].split())
    assert chars_per_pixel == 1
    palette = {}
    for entry in lines[1:1 + colours]:
        key, value = entry[0], entry[2:].split()[1]
        palette[key] = None if value == "None" else int(value[1:], 16)
    rows = lines[1 + colours:1 + colours + height]
    assert len(rows) == height and all(len(row) == width for row in rows)
    return width, height, palette, rows


def ico(width, height, palette, rows):
    colours = sorted({rgb for rgb in palette.values() if rgb is not None})
    assert len(colours) <= 16, "more than 16 colours"
    colours += [0] * (16 - len(colours))
    index = {key: colours.index(rgb) if rgb is not None else 0 for key, rgb in palette.items()}
    row_bytes = (width * 4 + 31) // 32 * 4
    mask_bytes = (width + 31) // 32 * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bitmaps go bottom up
        line = bytearray(row_bytes)
        bits = bytearray(mask_bytes)
        for x, key in enumerate(row):
            line[x // 2] |= index[key] << (4 if x % 2 == 0 else 0)
            if palette[key] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        pixels += line
        mask += bits
    table = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for rgb in colours)
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0, len(pixels) + len(mask), 0, 0, 16, 0)
    image = header + table + pixels + mask
    entry = struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def png(width, height, palette, rows, scale):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = bytearray()
    for row in rows:
        line = bytearray()
        for key in row:
            rgb = palette[key]
            pixel = bytes([0, 0, 0, 0]) if rgb is None else bytes([rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255])
            line += pixel * scale
        for _ in range(scale):
            raw += b"\0" + line
    header = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("icons_h")
    parser.add_argument("name")
    parser.add_argument("--ico")
    parser.add_argument("--png")
    parser.add_argument("--scale", type=int, default=1)
    arguments = parser.parse_args()
    picture = read_xpm(pathlib.Path(arguments.icons_h).read_text(), arguments.name)
    if arguments.ico:
        pathlib.Path(arguments.ico).write_bytes(ico(*picture))
    if arguments.png:
        pathlib.Path(arguments.png).write_bytes(png(*picture, arguments.scale))


main()
