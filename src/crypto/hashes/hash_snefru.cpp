/*
 * Computes Snefru-256. The feeder cuts input into 32-byte blocks, and transform combines each
 * block with the 32-byte chaining value and overwrites m_digest with the result. Init zeroes the
 * chaining value and empties the feeder, Update streams data, and Finish zero-pads the tail and
 * adds one block holding the bit count.
 */
#include "crypto/hashes/hash_snefru.h"

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_Snefru, TROHash, "abc",
                      "7D033205647A2AF3DC8339F6CB25643C33EBC622D32979C4B612B02C4903031B")

namespace {

constexpr std::uint32_t sboxes[16][256] = {
#include "crypto/hashes/snefru_sboxes.inc"
};

// Each pass uses two of the 16 S-boxes, so 8 passes use all of them.
constexpr int passes = 8;

}  // namespace

TROHash_Snefru::~TROHash_Snefru() { secure_fill(m_digest, 0); }

void TROHash_Snefru::Init() {
  secure_fill(m_digest, 0);
  m_feeder.reset();
  TROHash::Init();
}

void TROHash_Snefru::transform(const std::uint8_t* data) {
  std::uint32_t block[16], input[8];
  for (int i = 0; i < 8; ++i) block[i] = input[i] = load_be32(m_digest + 4 * i);
  for (int i = 0; i < 8; ++i) block[8 + i] = load_be32(data + 4 * i);
  // The four rotations add up to 64 bits, two full turns, so every byte of each word reaches the
  // low byte that indexes the S-box.
  static constexpr int shifts[4] = {16, 8, 16, 24};
  for (int pass = 0; pass < passes; ++pass) {
    for (int shift : shifts) {
      for (int i = 0; i < 16; ++i) {
        // Words 0-1, 4-5, 8-9 and 12-13 use box 2*pass; the others use box 2*pass+1. The entry is
        // XOR-ed into both ring neighbours, i-1 and i+1 mod 16.
        const std::uint32_t entry = sboxes[2 * pass + ((i / 2) & 1)][block[i] & 0xFF];
        block[(i + 1) & 15] ^= entry;
        block[(i + 15) & 15] ^= entry;
      }
      for (std::uint32_t& w : block) w = rotr(w, shift);
    }
  }
  // Output word i is chaining word i XOR-ed with block word 15-i.
  for (int i = 0; i < 8; ++i) store_be32(m_digest + 4 * i, input[i] ^ block[15 - i]);
}

void TROHash_Snefru::Update(const void* data, std::int64_t size) {
  // A zero or negative size feeds nothing.
  if (size <= 0) return;
  m_feeder.feed(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
                [this](const std::uint8_t* block) { transform(block); });
}

// The last partial block is zero-filled; a block of its own then carries the bit count.
void TROHash_Snefru::Finish() {
  // The message length in bits is read before the padding is fed.
  const std::uint64_t bits = m_feeder.count() << 3;
  m_feeder.pad_zeros([this](const std::uint8_t* block) { transform(block); });
  std::uint8_t last[32]{};
  // The count fills the last 8 of the 32 bytes. For "abc" it is 24, so the final byte is 0x18.
  store_be64(last + 24, bits);
  transform(last);
  m_feeder.reset();
  TROHash::Finish();
}

}  // namespace rpc
