#!/usr/bin/python3
"""Writes the cipher vector files of this folder from independent implementations.

Needs Debian's python3 with python3-pycryptodome, and libcrypto++-utils for the published
Twofish vectors. Run from anywhere: /usr/bin/python3 tests/data/ciphers/make_vectors.py
The output is deterministic (fixed seeds), so a rerun changes nothing unless an oracle does.

Where the library composes standard algorithms (triple-DES lanes, DESX whitening, the chaining
modes, the envelope), the composition is written out here from its definition and every block
operation comes from the oracle.
"""
import os
import random

from Cryptodome.Cipher import AES, DES, DES3, Blowfish

HERE = os.path.dirname(os.path.abspath(__file__))
TWOFISH_DAT = "/usr/share/crypto++/TestData/twofishv.dat"


def hx(b):
    return b.hex().upper()


def write(name, source, cases):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("# source: %s\n" % source)
        for case in cases:
            f.write("\n")
            for k, v in case:
                f.write("%s = %s\n" % (k, v))


# ---- block oracles -------------------------------------------------------------------------

def aes_block(key):
    # The library zero-pads keys to 16 or 24 bytes (32 takes its own schedule: not here).
    assert len(key) <= 24
    padded = key + bytes((16 if len(key) <= 16 else 24) - len(key))
    c = AES.new(padded, AES.MODE_ECB)
    return c.encrypt, c.decrypt


def aes256_block(key):
    padded = key + bytes(32 - len(key))
    c = AES.new(padded, AES.MODE_ECB)
    return c.encrypt, c.decrypt


def blowfish_block(key):
    c = Blowfish.new(key, Blowfish.MODE_ECB)
    return c.encrypt, c.decrypt


def des_e(k, b):
    return DES.new(k, DES.MODE_ECB).encrypt(b)


def des_d(k, b):
    return DES.new(k, DES.MODE_ECB).decrypt(b)


def exchange(b):
    b = bytearray(b)
    b[4:8], b[8:12] = b[8:12], b[4:8]
    return bytes(b)


def lanes(block, stages):
    """stages: three (function, key) pairs; an exchange of bytes 4-7 with 8-11 between them."""
    out = bytes(block)
    for i, (fn, k) in enumerate(stages):
        out = b"".join(fn(k, out[j:j + 8]) for j in range(0, len(out), 8))
        if i < 2:
            out = exchange(out)
    return out


def lane_cipher(name, key):
    key = key + bytes(24 - len(key))
    k1, k2, k3 = key[0:8], key[8:16], key[16:24]
    if name == "2DDES":
        enc = [(des_e, k1), (des_d, k2), (des_e, k1)]
        dec = [(des_d, k1), (des_e, k2), (des_d, k1)]
    else:
        enc = [(des_e, k1), (des_d, k2), (des_e, k3)]
        dec = [(des_d, k3), (des_e, k2), (des_d, k1)]
    if name == "3TDES":
        # The third lane takes no part in the exchange: plain triple DES.
        def e(b):
            return lanes(b[:16], enc) + des_e(k3, des_d(k2, des_e(k1, b[16:])))

        def d(b):
            return lanes(b[:16], dec) + des_d(k1, des_e(k2, des_d(k3, b[16:])))
        return e, d
    return (lambda b: lanes(b, enc)), (lambda b: lanes(b, dec))


# ---- the library's additions around a block cipher -----------------------------------------

def iv_of(enc, block_size):
    return enc(b"\xff" * block_size)


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def chained(enc, dec, bs, iv, data, mode, encrypt):
    """One buffer in a chaining mode; returns (output, final feedback)."""
    f = iv
    out = bytearray()
    whole = len(data) - len(data) % bs
    if mode in ("cmChainedXor", "cmCBC"):
        for at in range(0, whole, bs):
            p = data[at:at + bs]
            if encrypt:
                x = enc(xor(p, f))
                out += x
            else:
                x = p
                out += xor(dec(x), f)
            f = xor(x, f) if mode == "cmChainedXor" else x
        if whole < len(data):
            k = enc(f)
            out += xor(data[whole:], k)
            f = xor(k, f)
    elif mode in ("cmCFB8", "cmOFB8"):
        for c in data:
            k = enc(f)
            o = c ^ k[0]
            fb = (o if encrypt else c) if mode == "cmCFB8" else k[0]
            f = f[1:] + bytes([fb])
            out.append(o)
    elif mode == "cmECB":
        assert whole == len(data)
        for at in range(0, whole, bs):
            out += (enc if encrypt else dec)(data[at:at + bs])
    elif mode in ("cmChainedXorMAC", "cmCBCMAC"):
        for at in range(0, whole, bs):
            k = enc(xor(data[at:at + bs], f))
            f = xor(k, f) if mode == "cmChainedXorMAC" else k
        if whole < len(data):
            k = enc(f)
            f = xor(k, f)
        out = bytearray(data)
    elif mode == "cmCFB8MAC":
        for c in data:
            k = enc(f)
            f = f[1:] + bytes([c ^ k[0]])
        out = bytearray(data)
    return bytes(out), f


def stream_code(enc, bs, iv, data, chunk=4096):
    """cmChainedXor encryption over a stream in 4096-byte chunks, feedback carried along."""
    out = b""
    f = iv
    for at in range(0, len(data), chunk):
        part, f = chained(enc, None, bs, f, data[at:at + chunk], "cmChainedXor", True)
        out += part
    return out


# ---- DESX ----------------------------------------------------------------------------------

DESX_SBOX = bytes.fromhex(
    "BD56EAF2A2F1AC2AB093D19C1B33FDD0" "3004B6DC7DDF324BF7CB459B31BB215A"
    "419FE1D94A4D9EDAA0682CC3275F8036" "3EEEFB951AFECEA834A913F0A63FD80C"
    "7824AF2352C16717F56690E7E807B860" "48E61E53F392A4728C08156E860084FA"
    "F47F8A4219F6DBCD148D5012BA3C064E" "ECB33511A1888E2B9499B77174D3E4BF"
    "3ADE960EBC0AED77FC376B03798962C6"
    "D7C0D27C6A8B22A35B055D0275D561E3" "188F5551AD1F0B5E85E5C25763CA3D6C"
    "B4C5CC70B291590D4720C84F58E001E2" "1638C46F3B0F6546BE7E2D7B82F940B5"
    "1D73F8EB26C787972554B128AA989DA5" "646D7AD4108144EF49D6AE2EDD765C2F"
    "A71CC909699A83CF2939B9E94CFF43AB")


def desx_post_whitening(k, pre):
    """RSA's DESX: each byte of the DES key, then of the pre-whitening key, enters an 8-byte
    register that shifts left by one byte; the new last byte is the key byte xor the table
    entry of the two bytes that were at the front."""
    w = bytearray(8)
    for b in k + pre:
        t = DESX_SBOX[w[0] ^ w[1]]
        w = w[1:] + bytearray([t ^ b])
    return bytes(w)


# ---- the files -----------------------------------------------------------------------------

def block_case(name, key, block, enc, with_iv=True):
    case = [("Cipher", name), ("Key", hx(key)), ("In", hx(block)), ("Out", hx(enc(block)))]
    if with_iv:
        case.append(("IV", hx(iv_of(enc, len(block)))))
    return case


def rijndael(rng):
    cases = []
    fips = [
        ("000102030405060708090A0B0C0D0E0F", "69C4E0D86A7B0430D8CDB78070B4C55A"),
        ("000102030405060708090A0B0C0D0E0F1011121314151617", "DDA97CA4864CDFE06EAF70A0EC0D7191"),
    ]
    pt = bytes.fromhex("00112233445566778899AABBCCDDEEFF")
    for key, out in fips:
        enc, _ = aes_block(bytes.fromhex(key))
        assert hx(enc(pt)) == out
        cases.append(block_case("Rijndael", bytes.fromhex(key), pt, enc))
    for n in (0, 1, 5, 15, 16, 17, 20, 23, 24):
        key = bytes(rng.randrange(256) for _ in range(n))
        block = bytes(rng.randrange(256) for _ in range(16))
        cases.append(block_case("Rijndael", key, block, aes_block(key)[0]))
    # A key above the key size is cut: 40 bytes act as their first 32; here on the standard
    # schedule, which the published-schedule variant must reproduce.
    write("rijndael.vec", "FIPS 197 appendix C and python3-pycryptodome AES-128/192 "
          "(shorter keys zero-padded to 16 or 24 bytes)", cases)

    cases = []
    key = bytes(range(32))
    enc, _ = aes256_block(key)
    assert hx(enc(pt)) == "8EA2B7CA516745BFEAFC49904B496089"  # FIPS 197 C.3
    cases.append(block_case("Rijndael", key, pt, enc))
    for n in (25, 28, 31, 32):
        key = bytes(rng.randrange(256) for _ in range(n))
        block = bytes(rng.randrange(256) for _ in range(16))
        cases.append(block_case("Rijndael", key, block, aes256_block(key)[0]))
    write("rijndael_standard_256.vec", "FIPS 197 appendix C.3 and python3-pycryptodome AES-256 "
          "(keys of 25 to 31 bytes zero-padded to 32): the standard schedule for long keys", cases)


def twofish():
    cases = []
    with open(TWOFISH_DAT) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 3:
                continue
            key, pt, ct = (bytes.fromhex(p) for p in parts)
            cases.append([("Cipher", "Twofish"), ("Key", hx(key)), ("In", hx(pt)), ("Out", hx(ct))])
    write("twofish_published.vec", "Crypto++ TestData/twofishv.dat (libcrypto++-utils): published Twofish",
          cases)


def blowfish(rng):
    cases = []
    zero = bytes(8)
    enc, _ = blowfish_block(zero)
    assert hx(enc(zero)) == "4EF997456198DD78"
    cases.append(block_case("Blowfish", zero, zero, enc))
    for n in (4, 7, 8, 16, 31, 56):
        key = bytes(rng.randrange(256) for _ in range(n))
        block = bytes(rng.randrange(256) for _ in range(8))
        cases.append(block_case("Blowfish", key, block, blowfish_block(key)[0]))
    write("blowfish.vec", "python3-pycryptodome Blowfish", cases)


def des(rng):
    cases = []
    k, p = bytes.fromhex("133457799BBCDFF1"), bytes.fromhex("0123456789ABCDEF")
    assert hx(des_e(k, p)) == "85E813540F0AB405"
    cases.append(block_case("1DES", k, p, lambda b: des_e(k, b)))
    # FIPS 46-3 known answers, as collected in Crypto++'s descert.dat (key, plain, cipher).
    with open("/usr/share/crypto++/TestData/descert.dat") as f:
        for i, line in enumerate(f):
            if i % 20:
                continue
            key, pt, ct = (bytes.fromhex(x) for x in line.split())
            assert des_e(key, pt) == ct
            cases.append(block_case("1DES", key, pt, lambda b, key=key: des_e(key, b)))
    for n in (3, 8):
        key = bytes(rng.randrange(256) for _ in range(n))
        block = bytes(rng.randrange(256) for _ in range(8))
        cases.append(block_case("1DES", key, block, lambda b, key=key + bytes(8 - n): des_e(key, b)))
    for n in (16, 11):
        key = bytes(rng.randrange(256) for _ in range(n))
        padded = key + bytes(16 - n)
        block = bytes(rng.randrange(256) for _ in range(8))
        c = DES3.new(padded, DES3.MODE_ECB)
        cases.append(block_case("2DES", key, block, c.encrypt))
    for n in (24, 20):
        key = bytes(rng.randrange(256) for _ in range(n))
        padded = key + bytes(24 - n)
        block = bytes(rng.randrange(256) for _ in range(8))
        c = DES3.new(padded, DES3.MODE_ECB)
        cases.append(block_case("3DES", key, block, c.encrypt))
    write("des.vec", "python3-pycryptodome DES and DES3 (two- and three-key), FIPS 46-3 known answers "
          "from Crypto++ TestData/descert.dat; short keys zero-padded", cases)

    cases = []
    zero = bytes(24)
    pt = bytes.fromhex("00112233445566778899AABBCCDDEEFF0011223344556677")
    enc, _ = lane_cipher("3TDES", zero)
    assert hx(enc(pt)) == "CB379E6DE603CC17DCD0A8A866FCA37974F4AE777AA431E8"
    cases.append(block_case("3TDES", zero, pt, enc))
    for name, bs, n in (("2DDES", 16, 16), ("3DDES", 16, 24), ("3TDES", 24, 24), ("3TDES", 24, 13)):
        key = bytes(rng.randrange(256) for _ in range(n))
        block = bytes(rng.randrange(256) for _ in range(bs))
        enc, dec = lane_cipher(name, key)
        assert dec(enc(block)) == block
        cases.append(block_case(name, key, block, enc))
    write("des_lanes.vec", "lane constructions composed by make_vectors.py from python3-pycryptodome "
          "single-DES calls", cases)

    cases = []
    # The whitening construction itself, with whitening keys given directly (RSA's published
    # example values as other libraries take them: pre, DES key, post).
    pre, k, post = (bytes.fromhex(x) for x in ("0102030405060708", "0123456789ABCDEF", "1112131415161718"))
    assert hx(xor(des_e(k, xor(b"Now is t", pre)), post)) == "CD26FCAD813DFB22"
    assert sorted(DESX_SBOX) == list(range(256))
    # R. Outerbridge's public-domain DESX (1994): DES key 0123456789ABCDEF, whitening
    # 08192A3B4C5D6E7F, the post-whitening it derives and one block it encrypts.
    key, block = bytes.fromhex("0123456789ABCDEF08192A3B4C5D6E7F"), bytes.fromhex("0123456789ABCDE7")
    post = desx_post_whitening(key[:8], key[8:])
    out = xor(des_e(key[:8], xor(block, key[8:])), post)
    assert (hx(post), hx(out)) == ("E9C2CB67AD8628FB", "1A0A3CD43EF50B52")
    cases.append([("Cipher", "DESX"), ("Key", hx(key)), ("Post", hx(post)), ("In", hx(block)), ("Out", hx(out))])
    for i in range(4):
        key = bytes(rng.randrange(256) for _ in range(16))
        block = bytes(rng.randrange(256) for _ in range(8))
        post = desx_post_whitening(key[:8], key[8:])
        out = xor(des_e(key[:8], xor(block, key[8:])), post)
        cases.append([("Cipher", "DESX"), ("Key", hx(key)), ("Post", hx(post)), ("In", hx(block)),
                      ("Out", hx(out))])
    write("desx.vec", "R. Outerbridge's public-domain DESX (1994), first case; then python3-pycryptodome "
          "DES inside the whitening, with the post-whitening key derived by make_vectors.py from "
          "RSA's DESX definition, which reproduces the first case", cases)


def modes(rng):
    cases = []
    setups = [("Rijndael", 16, bytes(rng.randrange(256) for _ in range(16)), aes_block),
              ("Blowfish", 8, bytes(rng.randrange(256) for _ in range(16)), blowfish_block),
              ("3TDES", 24, bytes(rng.randrange(256) for _ in range(24)),
               lambda k: lane_cipher("3TDES", k))]
    all_modes = ["cmChainedXor", "cmCBC", "cmCFB8", "cmOFB8", "cmECB", "cmChainedXorMAC", "cmCBCMAC",
                 "cmCFB8MAC"]
    for name, bs, key, make in setups:
        enc, dec = make(key)
        for mode in all_modes:
            for n in (0, 1, bs, 3 * bs + 5):
                if mode == "cmECB" and n % bs:
                    continue
                data = bytes(rng.randrange(256) for _ in range(n))
                for with_iv in (False, True):
                    iv = bytes(rng.randrange(256) for _ in range(bs)) if with_iv else iv_of(enc, bs)
                    out, f = chained(enc, dec, bs, iv, data, mode, True)
                    back, _ = chained(enc, dec, bs, iv, out, mode, False)
                    if not mode.endswith("MAC"):
                        assert back == data, (name, mode, n)
                    case = [("Cipher", name), ("Mode", mode), ("Key", hx(key))]
                    if with_iv:
                        case.append(("IV", hx(iv)))
                    case += [("In", hx(data)), ("Out", hx(out)), ("Feedback", hx(f))]
                    cases.append(case)
    # Standard modes against the oracle's own implementation, where they coincide.
    key = setups[0][2]
    iv = bytes(16)
    data = bytes(rng.randrange(256) for _ in range(48))
    enc, dec = aes_block(key)
    assert chained(enc, dec, 16, iv, data, "cmCBC", True)[0] == AES.new(key, AES.MODE_CBC, iv=iv).encrypt(data)
    assert chained(enc, dec, 16, iv, data, "cmCFB8", True)[0] == \
        AES.new(key, AES.MODE_CFB, iv=iv, segment_size=8).encrypt(data)
    assert chained(enc, dec, 16, iv, data, "cmCBCMAC", True)[1] == \
        AES.new(key, AES.MODE_CBC, iv=iv).encrypt(data)[-16:]
    write("modes.vec", "chaining modes composed by make_vectors.py over python3-pycryptodome AES, "
          "Blowfish and DES blocks (cmCBC, cmCFB8 and cmCBCMAC on whole blocks checked against "
          "pycryptodome's own modes); no IV line: the vector is E(FF..FF)", cases)


DEFAULT_KEY = "5B0E7A91C3D44F28A6E1907B3C5D82F46A19E0C7B28D53F1046E9A7C2B8D1E35"


def envelope(rng):
    cases = []
    methods = {"tetDES": (1, 24, 24, lambda k: lane_cipher("3TDES", k)),
               "tetBlowfish": (2, 8, 56, blowfish_block),
               "tetRijndael": (4, 16, 32, aes_block)}
    plans = [("tetDES", "", 5000), ("tetDES", "00112233445566778899AABBCCDDEEFF0011223344556677", 100),
             ("tetBlowfish", "", 4097), ("tetBlowfish", "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 17),
             ("tetRijndael", "000102030405060708090A0B0C0D0E0F1011121314151617", 100),
             ("tetRijndael", "2B7E151628AED2A6ABF7158809CF4F3C", 8193)]
    for method, key_text, n in plans:
        ordinal, bs, key_size, make = methods[method]
        text = key_text or DEFAULT_KEY
        key = bytes.fromhex(text)[:min(key_size, len(text) // 2)]
        if method == "tetRijndael":
            assert len(key) <= 24  # the 32-byte schedule has no oracle
        enc, _ = make(key)
        data = bytes(rng.randrange(256) for _ in range(n))
        body = stream_code(enc, bs, iv_of(enc, bs), data)
        sealed = b"radaruv" + (2).to_bytes(4, "little") + ordinal.to_bytes(4, "little") + body
        cases.append([("Method", method), ("KeyText", key_text or "-"), ("In", hx(data)),
                      ("Out", hx(sealed))])
    write("envelope.vec", "envelopes composed by make_vectors.py over python3-pycryptodome DES, "
          "Blowfish and AES-192 blocks (cmChainedXor in 4096-byte chunks); KeyText - is the empty "
          "key text (the default key)", cases)


# ---- Twofish, written out from its published definition ------------------------------------
# No oracle has the library's odd-subkey rule: this implementation is checked with the published
# rule against the Crypto++ vectors and with the library's rule against its reference value.

TWOFISH_Q = (
    ((8, 1, 7, 13, 6, 15, 3, 2, 0, 11, 5, 9, 14, 12, 10, 4),
     (14, 12, 11, 8, 1, 2, 3, 5, 15, 4, 10, 6, 7, 0, 9, 13),
     (11, 10, 5, 14, 6, 13, 9, 0, 12, 8, 15, 3, 2, 4, 7, 1),
     (13, 7, 15, 4, 1, 2, 6, 14, 9, 11, 3, 0, 8, 5, 12, 10)),
    ((2, 8, 11, 13, 15, 7, 6, 14, 3, 1, 9, 4, 0, 10, 12, 5),
     (1, 14, 2, 11, 4, 12, 3, 7, 6, 13, 10, 5, 15, 9, 0, 8),
     (4, 12, 7, 5, 1, 6, 9, 10, 0, 14, 13, 8, 2, 11, 3, 15),
     (11, 9, 5, 1, 12, 3, 13, 14, 6, 4, 7, 15, 2, 0, 8, 10)))
TWOFISH_MDS = ((0x01, 0xEF, 0x5B, 0x5B), (0x5B, 0xEF, 0xEF, 0x01), (0xEF, 0x5B, 0x01, 0xEF), (0xEF, 0x01, 0xEF, 0x5B))
TWOFISH_RS = ((0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E), (0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5),
              (0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19), (0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03))
M32 = 0xFFFFFFFF


def rol32(x, n):
    return ((x << n) | (x >> (32 - n))) & M32


def gf_mult(a, b, poly):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a <<= 1
        if a & 0x100:
            a ^= poly
        b >>= 1
    return r


def gf_word(matrix, column, poly):
    """The product of a byte matrix and a byte column over GF(2^8), rows packed little-endian."""
    word = 0
    for r, row in enumerate(matrix):
        b = 0
        for m, c in zip(row, column):
            b ^= gf_mult(m, c, poly)
        word |= b << (8 * r)
    return word


def twofish_q(which):
    t = TWOFISH_Q[which]
    table = []
    for x in range(256):
        a0, b0 = x >> 4, x & 15
        a1 = a0 ^ b0
        b1 = (a0 ^ ((b0 >> 1) | ((b0 << 3) & 15)) ^ (8 * a0)) & 15
        a2, b2 = t[0][a1], t[1][b1]
        a3 = a2 ^ b2
        b3 = (a2 ^ ((b2 >> 1) | ((b2 << 3) & 15)) ^ (8 * a2)) & 15
        table.append((t[3][b3] << 4) | t[2][a3])
    return table


Q0, Q1 = twofish_q(0), twofish_q(1)


def twofish_h(x, words):
    y = [(x >> (8 * i)) & 0xFF for i in range(4)]
    byte = lambda w, i: (w >> (8 * i)) & 0xFF
    k = len(words)
    if k == 4:
        y = [Q1[y[0]] ^ byte(words[3], 0), Q0[y[1]] ^ byte(words[3], 1), Q0[y[2]] ^ byte(words[3], 2),
             Q1[y[3]] ^ byte(words[3], 3)]
    if k >= 3:
        y = [Q1[y[0]] ^ byte(words[2], 0), Q1[y[1]] ^ byte(words[2], 1), Q0[y[2]] ^ byte(words[2], 2),
             Q0[y[3]] ^ byte(words[2], 3)]
    y = [Q1[Q0[Q0[y[0]] ^ byte(words[1], 0)] ^ byte(words[0], 0)],
         Q0[Q0[Q1[y[1]] ^ byte(words[1], 1)] ^ byte(words[0], 1)],
         Q1[Q1[Q0[y[2]] ^ byte(words[1], 2)] ^ byte(words[0], 2)],
         Q0[Q1[Q1[y[3]] ^ byte(words[1], 3)] ^ byte(words[0], 3)]]
    return gf_word(TWOFISH_MDS, y, 0x169)


def twofish_block(key, library_rule=True):
    """Encryption only; the key zero-padded to 16, 24 or 32 bytes as the library does."""
    key = key + bytes((16 if len(key) <= 16 else 24 if len(key) <= 24 else 32) - len(key))
    k = len(key) // 8
    words = [int.from_bytes(key[4 * i:4 * i + 4], "little") for i in range(2 * k)]
    even, odd = words[0::2], words[1::2]
    sbox_words = [0] * k
    for i in range(k):
        sbox_words[k - 1 - i] = gf_word(TWOFISH_RS, key[8 * i:8 * i + 8], 0x14D)
    subkeys = []
    for i in range(20):
        a = twofish_h(2 * i * 0x01010101, even)
        b = rol32(twofish_h((2 * i + 1) * 0x01010101, odd), 8)
        subkeys.append((a + b) & M32)
        subkeys.append(rol32((a + (b >> 1)) & M32 if library_rule else (a + 2 * b) & M32, 9))

    def encrypt(block):
        r = [int.from_bytes(block[4 * i:4 * i + 4], "little") ^ subkeys[i] for i in range(4)]
        for rnd in range(16):
            t0 = twofish_h(r[0], sbox_words)
            t1 = twofish_h(rol32(r[1], 8), sbox_words)
            f0 = (t0 + t1 + subkeys[2 * rnd + 8]) & M32
            f1 = (t0 + 2 * t1 + subkeys[2 * rnd + 9]) & M32
            r2 = rol32(r[2] ^ f0, 31)
            r3 = rol32(r[3], 1) ^ f1
            r = [r2, r3, r[0], r[1]]
        out = [r[2] ^ subkeys[4], r[3] ^ subkeys[5], r[0] ^ subkeys[6], r[1] ^ subkeys[7]]
        return b"".join(w.to_bytes(4, "little") for w in out)

    return encrypt, None


def twofish_envelope(rng):
    with open(TWOFISH_DAT) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                key, pt, ct = (bytes.fromhex(p) for p in parts)
                assert twofish_block(key, library_rule=False)[0](pt) == ct, line
    assert hx(twofish_block(bytes(16))[0](bytes(16))) == "9CCCA731B3D900D85D912173155BA26D"
    cases = []
    for key_text, n in (("", 5000), ("00112233445566778899AABBCCDDEEFF", 33)):
        text = key_text or DEFAULT_KEY
        key = bytes.fromhex(text)[:min(32, len(text) // 2)]
        enc, _ = twofish_block(key)
        data = bytes(rng.randrange(256) for _ in range(n))
        body = stream_code(enc, 16, iv_of(enc, 16), data)
        sealed = b"radaruv" + (2).to_bytes(4, "little") + (3).to_bytes(4, "little") + body
        cases.append([("Method", "tetTwoFish"), ("KeyText", key_text or "-"), ("In", hx(data)), ("Out", hx(sealed))])
    write("envelope_twofish.vec", "envelopes composed by make_vectors.py over the Twofish written out in "
          "it with the library's odd-subkey rule (checked against Crypto++ TestData/twofishv.dat with "
          "the published rule); cmChainedXor in 4096-byte chunks; KeyText - is the default key", cases)


def library():
    """The library's reference values for its own departures, where no implementation outside
    it exists; each standard counterpart is checked against the oracle here."""
    pt = bytes.fromhex("00112233445566778899AABBCCDDEEFF")
    enc, _ = aes256_block(bytes(range(32)))
    assert hx(iv_of(enc, 16)) == "E999E41D4CA770DA5387117B5D8F57EE"  # what standard AES-256 gives
    assert hx(iv_of(aes_block(bytes(16))[0], 16)) == "3F5B8CC9EA855A0AFA7347D23E8D664E"
    assert hx(aes_block(bytes(16))[0](pt)) == "C8A331FF8EDD3DB175E1545DBEFB760B"
    assert hx(iv_of(blowfish_block(bytes(range(1, 17)))[0], 8)) == "FB75396DBBD00A24"
    cases = [
        [("Cipher", "Rijndael"), ("Key", hx(bytes(range(32)))), ("IV", "2B00C238E760F6F9BC8A364E361ABF59")],
        [("Cipher", "Twofish"), ("Key", hx(bytes(16))), ("In", hx(bytes(16))),
         ("Out", "9CCCA731B3D900D85D912173155BA26D"), ("Published", "9F589F5CF6122C32B6BFEC2F2AE8C35A")],
        [("Cipher", "Twofish"), ("Key", hx(bytes(range(16)))), ("IV", "3FCBDF2B78A3EAF4487FBEBC9ABCE946")],
    ]
    write("library.vec", "the library's reference values for its own key schedules (Rijndael with "
          "32-byte keys, Twofish odd subkeys), which no outside implementation has", cases)


def main():
    rng = random.Random(20240601)
    library()
    rijndael(rng)
    twofish()
    blowfish(rng)
    des(rng)
    modes(rng)
    envelope(rng)
    twofish_envelope(random.Random(20261213))


if __name__ == "__main__":
    main()
