#!/usr/bin/python3
"""Writes the constant tables of the hash library.

haval_pi_words.inc is computed here (hexadecimal digits of pi). The S-boxes of Tiger and
Snefru and the substitution of Square are published data that cannot be derived; they are
copied from reference implementations installed as Debian packages (librhash0 for Tiger and
Snefru, libcrypto++8 for Square), located by their first published words. The vector tests
check every table through the digests of those references.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
LIB = '/usr/lib/x86_64-linux-gnu/'


def pi_words(count):
    def arctan_inv(x, one):
        total = term = one // x
        n, sign = 1, -1
        while term:
            term //= x * x
            n += 2
            total += sign * (term // n)
            sign = -sign
        return total
    bits = count * 32 + 64
    one = 1 << bits
    pi = 4 * (4 * arctan_inv(5, one) - arctan_inv(239, one))
    frac = pi - (3 << bits)
    return [(frac >> (bits - 32 * (i + 1))) & 0xFFFFFFFF for i in range(count)]


def find(library, first_bytes, size):
    data = open(LIB + library, 'rb').read()
    at = data.find(first_bytes)
    if at < 0:
        raise SystemExit('table not found in ' + library)
    return data[at:at + size]


def boxes(words, box_size, per_line, fmt):
    lines = []
    for b in range(len(words) // box_size):
        box = words[b * box_size:(b + 1) * box_size]
        lines.append('    {')
        for i in range(0, box_size, per_line):
            lines.append('        ' + ', '.join(fmt % w for w in box[i:i + per_line]) + ',')
        lines.append('    },')
    return lines


def write(name, header, lines):
    with open(os.path.join(HERE, name), 'w') as f:
        f.write('\n'.join(header + lines) + '\n')


def main():
    words = pi_words(136)
    assert words[0] == 0x243F6A88 and words[8] == 0x452821E6
    write('haval_pi_words.inc',
          ['// The first 136 32-bit words of the fraction of pi: the HAVAL initial value (8 words) and',
           '// the constants of passes 2 to 5 (32 words each).'],
          ['    ' + ', '.join('0x%08X' % w for w in words[i:i + 8]) + ',' for i in range(0, 136, 8)])

    tiger = struct.unpack('<1024Q', find('librhash.so.0', struct.pack('<Q', 0x02AAB17CF7E90C5E), 8192))
    write('tiger_sboxes.inc',
          ['// The four S-boxes of Tiger (Anderson, Biham 1996), 256 64-bit words each, as published with',
           '// the algorithm.'],
          boxes(tiger, 256, 4, '0x%016X'))

    snefru = struct.unpack('<4096I', find('librhash.so.0', struct.pack('<I', 0x64F9001B), 16384))
    write('snefru_sboxes.inc',
          ['// The sixteen standard S-boxes of Snefru (Merkle 1990), 256 32-bit words each, two per pass,',
           '// as published with the algorithm.'],
          boxes(snefru, 256, 8, '0x%08X'))

    square = find('libcryptopp.so.8', bytes([0xB1, 0xCE, 0xC3, 0x95, 0x5A, 0xAD, 0xE7, 0x02]), 256)
    assert sorted(square) == list(range(256))
    write('square_sbox.inc',
          ['// The substitution of the Square block cipher (Daemen, Knudsen, Rijmen 1997): inversion in',
           '// GF(2^8) modulo x^8+x^7+x^6+x^5+x^4+x^2+1 followed by the cipher\'s affine map.'],
          ['    ' + ', '.join('0x%02X' % b for b in square[i:i + 16]) + ',' for i in range(0, 256, 16)])


if __name__ == '__main__':
    main()
