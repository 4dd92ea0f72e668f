#!/usr/bin/env python3
"""Writes the constant tables of the catalogue ciphers as .inc files beside this script.

The tables are published constants (CAST S-boxes of RFC 2144, the MARS S-box, the S-box and
diffusion matrix shared by SHARK and Square, the Skipjack F-table, the RC2 PITABLE of RFC 2268,
the MISTY1 S7 and S9 of RFC 2994). They are copied here from the reference libraries the tests
are checked against, so that a typing slip cannot creep in: Debian's libcrypto++8 and
libbotan-2-19 must be installed. Each table is checked for its known first values before it is
written. Run from anywhere: python3 src/crypto/ciphers/make_catalogue_tables.py
"""
import os
import re
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CRYPTOPP = "/usr/lib/x86_64-linux-gnu/libcrypto++.so.8"
BOTAN = "/usr/lib/x86_64-linux-gnu/libbotan-2.so.19"


class Elf:
    """Reads the bytes of exported data symbols of a shared library."""

    def __init__(self, path):
        self.data = open(path, "rb").read()
        self.sections = []
        for line in subprocess.run(["readelf", "-SW", path], capture_output=True, text=True,
                                   check=True).stdout.splitlines():
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
            if m:
                self.sections.append(tuple(int(m.group(i), 16) for i in (2, 3, 4)))
        self.symbols = {}
        for line in subprocess.run(["nm", "-D", "-S", "--defined-only", path], capture_output=True,
                                   text=True, check=True).stdout.splitlines():
            p = line.split()
            if len(p) == 4:
                self.symbols[p[3]] = (int(p[0], 16), int(p[1], 16))

    def symbol(self, name):
        addr, size = self.symbols[name]
        for va, off, sz in self.sections:
            if va and va <= addr < va + sz:
                return self.data[off + addr - va:off + addr - va + size]
        raise KeyError(name)

    def find(self, prefix, size):
        at = self.data.find(prefix)
        assert at >= 0 and self.data.find(prefix, at + 1) < 0, "table not found once"
        return self.data[at:at + size]


def words(values, width, per_line):
    fmt = "0x%0" + str(width) + "X"
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    return "\n".join(lines) + "\n"


def write(name, what, body):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("// %s\n// Written by make_catalogue_tables.py; do not edit.\n" % what)
        f.write(body)


def main():
    cpp = Elf(CRYPTOPP)
    botan = Elf(BOTAN)

    cast = struct.unpack("<2048I", cpp.symbol("_ZN8CryptoPP4CAST1SE"))
    assert cast[0] == 0x30FB40D4 and cast[256] == 0x1F201094
    write("cast_sboxes.inc", "CAST-128 S-boxes S1 to S8 (RFC 2144), 256 words each",
          words(cast, 8, 8))

    mars = struct.unpack("<512I", cpp.symbol("_ZN8CryptoPP4MARS4Base4SboxE"))
    assert mars[0] == 0x09D0C479
    write("mars_sbox.inc", "The MARS S-box: S0 (words 0-255), then S1 (256-511)", words(mars, 8, 8))

    sbox = cpp.symbol("_ZN8CryptoPP5SHARK3Enc4sboxE")
    assert sbox == cpp.symbol("_ZN8CryptoPP6Square3Enc2SeE") and sbox[:4] == bytes.fromhex("b1cec395")
    write("shark_square_sbox.inc", "The S-box SHARK and Square share (inversion in GF(2^8) mod 0x1F5, then affine)",
          words(list(sbox), 2, 16))
    # SHARK's diffusion matrix: the combined tables at the input whose S-box output is 1 hold
    # its columns.
    # SHARK's diffusion matrix and its inverse: the combined tables of each direction, at the
    # input whose S-box output is 1, hold the columns.
    def columns(direction, box):
        cbox = struct.unpack("<2048Q", cpp.symbol("_ZN8CryptoPP5SHARK3%s4cboxE" % direction))
        one = box.index(1)
        return [cbox[j * 256 + one] for j in range(8)]
    inverse_sbox = cpp.symbol("_ZN8CryptoPP5SHARK3Dec4sboxE")
    assert all(inverse_sbox[sbox[i]] == i for i in range(256))
    g, ig = columns("Enc", sbox), columns("Dec", inverse_sbox)
    def mul(a, b):
        r = 0
        while b:
            if b & 1:
                r ^= a
            a <<= 1
            if a & 0x100:
                a ^= 0x1F5
            b >>= 1
        return r
    def entry(cols, i, j):
        return (cols[j] >> (56 - 8 * i)) & 0xFF
    for i in range(8):
        for j in range(8):
            v = 0
            for k in range(8):
                v ^= mul(entry(ig, i, k), entry(g, k, j))
            assert v == (1 if i == j else 0), "not inverse matrices"
    write("shark_matrix.inc", "SHARK's 8x8 diffusion matrix G over GF(2^8) mod 0x1F5, then its inverse; one column per "
          "word, row 0 in the top byte", words(g + ig, 16, 4))

    skipjack = cpp.symbol("_ZN8CryptoPP8SKIPJACK4Base6fTableE")
    assert skipjack[:4] == bytes.fromhex("a3d70983")
    write("skipjack_ftable.inc", "The Skipjack F-table", words(list(skipjack), 2, 16))

    pitable = cpp.find(bytes.fromhex("d978f9c419ddb5ed"), 256)
    assert sorted(pitable) == list(range(256))
    write("rc2_pitable.inc", "RC2's PITABLE (RFC 2268), a permutation of the bytes", words(list(pitable), 2, 16))

    s7 = botan.find(bytes([27, 50, 51, 90, 59, 16, 23, 84]), 128)
    s9 = struct.unpack("<512H", botan.find(struct.pack("<8H", 451, 203, 339, 415, 483, 233, 251, 53), 1024))
    assert sorted(s7) == list(range(128)) and sorted(s9) == list(range(512))
    write("misty_sboxes.inc", "MISTY1's S7 (128 entries), then S9 (512 entries) (RFC 2994)",
          words(list(s7), 2, 16) + words(list(s9), 3, 16))


if __name__ == "__main__":
    main()
