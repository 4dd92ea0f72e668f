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


if __name__ == "__main__":
    main()
