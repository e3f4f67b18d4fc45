#!/usr/bin/env python3
"""Writes pairs of car-data sets with known kinds of change between them, for
the tests that run carcolor-diff elsewhere (under wine, on the page) against
the Linux program: each pair in a folder of its own, as old.cclatain,
old.carcolor, old.carinfo, new.cclatain, new.carcolor and new.carinfo.

  diff_pairs.py FOLDER [COUNT] [SEED]
"""
import random
import struct
import sys
from pathlib import Path


def colortext(names):
    table = b""
    body = b""
    start = 2 * len(names)
    for name in names:
        table += struct.pack("<H", start + len(body))
        body += name + b"\0"
    return table + body


def build(names, cars):
    """The three files of a well-formed set: cars are (identifier, marked,
    name, [(name index, word, byte)])."""
    lists = 8 + 2 * len(cars)
    table, colour_lists = b"", b""
    for _, _, _, colours in cars:
        table += struct.pack("<H", lists + len(colour_lists))
        colour_lists += b"".join(struct.pack("<H", index) for index, _, _ in colours)
    colordata = b"CCOL00\0\0" + (table if cars else struct.pack("<H", 8)) + colour_lists
    records, blocks = b"", b""
    blocks_start = 8 + 8 * len(cars)
    for identifier, marked, name, colours in cars:
        records += struct.pack("<HHHH", identifier & 0xFFFF, identifier >> 16, blocks_start + len(blocks), 0)
        blocks += b"".join(struct.pack("<H", word) for _, word, _ in colours)
        blocks += bytes(byte for _, _, byte in colours) + b"\xee" + (b"\x7f" if marked else b"") + name + b"\0"
    return colortext(names), colordata, b"CAR\0\0\0\0\0" + records + blocks


def random_name(rng):
    return bytes(rng.choice(b"abcXYZ &<>\",'=-\x80\xe9\x01") for _ in range(rng.randint(0, 8)))


def pair(rng):
    names = [random_name(rng) for _ in range(rng.randint(1, 6))]
    cars = []
    for _ in range(rng.randint(0, 12)):
        colours = [(rng.randrange(len(names)), rng.randrange(0x10000), rng.randrange(256))
                   for _ in range(rng.randint(0, 5))]
        identifier = rng.choice([rng.randrange(1 << 32), 0x00010001])  # some share one
        cars.append([identifier, rng.random() < 0.3, random_name(rng), colours])
    new = [[c[0], c[1], c[2], list(c[3])] for c in cars]
    for _ in range(rng.randint(0, 4)):
        kind = rng.choice(["marker", "name", "colour", "bit15", "add colour", "drop colour", "add car", "drop car",
                           "move"])
        if kind == "add car" or not new:
            new.insert(rng.randint(0, len(new)), [rng.randrange(1 << 32), False, random_name(rng), []])
            continue
        car = rng.choice(new)
        if kind == "marker":
            car[1] = not car[1]
        elif kind == "name":
            car[2] = random_name(rng)
        elif kind in ("colour", "bit15") and car[3]:
            j = rng.randrange(len(car[3]))
            index, word, byte = car[3][j]
            car[3][j] = (index, word ^ 0x8000, byte) if kind == "bit15" else (rng.randrange(len(names)), word ^ 0x21, byte)
        elif kind == "add colour":
            car[3].append((rng.randrange(len(names)), rng.randrange(0x10000), rng.randrange(256)))
        elif kind == "drop colour" and car[3]:
            car[3].pop()
        elif kind == "drop car":
            new.remove(car)
        elif kind == "move":
            new.remove(car)
            new.insert(rng.randint(0, len(new)), car)
    new_names = names if rng.random() < 0.8 else names + [random_name(rng)]
    return build(names, cars), build(new_names, new)


def main():
    folder = Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    for k in range(count):
        old, new = pair(rng)
        where = folder / f"pair{k}"
        where.mkdir(parents=True, exist_ok=True)
        for which, files in (("old", old), ("new", new)):
            for extension, data in zip(("cclatain", "carcolor", "carinfo"), files):
                (where / f"{which}.{extension}").write_bytes(data)


if __name__ == "__main__":
    main()
