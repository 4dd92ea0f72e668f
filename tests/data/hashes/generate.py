#!/usr/bin/python3
"""Writes the hash vector files of this folder from independent implementations.

Oracles: PHP's hash() (php-cli) for MD4, MD5, SHA-1, RIPEMD, HAVAL, Snefru, Tiger and CRC-32;
node's sha.js (node-sha.js) for the first-edition SHA; Python's binascii and crcmod
(python3-crcmod) for the two CRC-16s; Crypto++'s published Square vectors (libcrypto++-utils)
for the block cipher under the Square hash. Run with Debian's own python3:

    /usr/bin/python3 tests/data/hashes/generate.py

Every file holds the published test messages and the same table of pseudo-random messages
(fixed seed) whose lengths cover 0-70 and every block boundary up to 300 bytes.
"""
import binascii
import json
import os
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
MILLION_A = ('61', 1000000)

STANDARD = [
    ('', 1),
    ('616263', 1),  # "abc"
    (b'abcdbcdecdefdefgefghfghighijhijkijkljklmjklmnklmnolmnomnopnopq'.hex(), 1),
    (b'message digest'.hex(), 1),
    (b'The quick brown fox jumps over the lazy dog'.hex(), 1),
    MILLION_A,
]


def random_messages():
    lengths = set(range(0, 71))
    for b in (96, 128, 160, 192, 224, 256, 288):
        lengths.update({b - 10, b - 9, b - 8, b - 1, b, b + 1})
    lengths.update({100, 150, 300})
    rng = random.Random(20240611)
    return [(bytes(rng.randrange(256) for _ in range(n)).hex(), 1) for n in sorted(lengths)]


MESSAGES = STANDARD + random_messages()


def expand(hex_input, repeat):
    return bytes.fromhex(hex_input) * repeat


def php_digests(algo, messages):
    script = ('$in = json_decode(stream_get_contents(STDIN), true); $out = [];'
              'foreach ($in as $m) { $out[] = hash($argv[1], str_repeat(hex2bin($m[0]), $m[1])); }'
              'echo json_encode($out);')
    result = subprocess.run(['php', '-r', script, algo], input=json.dumps(messages).encode(),
                            capture_output=True, check=True)
    return json.loads(result.stdout)


def node_sha0(messages):
    script = ('const sha = require("sha.js"); let s = ""; process.stdin.on("data", d => s += d);'
              'process.stdin.on("end", () => { const out = JSON.parse(s).map(([m, r]) =>'
              ' sha("sha").update(Buffer.from(m, "hex").toString("binary").repeat(r), "binary").digest("hex"));'
              ' process.stdout.write(JSON.stringify(out)); });')
    env = dict(os.environ, NODE_PATH='/usr/share/nodejs')
    result = subprocess.run(['node', '-e', script], input=json.dumps(messages).encode(),
                            capture_output=True, check=True, env=env)
    return json.loads(result.stdout)


def reverse_hex(text):
    return bytes.fromhex(text)[::-1].hex()


def crc16_ccitt_library(message):
    # The library's CRC-16 shifts each byte into the register (an augmented CRC started at
    # 0xFFFF); binascii's table CRC equals that for two bytes or more.
    value = binascii.crc_hqx(message[:-2], 0x1D0F) ^ int.from_bytes(message[-2:], 'big')
    return value.to_bytes(2, 'little').hex()


def crc16_arc(message):
    import crcmod.predefined
    return crcmod.predefined.mkCrcFun('crc-16')(message).to_bytes(2, 'little').hex()


def write(name, source, hash_class, messages, digests, rounds=None):
    lines = ['# source: ' + source, '']
    for (hex_input, repeat), digest in zip(messages, digests):
        lines.append('Hash = ' + hash_class)
        if rounds is not None:
            lines.append('Rounds = %d' % rounds)
        lines.append('Input = ' + hex_input.upper())
        if repeat != 1:
            lines.append('Repeat = %d' % repeat)
        lines.append('Digest = ' + digest.upper())
        lines.append('')
    with open(os.path.join(HERE, name), 'w') as f:
        f.write('\n'.join(lines))


def php_file(name, hash_class, algo, rounds=None, reverse=False):
    digests = php_digests(algo, MESSAGES)
    if reverse:
        digests = [reverse_hex(d) for d in digests]
    note = ', bytes reversed to the digest\'s little-endian order' if reverse else ''
    write(name, 'PHP hash("%s")%s' % (algo, note), hash_class, MESSAGES, digests, rounds)


def main():
    php_file('md4.vec', 'TROHash_MD4', 'md4')
    php_file('md5.vec', 'TROHash_MD5', 'md5')
    php_file('sha1.vec', 'TROHash_SHA1', 'sha1')
    for bits in (128, 160, 256, 320):
        php_file('ripemd%d.vec' % bits, 'TROHash_RipeMD%d' % bits, 'ripemd%d' % bits)
    default_passes = {128: 3, 160: 3, 192: 4, 224: 4, 256: 5}
    for bits in (128, 160, 192, 224, 256):
        for passes in (3, 4, 5):
            rounds = None if passes == default_passes[bits] else passes
            php_file('haval%d_%d.vec' % (bits, passes), 'TROHash_Haval%d' % bits,
                     'haval%d,%d' % (bits, passes), rounds)
    php_file('snefru256.vec', 'TROHash_Snefru', 'snefru256')
    php_file('tiger.vec', 'TROHash_Tiger', 'tiger192,3')
    php_file('tiger_4passes.vec', 'TROHash_Tiger', 'tiger192,4', rounds=4)
    php_file('crc32.vec', 'TROHash_CRC32', 'crc32b', reverse=True)

    write('sha0.vec', 'node sha.js, require("sha.js")("sha")', 'TROHash_SHA', MESSAGES, node_sha0(MESSAGES))

    short = [m for m in MESSAGES if len(m[0]) >= 4 and m[1] == 1]
    write('crc16_ccitt.vec', 'Python binascii.crc_hqx(m[:-2], 0x1D0F) ^ last two bytes (big-endian), '
          'written little-endian', 'TROHash_CRC16_CCITT', short,
          [crc16_ccitt_library(expand(*m)) for m in short])
    write('crc16_standard.vec', 'python3-crcmod predefined "crc-16", written little-endian',
          'TROhash_CRC16_Standard', MESSAGES, [crc16_arc(expand(*m)) for m in MESSAGES])

    lines = ['# source: Crypto++ TestData/squareva.dat (libcrypto++-utils)', '']
    with open('/usr/share/crypto++/TestData/squareva.dat') as f:
        for line in f:
            if line.strip():
                key, plain, cipher = line.split()
                lines += ['Key = ' + key, 'In = ' + plain, 'Out = ' + cipher, '']
    with open(os.path.join(HERE, 'square_cipher.vec'), 'w') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
