#!/usr/bin/env python3
"""Prints the correctly rounded cosine and sine that tests/trigonometry_test.cpp expects.

For every whole-degree angle the game can form (a 16-bit heading plus an offset of up to 180
degrees either way) it takes x = degrees * (3.14159265358979 / 180) in doubles, as the game
does, and rounds the cosine and sine of that x, worked out to 300 bits with mpmath, to the
nearest double. It prints the FNV-1a digest of all their bits and the worked examples.
Usage: python3 tools/trigonometry_reference.py  (needs mpmath)
"""
import struct

import mpmath

mpmath.mp.prec = 300
LOWEST, HIGHEST = -32768 - 180, 32767 + 180
EXAMPLES = (0, 30, 45, 90, 135, 180, 247, 270, 360, -90, 31762, LOWEST, HIGHEST)


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def nearest(degrees):
    x = mpmath.mpf(degrees * (3.14159265358979 / 180))
    return bits(float(mpmath.cos(x))), bits(float(mpmath.sin(x)))


def main():
    digest = 0xCBF29CE484222325
    for degrees in range(LOWEST, HIGHEST + 1):
        for word in nearest(degrees):
            for byte in word.to_bytes(8, "little"):
                digest = ((digest ^ byte) * 0x100000001B3) % 2**64
    print(f"digest of {LOWEST}..{HIGHEST}: 0x{digest:016x}")
    for degrees in EXAMPLES:
        cos_bits, sin_bits = nearest(degrees)
        print(f"{{{degrees}, 0x{cos_bits:016x}, 0x{sin_bits:016x}}},")


if __name__ == "__main__":
    main()
