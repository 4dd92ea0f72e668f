// The DES family: DES rounds with merged S-box/permutation tables, triple DES with one initial
// and final permutation per block, the lane constructions and DESX.
#include "crypto/ciphers/cipher_des.h"

#include <array>
#include <cstring>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

// FIPS 46-3 tables. Bit positions count from 1 at the most significant bit.
constexpr std::uint8_t sboxes[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6,  12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0,  15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};
// P sends input bit p_perm[j] to output bit j+1; only make_sp reads it.
constexpr std::uint8_t p_perm[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                     2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Output bit j+1 of the initial permutation takes input bit ip_perm[j]; make_perm builds both the
// forward and the inverse tables from this one array.
constexpr std::uint8_t ip_perm[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                      57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// PC-1 lists no multiple of 8, so the low bit of each key byte is never read, and keys that differ
// only there give the same schedules.
constexpr std::uint8_t pc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                  10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                  63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                  14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Picks the 48 subkey bits from the 56 bits of C and D, numbered from 1 at the top of C.
constexpr std::uint8_t pc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                  23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                  41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                  44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, so after round 16 C and D are back at their starting rotation.
constexpr std::uint8_t shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-box i followed by the permutation P, indexed by the 6 input bits.
constexpr std::array<std::array<std::uint32_t, 64>, 8> make_sp() {
  std::array<std::array<std::uint32_t, 64>, 8> sp{};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 64; ++b) {
      // The outer bits pick the row and the middle four bits the column: b = 33 (100001) gives row
      // 3, column 0, entry 48.
      const int row = ((b >> 4) & 2) | (b & 1), col = (b >> 1) & 0xF;
      // The four output bits of S-box i land at bits 4i+1 to 4i+4, counted from the top, where P
      // expects them.
      const std::uint32_t pre = std::uint32_t(sboxes[i][row * 16 + col]) << (28 - 4 * i);
      std::uint32_t out = 0;
      for (int j = 0; j < 32; ++j)
        if ((pre >> (32 - p_perm[j])) & 1) out |= 1u << (31 - j);
      sp[i][b] = out;
    }
  return sp;
}

// A 64-bit permutation as 16 tables, one per input nibble.
using NibblePerm = std::array<std::array<std::uint64_t, 16>, 16>;

constexpr NibblePerm make_perm(bool inverse) {
  std::uint8_t table[64]{};
  for (int j = 0; j < 64; ++j) {
    // The inverse table swaps positions and values: IP output bit 1 is input bit 58, so the final
    // permutation sends input bit 1 to output bit 58.
    if (inverse)
      table[ip_perm[j] - 1] = std::uint8_t(j + 1);
    else
      table[j] = ip_perm[j];
  }
  NibblePerm perm{};
  for (int j = 0; j < 64; ++j) {
    const int from = table[j] - 1;  // input bit, counted from the top
    // Every nibble value with that input bit set gets the output bit. For IP, bit 58 is the second
    // bit of nibble 14, so the values of perm[14] with 0x4 set gain the top output bit.
    for (int v = 0; v < 16; ++v)
      if ((v >> (3 - from % 4)) & 1) perm[from / 4][v] |= std::uint64_t(1) << (63 - j);
  }
  return perm;
}

constexpr auto sp = make_sp();
constexpr NibblePerm initial_perm = make_perm(false);
constexpr NibblePerm final_perm = make_perm(true);

inline std::uint64_t permute(const NibblePerm& perm, std::uint64_t x) {
  std::uint64_t out = 0;
  // Nibble 0 is the top four bits. Each output bit comes from exactly one input bit, so OR-ing one
  // lookup per nibble moves all 64 bits in 16 steps.
  for (int n = 0; n < 16; ++n) out |= perm[n][(x >> (60 - 4 * n)) & 0xF];
  return out;
}

// The f function. Expansion chunk i of R is rotl(R, 4i + 5) & 63, so rotr(R, 3) holds the
// even chunks and rotl(R, 1) the odd ones, one per byte, matching the key words' layout.
inline std::uint32_t f(std::uint32_t r, const std::uint32_t* k) {
  // Key word 0 holds the even subkey chunks and word 1 the odd ones, one chunk per byte with its
  // top two bits zero, so after the XOR each & 63 drops only extra bits of R.
  const std::uint32_t even = rotr(r, 3) ^ k[0], odd = rotl(r, 1) ^ k[1];
  // Byte 3 of even feeds sp[0], byte 3 of odd feeds sp[1], and so on down, so S-box i always sees
  // chunk i.
  return sp[0][(even >> 24) & 63] ^ sp[2][(even >> 16) & 63] ^ sp[4][(even >> 8) & 63] ^ sp[6][even & 63] ^
         sp[1][(odd >> 24) & 63] ^ sp[3][(odd >> 16) & 63] ^ sp[5][(odd >> 8) & 63] ^ sp[7][odd & 63];
}

// The 16 rounds; the halves come out exchanged, ready for the final permutation or for the
// rounds of the next key.
inline void rounds(std::uint32_t& l, std::uint32_t& r, const std::uint32_t* ks) {
  // Each pass is two rounds of two key words each, so a schedule spans 32 words; updating l and r
  // in turn stands in for the per-round swap.
  for (int i = 0; i < 32; i += 4) {
    l ^= f(r, ks + i);
    r ^= f(l, ks + i + 2);
  }
  std::swap(l, r);
}

// DES with up to three schedules in a row (E-D-E and friends), one IP and one FP.
inline void des(std::uint8_t* block, const std::uint32_t* k1, const std::uint32_t* k2 = nullptr,
                const std::uint32_t* k3 = nullptr) {
  // Between schedules FP and IP would cancel, so chaining the rounds on l and r gives the same
  // result as separate DES calls; with k2 and k3 null this is single DES.
  const std::uint64_t x = permute(initial_perm, load_be64(block));
  std::uint32_t l = std::uint32_t(x >> 32), r = std::uint32_t(x);
  rounds(l, r, k1);
  if (k2) rounds(l, r, k2);
  if (k3) rounds(l, r, k3);
  store_be64(block, permute(final_perm, std::uint64_t(l) << 32 | r));
}

// Swaps word 1 of lane 1 with word 0 of lane 2: bytes 4-7 with bytes 8-11.
inline void exchange(std::uint8_t* block) {
  // Uses a 4-byte temporary; the block must hold at least 12 bytes.
  std::uint8_t t[4];
  std::memcpy(t, block + 4, 4);
  std::memcpy(block + 4, block + 8, 4);
  std::memcpy(block + 8, t, 4);
}

// A stage of the lane constructions: DES with one schedule on each of `lanes` lanes.
inline void each_lane(std::uint8_t* block, int lanes, const std::uint32_t* ks) {
  // Lane i is bytes 8i to 8i+7, each one a full DES with its own IP and FP.
  for (int i = 0; i < lanes; ++i) des(block + 8 * i, ks);
}

inline void lanes_three_stages(std::uint8_t* block, int lanes, const std::uint32_t* a, const std::uint32_t* b,
                               const std::uint32_t* c) {
  // Decryption runs the stages in reverse with inverse schedules; the exchange between them is its
  // own inverse, so the same function serves both ways.
  each_lane(block, lanes, a);
  exchange(block);
  each_lane(block, lanes, b);
  exchange(block);
  each_lane(block, lanes, c);
}

// RSA's DESX substitution table, a permutation of the bytes.
constexpr std::uint8_t desx_sbox[256] = {
    0xBD, 0x56, 0xEA, 0xF2, 0xA2, 0xF1, 0xAC, 0x2A, 0xB0, 0x93, 0xD1, 0x9C, 0x1B, 0x33, 0xFD, 0xD0,
    0x30, 0x04, 0xB6, 0xDC, 0x7D, 0xDF, 0x32, 0x4B, 0xF7, 0xCB, 0x45, 0x9B, 0x31, 0xBB, 0x21, 0x5A,
    0x41, 0x9F, 0xE1, 0xD9, 0x4A, 0x4D, 0x9E, 0xDA, 0xA0, 0x68, 0x2C, 0xC3, 0x27, 0x5F, 0x80, 0x36,
    0x3E, 0xEE, 0xFB, 0x95, 0x1A, 0xFE, 0xCE, 0xA8, 0x34, 0xA9, 0x13, 0xF0, 0xA6, 0x3F, 0xD8, 0x0C,
    0x78, 0x24, 0xAF, 0x23, 0x52, 0xC1, 0x67, 0x17, 0xF5, 0x66, 0x90, 0xE7, 0xE8, 0x07, 0xB8, 0x60,
    0x48, 0xE6, 0x1E, 0x53, 0xF3, 0x92, 0xA4, 0x72, 0x8C, 0x08, 0x15, 0x6E, 0x86, 0x00, 0x84, 0xFA,
    0xF4, 0x7F, 0x8A, 0x42, 0x19, 0xF6, 0xDB, 0xCD, 0x14, 0x8D, 0x50, 0x12, 0xBA, 0x3C, 0x06, 0x4E,
    0xEC, 0xB3, 0x35, 0x11, 0xA1, 0x88, 0x8E, 0x2B, 0x94, 0x99, 0xB7, 0x71, 0x74, 0xD3, 0xE4, 0xBF,
    0x3A, 0xDE, 0x96, 0x0E, 0xBC, 0x0A, 0xED, 0x77, 0xFC, 0x37, 0x6B, 0x03, 0x79, 0x89, 0x62, 0xC6,
    0xD7, 0xC0, 0xD2, 0x7C, 0x6A, 0x8B, 0x22, 0xA3, 0x5B, 0x05, 0x5D, 0x02, 0x75, 0xD5, 0x61, 0xE3,
    0x18, 0x8F, 0x55, 0x51, 0xAD, 0x1F, 0x0B, 0x5E, 0x85, 0xE5, 0xC2, 0x57, 0x63, 0xCA, 0x3D, 0x6C,
    0xB4, 0xC5, 0xCC, 0x70, 0xB2, 0x91, 0x59, 0x0D, 0x47, 0x20, 0xC8, 0x4F, 0x58, 0xE0, 0x01, 0xE2,
    0x16, 0x38, 0xC4, 0x6F, 0x3B, 0x0F, 0x65, 0x46, 0xBE, 0x7E, 0x2D, 0x7B, 0x82, 0xF9, 0x40, 0xB5,
    0x1D, 0x73, 0xF8, 0xEB, 0x26, 0xC7, 0x87, 0x97, 0x25, 0x54, 0xB1, 0x28, 0xAA, 0x98, 0x9D, 0xA5,
    0x64, 0x6D, 0x7A, 0xD4, 0x10, 0x81, 0x44, 0xEF, 0x49, 0xD6, 0xAE, 0x2E, 0xDD, 0x76, 0x5C, 0x2F,
    0xA7, 0x1C, 0xC9, 0x09, 0x69, 0x9A, 0x83, 0xCF, 0x29, 0x39, 0xB9, 0xE9, 0x4C, 0xFF, 0x43, 0xAB,
};

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_1DES, TROCipher, "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405")
RPC_DEFINE_CIPHER_CLASS(TROCipher_2DES, TROCipher_1DES, "AECD2E4882528CC7049248BF04F64E58",
                        "4C7457C39DE0A74D", "41EF7F370BB9CF8B")
RPC_DEFINE_CIPHER_CLASS(TROCipher_3DES, TROCipher_1DES, "BB0EAA9C1E23DE2D224C831B53877D8913CD0D70410EA3CB",
                        "A59F9B97BDCD6A8D", "A8547CBF74CBA2CF")
RPC_DEFINE_CIPHER_CLASS(TROCipher_2DDES, TROCipher_2DES, "4F448C22364D252118F88B0379288143",
                        "69A85813EFD49F58026BBDD0E29CEF07", "8D36AE40C199787396A54A64874ABEA0")
RPC_DEFINE_CIPHER_CLASS(TROCipher_3DDES, TROCipher_3DES, "AC8DAD5EFAE2724C4F0FF36C78F77E078F426175088B458F",
                        "A5B79E78E20BAADEC39C2734DC3AD73E", "59E4A04913A327F09606E5DAF73368EC")
RPC_DEFINE_CIPHER_CLASS(TROCipher_3TDES, TROCipher_3DES, "000000000000000000000000000000000000000000000000",
                        "00112233445566778899AABBCCDDEEFF0011223344556677",
                        "CB379E6DE603CC17DCD0A8A866FCA37974F4AE777AA431E8")
RPC_DEFINE_CIPHER_CLASS(TROCipher_DESX, TROCipher_1DES, "0123456789ABCDEF08192A3B4C5D6E7F",
                        "0123456789ABCDE7", "1A0A3CD43EF50B52")

void TROCipher_1DES::MakeSchedule(int index, const std::uint8_t* key, bool decrypt) {
  // Bit p of the key, counted from 1 at the top, sits at shift 64 - p; the 56 selected bits fill
  // cd from the top down.
  const std::uint64_t k = load_be64(key);
  std::uint64_t cd = 0;
  for (int j = 0; j < 56; ++j) cd = cd << 1 | ((k >> (64 - pc1[j])) & 1);
  // C is the top 28 bits of cd and D the low 28.
  std::uint32_t c = std::uint32_t(cd >> 28), d = std::uint32_t(cd & 0xFFFFFFF);
  std::uint32_t* ks = Schedule(index);
  for (int round = 0; round < 16; ++round) {
    const int n = shifts[round];
    // A rotation within 28 bits; the mask drops whatever the left shift pushed past bit 28.
    c = ((c << n) | (c >> (28 - n))) & 0xFFFFFFF;
    d = ((d << n) | (d >> (28 - n))) & 0xFFFFFFF;
    const std::uint64_t both = std::uint64_t(c) << 28 | d;
    std::uint64_t sub = 0;
    // pc2 counts from 1 at the top of the 56-bit C||D, hence the shift 56 - p.
    for (int j = 0; j < 48; ++j) sub = sub << 1 | ((both >> (56 - pc2[j])) & 1);
    std::uint32_t chunk[8];
    // Chunk i is 6-bit group i of the subkey, top group first, and it feeds S-box i.
    for (int i = 0; i < 8; ++i) chunk[i] = std::uint32_t(sub >> (42 - 6 * i)) & 63;
    // A decryption schedule stores the round keys backwards: round 0's pair goes to words 30 and
    // 31, so rounds() with it undoes encryption.
    const int at = 2 * (decrypt ? 15 - round : round);
    // Even chunks go in word 0 and odd ones in word 1, one per byte from the top, which is the
    // layout f reads.
    ks[at] = chunk[0] << 24 | chunk[2] << 16 | chunk[4] << 8 | chunk[6];
    ks[at + 1] = chunk[1] << 24 | chunk[3] << 16 | chunk[5] << 8 | chunk[7];
    // Key-derived values on the stack are wiped with secure_fill each round and once more at the
    // end.
    secure_fill(chunk, 0, sizeof chunk);
    secure_fill(&sub, 0, sizeof sub);
  }
  secure_fill(&c, 0, sizeof c);
  secure_fill(&d, 0, sizeof d);
}

void TROCipher_1DES::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<8> k(PrepareInit(key));
  // Schedule 0 encrypts and schedule 1 decrypts, both from the same 8 bytes.
  MakeSchedule(0, k.data(), false);
  MakeSchedule(1, k.data(), true);
  FinishInit(iv);
}

void TROCipher_1DES::EncryptBlock(std::span<std::uint8_t> block) { des(block.data(), Schedule(0)); }
void TROCipher_1DES::DecryptBlock(std::span<std::uint8_t> block) { des(block.data(), Schedule(1)); }

void TROCipher_2DES::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<16> k(PrepareInit(key));
  // Bytes 0-7 are key 1 and bytes 8-15 key 2. Schedules 0 and 1 give E1 and D2 for encryption;
  // schedules 2 and 3 give D1 and E2 for decryption.
  MakeSchedule(0, k.data(), false);
  MakeSchedule(1, k.data() + 8, true);
  MakeSchedule(2, k.data(), true);
  MakeSchedule(3, k.data() + 8, false);
  FinishInit(iv);
}

void TROCipher_2DES::EncryptBlock(std::span<std::uint8_t> block) {
  // E1, D2, E1. The decryption below runs D1, E2, D1, the same steps inverted and in reverse
  // order.
  des(block.data(), Schedule(0), Schedule(1), Schedule(0));
}
void TROCipher_2DES::DecryptBlock(std::span<std::uint8_t> block) {
  des(block.data(), Schedule(2), Schedule(3), Schedule(2));
}

void TROCipher_3DES::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<24> k(PrepareInit(key));
  // Schedules 0-2 are E1, D2, E3 for encryption, and 3-5 are D3, E2, D1, their inverses in reverse
  // order. With three equal parts, E-D-E reduces to single DES.
  MakeSchedule(0, k.data(), false);
  MakeSchedule(1, k.data() + 8, true);
  MakeSchedule(2, k.data() + 16, false);
  MakeSchedule(3, k.data() + 16, true);
  MakeSchedule(4, k.data() + 8, false);
  MakeSchedule(5, k.data(), true);
  FinishInit(iv);
}

void TROCipher_3DES::EncryptBlock(std::span<std::uint8_t> block) {
  des(block.data(), Schedule(0), Schedule(1), Schedule(2));
}
void TROCipher_3DES::DecryptBlock(std::span<std::uint8_t> block) {
  des(block.data(), Schedule(3), Schedule(4), Schedule(5));
}

// The lane constructions are the library's own: triple DES run lane by lane with the middle
// word of the first two lanes exchanged between the stages, so that those lanes do not stay
// independent DES blocks.
void TROCipher_2DDES::EncryptBlock(std::span<std::uint8_t> block) {
  // Stages are E1, D2, E1 forward and D1, E2, D1 back, with schedules 0-3 in the roles that the
  // 2DES Init gives them.
  lanes_three_stages(block.data(), 2, Schedule(0), Schedule(1), Schedule(0));
}
void TROCipher_2DDES::DecryptBlock(std::span<std::uint8_t> block) {
  lanes_three_stages(block.data(), 2, Schedule(2), Schedule(3), Schedule(2));
}

void TROCipher_3DDES::EncryptBlock(std::span<std::uint8_t> block) {
  // Schedules 0-2 run forward and 3-5 back, in the roles set by the 3DES Init.
  lanes_three_stages(block.data(), 2, Schedule(0), Schedule(1), Schedule(2));
}
void TROCipher_3DDES::DecryptBlock(std::span<std::uint8_t> block) {
  lanes_three_stages(block.data(), 2, Schedule(3), Schedule(4), Schedule(5));
}

// The third lane is never exchanged (there is no exchange between lanes 2 and 3): it is
// plain three-key triple DES. Envelope peers of the DES method depend on exactly this.
void TROCipher_3TDES::EncryptBlock(std::span<std::uint8_t> block) {
  lanes_three_stages(block.data(), 2, Schedule(0), Schedule(1), Schedule(2));
  // Lane 3 is bytes 16-23. One des call chains all three schedules, which equals three separate
  // stages because this lane takes no part in the exchange.
  des(block.data() + 16, Schedule(0), Schedule(1), Schedule(2));
}
void TROCipher_3TDES::DecryptBlock(std::span<std::uint8_t> block) {
  lanes_three_stages(block.data(), 2, Schedule(3), Schedule(4), Schedule(5));
  des(block.data() + 16, Schedule(3), Schedule(4), Schedule(5));
}

void TROCipher_DESX::DerivePostWhitening(const std::uint8_t* des_key, const std::uint8_t* pre_whitening,
                                         std::uint8_t* post_whitening) {
  // Each key byte in turn (the DES key, then the pre-whitening key) shifts the 8-byte result
  // left by one byte and enters at the end, XORed with the table entry of the two bytes that
  // were at the front. The key byte stays outside the table index: that is RSA's derivation.
  std::memset(post_whitening, 0, 8);
  for (int i = 0; i < 16; ++i) {
    // Sixteen steps pass through an 8-byte buffer, so the zero start is shifted out completely.
    // The result is the last eight bytes entered, each XORed with a table value fixed by the state
    // before it.
    const std::uint8_t in = i < 8 ? des_key[i] : pre_whitening[i - 8];
    const std::uint8_t t = desx_sbox[post_whitening[0] ^ post_whitening[1]];
    // memmove rather than memcpy, because the source and destination overlap.
    std::memmove(post_whitening, post_whitening + 1, 7);
    post_whitening[7] = std::uint8_t(t ^ in);
  }
}

void TROCipher_DESX::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<16> k(PrepareInit(key));
  MakeSchedule(0, k.data(), false);
  MakeSchedule(1, k.data(), true);
  // Bytes 0-7 of the whitening area hold the pre-whitening key (key bytes 8-15), and bytes 8-15
  // hold the derived post-whitening key. Offset 256 is the size of two 32-word schedules.
  std::uint8_t* whitening = Context() + 256;
  std::memcpy(whitening, k.data() + 8, 8);
  DerivePostWhitening(k.data(), k.data() + 8, whitening + 8);
  FinishInit(iv);
}

void TROCipher_DESX::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint8_t* whitening = Context() + 256;
  // Pre-whitening comes before DES and post-whitening after it; decryption applies them the other
  // way round with the decryption schedule.
  xor_bytes(block.data(), block.data(), whitening, 8);
  des(block.data(), Schedule(0));
  xor_bytes(block.data(), block.data(), whitening + 8, 8);
}

void TROCipher_DESX::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint8_t* whitening = Context() + 256;
  xor_bytes(block.data(), block.data(), whitening + 8, 8);
  des(block.data(), Schedule(1));
  xor_bytes(block.data(), block.data(), whitening, 8);
}

}  // namespace rpc
