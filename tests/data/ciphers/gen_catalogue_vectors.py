#!/usr/bin/python3
"""Writes the vector files of the catalogue ciphers (gost.vec, idea.vec, safer.vec, 3way.vec,
shark.vec, square.vec, cast.vec, mars.vec, misty.vec, rc.vec, skipjack.vec) from independent
implementations.

Published known answers come from Crypto++'s TestData files (libcrypto++-utils) and RFC 2994;
more cases, with random keys of the lengths each class accepts, come from catalogue_oracle.cpp,
which this script compiles against Crypto++, Botan and LibTomCrypt (libcrypto++-dev,
libbotan-2-dev, libtomcrypt-dev). The tests read only the files written here.
Run from anywhere: /usr/bin/python3 tests/data/ciphers/gen_catalogue_vectors.py
The output is deterministic (fixed seed), so a rerun changes nothing unless an oracle does.
"""
import collections
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTDATA = "/usr/share/crypto++/TestData"


def read_dat(name):
    """The (key, plaintext, ciphertext, extra fields) cases of a Crypto++ TestData file."""
    cases = []
    with open(os.path.join(TESTDATA, name)) as f:
        blocks = f.read().strip().split("\n\n")
    for block in blocks:
        lines = [line.split() for line in block.strip().splitlines() if line.strip()]
        tokens = [t for line in lines for t in line]
        if all(len(line) == 3 for line in lines):
            cases += [(k, p, c, []) for k, p, c in lines]
        elif len(tokens) == 3:
            cases.append((tokens[0], tokens[1], tokens[2], []))
        else:
            fields = ["".join(line) for line in lines]
            cases.append((fields[-3], fields[-2], fields[-1], fields[:-3]))
    return [(k.upper(), p.upper(), c.upper(), extra) for k, p, c, extra in cases]


def swap_words(h):
    b = bytes.fromhex(h)
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4)).hex().upper()


def reverse(h):
    return bytes.fromhex(h)[::-1].hex().upper()


def oracle_cases():
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "oracle")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "botan-2"], capture_output=True, text=True,
                               check=True).stdout.split()
        subprocess.run(["g++", "-std=c++20", "-O1", "-o", exe, os.path.join(HERE, "catalogue_oracle.cpp")] + flags +
                       ["-lcryptopp", "-ltomcrypt"], check=True)
        out = subprocess.run([exe], capture_output=True, text=True, check=True).stdout
    cases = collections.defaultdict(list)
    for line in out.splitlines():
        name, key, pt, ct = line.split()
        cases[name].append((key, pt, ct))
    return cases


def case(cipher, key, pt, ct, iv=None):
    fields = [("Cipher", cipher), ("Key", key), ("In", pt), ("Out", ct)]
    if iv is not None:
        fields.append(("IV", iv))
    return fields


def write(name, source, cases):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("# source: %s\n" % source)
        for c in cases:
            f.write("\n")
            for k, v in c:
                f.write("%s = %s\n" % (k, v))


def main():
    oracle = oracle_cases()

    def from_oracle(name):
        return [case(name, k, p, c) for k, p, c in oracle[name]]

    write("gost.vec", "Crypto++ gostval.dat (published GOST 28147-89 answers, S-boxes of the GOST R 34.11-94 test "
          "parameters, little-endian words), then Crypto++ GOST with random keys",
          [case("Gost", k, p, c) for k, p, c, _ in read_dat("gostval.dat")] + from_oracle("Gost"))

    write("idea.vec", "Crypto++ ideaval.dat, then Crypto++ IDEA with random keys",
          [case("IDEA", k, p, c) for k, p, c, _ in read_dat("ideaval.dat")] + from_oracle("IDEA"))

    # saferval.dat: lines 1-4 K-64 (6 rounds), 5-8 K-128 with 12 rounds (not a class here),
    # 9-12 SK-64 (6 rounds), 13-16 SK-128 (10 rounds).
    safer = read_dat("saferval.dat")
    published = ([case("SAFER_K64", k, p, c) for k, p, c, _ in safer[0:4]] +
                 [case("SAFER_SK64", k, p, c) for k, p, c, _ in safer[8:12]] +
                 [case("SAFER_SK128", k, p, c) for k, p, c, _ in safer[12:16]] +
                 [case("SAFER_K128", "0807060504030201" * 2, "5051525354555657", "5640E694A32BBAA0")])
    write("safer.vec", "Crypto++ saferval.dat (K-64, SK-64, SK-128 lines) and SAFER_K(key, 16, 10); then Crypto++ "
          "SAFER_K and SAFER_SK with random keys, the 40-bit versions as the 64-bit schedule on the key and three zero "
          "bytes with 5 rounds",
          published + sum((from_oracle(n) for n in ("SAFER_K40", "SAFER_SK40", "SAFER_K64", "SAFER_SK64",
                                                     "SAFER_K128", "SAFER_SK128")), []))

    write("3way.vec", "Crypto++ 3wayval.dat and ThreeWay with random keys, each 4-byte word byte-reversed (Crypto++ "
          "reads big-endian words, this library little-endian)",
          [case("3Way", swap_words(k), swap_words(p), swap_words(c)) for k, p, c, _ in read_dat("3wayval.dat")] +
          from_oracle("3Way"))

    write("shark.vec", "Crypto++ sharkval.dat, then Crypto++ SHARK (6 rounds) with random keys",
          [case("Shark", k, p, c) for k, p, c, _ in read_dat("sharkval.dat")] + from_oracle("Shark"))

    write("square.vec", "Crypto++ squareva.dat, then Crypto++ Square with random keys",
          [case("Square", k, p, c) for k, p, c, _ in read_dat("squareva.dat")] + from_oracle("Square"))

    write("cast.vec", "Crypto++ cast128v.dat (RFC 2144 B.1) and cast256v.dat (RFC 2612), then Crypto++ CAST128 and "
          "CAST256 with random keys of several lengths",
          [case("Cast128", k, p, c) for k, p, c, _ in read_dat("cast128v.dat")] + from_oracle("Cast128") +
          [case("Cast256", k, p, c) for k, p, c, _ in read_dat("cast256v.dat")] + from_oracle("Cast256"))

    write("mars.vec", "Crypto++ marsval.dat, then Crypto++ MARS with random keys of 16 to 56 bytes",
          [case("Mars", k, p, c) for k, p, c, _ in read_dat("marsval.dat")] + from_oracle("Mars"))

    # RFC 2994's two examples, checked against Botan by the oracle run below.
    misty_published = [("00112233445566778899AABBCCDDEEFF", "0123456789ABCDEF", "8B1DA5F56AB3D07C"),
                       ("00112233445566778899AABBCCDDEEFF", "FEDCBA9876543210", "04B68240B13BE95D")]
    write("misty.vec", "RFC 2994 examples, then Botan MISTY1 with random keys",
          [case("Misty", *c) for c in misty_published] + from_oracle("Misty"))

    rc2 = [case("RC2", k, p, c) for k, p, c, extra in read_dat("rc2val.dat") if int(extra[1], 16) == 1024]
    rc2.append(case("RC2", "88BCA90E90875A7F0F79C384627BAFB2", "0000000000000000", "DB66015B97954A43"))
    # RC4 has no blocks of its own: In and Out are three blocks of keystream-coded data; the IV
    # keeps Init from drawing on the keystream for the vector.
    rc4 = [case("RC4", k, p, c, "00" * 16) for k, p, c in oracle["RC4"]]
    assert rc4[0][3][1].startswith("75B7878099E0C596")
    write("rc.vec", "RC2 with 1024 effective bits (Crypto++ rc2val.dat lines with 1024 bits, RC2(key, len, 1024)); "
          "RC4 (Crypto++ ARC4); RC5-32/12 (Crypto++ rc5val.dat, RC5(key, len, 12)); RC6 with 20 rounds "
          "(Crypto++ rc6val.dat, RC6); random keys of several lengths",
          rc2 + from_oracle("RC2") + rc4 + [case("RC5", k, p, c) for k, p, c, _ in read_dat("rc5val.dat")] +
          from_oracle("RC5") + [case("RC6", k, p, c) for k, p, c, _ in read_dat("rc6val.dat")] + from_oracle("RC6"))

    write("skipjack.vec", "NIST's example (LibTomCrypt; Crypto++ skipjack.dat with key, input and output byte-reversed), "
          "then LibTomCrypt skipjack with random keys",
          [case("Skipjack", reverse(k), reverse(p), reverse(c)) for k, p, c, _ in read_dat("skipjack.dat")] +
          from_oracle("Skipjack"))

    write("tea.vec", "the library's TEA variants written out in Python from their defining formulas (gen_catalogue_"
          "vectors.py); no outside implementation has them", tea_cases())


# ---- the library's TEA variants, written out from their definition ---------------------------
# No outside implementation exists (they differ from published TEA and XTEA): these are the
# defining formulas on little-endian words, 16 cycles, modulo 2^32.

M32 = 0xFFFFFFFF
DELTA = 0x9E3779B9


def tea_encrypt(key, block, variant):
    k = [int.from_bytes(key[4 * i:4 * i + 4], "little") for i in range(4)]
    y, z = int.from_bytes(block[:4], "little"), int.from_bytes(block[4:], "little")
    total = 0
    for _ in range(16):
        if variant == "TEA":
            total = (total + DELTA) & M32
            y = (y + (((((z << 4) + k[0]) ^ z) + total) ^ ((z >> 5) + k[1]))) & M32
            z = (z + (((((y << 4) + k[2]) ^ y) + total) ^ ((y >> 5) + k[3]))) & M32
        else:
            y = (y + ((((z << 4) & M32) ^ (z >> 5)) + (total ^ z) + k[total & 3])) & M32
            total = (total + DELTA) & M32
            z = (z + ((((y << 4) & M32) ^ (y >> 5)) + (total ^ y) + k[(total >> 11) & 3])) & M32
    return y.to_bytes(4, "little") + z.to_bytes(4, "little")


def tea_cases():
    import random
    rnd = random.Random(16)
    cases = []
    for variant in ("TEA", "TEAN"):
        keys = [bytes(16), bytes(range(16)), b"\xff" * 16] + [bytes(rnd.randrange(256) for _ in range(16))
                                                               for _ in range(3)]
        for key in keys:
            block = bytes(rnd.randrange(256) for _ in range(8))
            cases.append(case(variant, key.hex().upper(), block.hex().upper(),
                              tea_encrypt(key, block, variant).hex().upper()))
    return cases


if __name__ == "__main__":
    main()
