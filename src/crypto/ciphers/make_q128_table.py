#!/usr/bin/env python3
"""Writes q128_table.inc: Q128's table of 1024 words, rebuilt the way its designer made it.

Blowfish keyed with the 26 letters "abcdefghijklmnopqrstuvwxyz" drives everything: the words
0..1023 are shuffled by a million swaps (word m mod 1024 with word R mod 1024, R the right half
of the encryption of (0, m)), then each word is multiplied by a 32x32 bit matrix over GF(2)
whose rows are the halves of 16 encryptions (0, s) .. (0, s + 15), taking the first batch start
s = 0, 16, 32, ... whose matrix is non-singular. Blowfish's constants come from pi_words.inc
beside this script, and its output is checked against Schneier's vector for the same key first.
Pure Python: a run takes a minute or two. Run from anywhere:
python3 src/crypto/ciphers/make_q128_table.py
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
M32 = 0xFFFFFFFF


class Blowfish:
    def __init__(self, key):
        with open(os.path.join(HERE, "pi_words.inc")) as f:
            pi = [int(w, 16) for w in re.findall(r"0x([0-9A-F]{8})", f.read())]
        assert len(pi) == 18 + 4 * 256
        self.p = pi[:18]
        self.s = [pi[18 + 256 * b:18 + 256 * (b + 1)] for b in range(4)]
        for i in range(18):
            k = 0
            for n in range(4):
                k = k << 8 | key[(4 * i + n) % len(key)]
            self.p[i] ^= k
        l = r = 0
        for i in range(0, 18, 2):
            l, r = self.encrypt(l, r)
            self.p[i], self.p[i + 1] = l, r
        for box in self.s:
            for i in range(0, 256, 2):
                l, r = self.encrypt(l, r)
                box[i], box[i + 1] = l, r

    def encrypt(self, l, r):
        p, s0, s1, s2, s3 = self.p, self.s[0], self.s[1], self.s[2], self.s[3]
        for i in range(16):
            l ^= p[i]
            r ^= ((((s0[l >> 24] + s1[l >> 16 & 255]) & M32) ^ s2[l >> 8 & 255]) + s3[l & 255]) & M32
            l, r = r, l
        return r ^ p[17], l ^ p[16]


def non_singular(rows):
    m = list(rows)
    for c in range(32):
        pivot = next((r for r in range(c, 32) if m[r] >> c & 1), None)
        if pivot is None:
            return False
        m[c], m[pivot] = m[pivot], m[c]
        for r in range(32):
            if r != c and m[r] >> c & 1:
                m[r] ^= m[c]
    return True


def main():
    bf = Blowfish(b"abcdefghijklmnopqrstuvwxyz")
    assert bf.encrypt(0x424C4F57, 0x46495348) == (0x324ED0FE, 0xF413A203)  # "BLOWFISH"
    table = list(range(1024))
    for m in range(1000000):
        r = bf.encrypt(0, m)[1] % 1024
        a = m % 1024
        table[a], table[r] = table[r], table[a]
    s = 0
    while True:
        rows = [half for t in range(16) for half in bf.encrypt(0, s + t)]
        if non_singular(rows):
            break
        s += 16
    table = [sum((bin(w & rows[r]).count("1") & 1) << r for r in range(32)) for w in table]
    assert table[0] == 0xD6D92632 and table[218] == 0 and table[1023] == 0x109C2D17
    with open(os.path.join(HERE, "q128_table.inc"), "w") as f:
        f.write("// Q128's table: Blowfish-shuffled words 0..1023 through a bit matrix of Blowfish outputs\n")
        f.write("// Written by make_q128_table.py; do not edit.\n")
        for i in range(0, 1024, 8):
            f.write("    " + ", ".join("0x%08X" % w for w in table[i:i + 8]) + ",\n")


main()
