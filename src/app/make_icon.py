#!/usr/bin/env python3
"""Writes carcolor.ico, the Windows file icon, from kMainIcon in icons.h.

Run it again after changing the icon: python3 src/app/make_icon.py
"""
import pathlib
import re
import struct

here = pathlib.Path(__file__).parent
source = (here / "icons.h").read_text()
block = re.search(r"kMainIcon\[\] = \{(.*?)\};", source, re.S).group(1)
lines = re.findall(r'"([^"]*)"', block)
width, height, colours, _ = map(int, lines[0].split())
palette = {}
for entry in lines[1:1 + colours]:
    key, _, value = entry[0], entry[2], entry[4:]
    palette[key] = None if value == "None" else int(value[1:], 16)
rows = lines[1 + colours:1 + colours + height]

pixels = bytearray()
mask = bytearray()
for row in reversed(rows):  # bitmaps go bottom up
    bits = 0
    for x, key in enumerate(row):
        rgb = palette[key]
        pixels += struct.pack("<I", 0 if rgb is None else 0xFF000000 | rgb)
        bits = bits << 1 | (1 if rgb is None else 0)
    mask += bits.to_bytes(width // 8, "big").ljust((width // 8 + 3) // 4 * 4, b"\0")
header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + pixels + mask
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), 6 + 16) + image
(here / "carcolor.ico").write_bytes(icon)
