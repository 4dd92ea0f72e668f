/*
 * Implements the block-cipher machinery that every subclass shares around its EncryptBlock and
 * DecryptBlock. One aligned allocation holds the work block, vector, feedback and key schedule.
 * Init brackets the subclass's key set-up between PrepareInit and FinishInit. EncryptBuffer and
 * DecryptBuffer send whole blocks through EncryptBlocks and DecryptBlocks, and code a short tail
 * or byte modes as a keystream taken from E(feedback). The protection hooks check initialisation
 * and reset the feedback around each action. ProcessStream adds a cmECB path that refuses partial
 * blocks before coding anything.
 */
#include "crypto/ciphers/cipher.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using cipher_words::xor_bytes;

namespace {

constexpr std::size_t buffer_alignment = 16;

// Rounds up to a multiple of 16: 8 gives 16, 16 stays 16 and 17 gives 32.
std::size_t aligned(std::size_t n) { return (n + buffer_alignment - 1) / buffer_alignment * buffer_alignment; }

}  // namespace

namespace {
// The index of each name is its enumerator's value, so this order must match TROCipherMode.
constexpr std::string_view mode_names[] = {"cmChainedXor", "cmCBC",           "cmCFB8",   "cmOFB8",
                                           "cmECB",        "cmChainedXorMAC", "cmCBCMAC", "cmCFB8MAC"};
}  // namespace

std::string_view CipherModeName(TROCipherMode mode) {
  // A value beyond the table gives an empty view rather than reading past it.
  return mode < std::size(mode_names) ? mode_names[mode] : std::string_view();
}

// The match is exact and case-sensitive. On false, `mode` is left untouched.
bool CipherModeFromName(std::string_view name, TROCipherMode& mode) {
  for (std::size_t i = 0; i < std::size(mode_names); ++i)
    if (mode_names[i] == name) {
      mode = TROCipherMode(i);
      return true;
    }
  return false;
}

const TClass& EROCipherException::StaticClass() {
  static const TClass info{"EROCipherException", &Exception::StaticClass(),
                           &make_instance<EROCipherException>};
  return info;
}

const TClass& TROCipher::StaticClass() {
  static const TClass info{"TROCipher", &TROProtection::StaticClass(), nullptr, {}, false};
  return info;
}

// A block size of at least 1 keeps every `% b` and `/ b` in the modes defined. Negative key and
// context sizes become 0. With block 8 and context 100, each block area takes 16 bytes and the
// context takes 112: work at 0, vector at 16, feedback at 32, context at 48, 160 bytes in all.
TROCipher::TROCipher(const CipherSizes& sizes) : m_sizes(sizes) {
  m_sizes.block = std::max<std::int32_t>(m_sizes.block, 1);
  m_sizes.key = std::max<std::int32_t>(m_sizes.key, 0);
  m_sizes.context = std::max<std::int32_t>(m_sizes.context, 0);
  const std::size_t block = aligned(BlockSize());
  m_storage_size = 3 * block + aligned(ContextSize());
  m_storage = static_cast<std::uint8_t*>(::operator new(m_storage_size, std::align_val_t{buffer_alignment}));
  m_work = m_storage;
  m_vector = m_storage + block;
  m_feedback = m_storage + 2 * block;
  m_context = m_storage + 3 * block;
  // Qualified, so the base Wipe runs here and in the destructor, when no subclass part exists.
  TROCipher::Wipe();
}

TROCipher::~TROCipher() {
  TROCipher::Wipe();
  // Wipe covers only the used bytes. This also clears the alignment padding before the memory is
  // released.
  secure_fill(m_storage, 0, m_storage_size);
  ::operator delete(m_storage, std::align_val_t{buffer_alignment});
}

void TROCipher::Wipe() {
  // With flag_initialized cleared, every later action raises the not-initialized error until Init
  // runs again.
  m_flags &= ~((1u << flag_keyed_from_pass_phrase) | (1u << flag_initialized));
  for (std::uint8_t pattern : {std::uint8_t{0xAA}, std::uint8_t{0x55}}) {
    secure_fill(m_vector, pattern, BlockSize());
    secure_fill(m_feedback, pattern, BlockSize());
    secure_fill(m_work, pattern, BlockSize());
    secure_fill(m_context, pattern, ContextSize());
  }
  secure_fill(m_vector, 0xFF, BlockSize());
  secure_fill(m_feedback, 0xFF, BlockSize());
  secure_fill(m_work, 0x00, BlockSize());
  secure_fill(m_context, 0x00, ContextSize());
}

void TROCipher::SetFlag(Flag index, bool on) {
  if (on)
    m_flags |= 1u << index;
  else
    m_flags &= ~(1u << index);
}

// Initialisation is cleared first, so an Init that throws part-way leaves the cipher unusable
// rather than half-keyed. With KeySize() 32, a 40-byte key yields its first 32 bytes.
std::span<const std::uint8_t> TROCipher::PrepareInit(std::span<const std::uint8_t> key) {
  SetFlag(flag_initialized, false);
  Wipe();
  return key.first(std::min(key.size(), KeySize()));
}

void TROCipher::FinishInit(std::span<const std::uint8_t> iv) {
  if (iv.empty()) {
    // After Wipe the vector holds 0xFF bytes: it becomes E(FF..FF) under the new key.
    EncryptBlock({m_vector, BlockSize()});
  } else {
    // An iv longer than the block is accepted and only its first BlockSize() bytes are used. A
    // short one raises while the flag is still clear.
    if (iv.size() < BlockSize())
      RaiseCipherError(cipher_error_data_size,
                       format("%s needs an initialisation vector of %d bytes", {ClassName(), m_sizes.block}));
    std::memcpy(m_vector, iv.data(), BlockSize());
  }
  // The feedback starts equal to the vector, which is the state ResetFeedback treats as already
  // reset.
  std::memcpy(m_feedback, m_vector, BlockSize());
  SetFlag(flag_initialized, true);
}

void TROCipher::ResetFeedback() {
  // The feedback reached so far stays readable in the work block: that is where a MAC mode's
  // result remains once an action has finished. Feedback that is already back at the vector
  // has nothing to hand over, and copying it would overwrite a MAC still waiting there.
  if (std::memcmp(m_feedback, m_vector, BlockSize()) == 0) return;
  // The reached feedback must move to the work block before the vector overwrites it.
  std::memcpy(m_work, m_feedback, BlockSize());
  std::memcpy(m_feedback, m_vector, BlockSize());
}

void TROCipher::RaiseCipherError(std::int32_t code, std::string message) const {
  throw EROCipherException(code, std::move(message));
}

void TROCipher::RaiseNotInitialized() const {
  RaiseCipherError(cipher_error_not_initialized, format(cipher_texts::not_initialized, {ClassName()}));
}

void TROCipher::check_initialized() const {
  if (!HasFlag(flag_initialized)) RaiseNotInitialized();
}

// With chaining, each block is out = E(in xor F). For cbc, F then becomes that ciphertext. For
// chained_xor, the ciphertext is XORed into F, so F accumulates every block.
void TROCipher::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count, BlockChaining chaining,
                              std::uint8_t* feedback) {
  const std::size_t b = BlockSize();
  for (std::size_t at = 0; at < count * b; at += b) {
    if (chaining == BlockChaining::none) {
      if (out + at != in + at) std::memmove(out + at, in + at, b);
    } else {
      xor_bytes(out + at, in + at, feedback, b);
    }
    EncryptBlock({out + at, b});
    if (chaining == BlockChaining::chained_xor)
      xor_bytes(feedback, feedback, out + at, b);
    else if (chaining == BlockChaining::cbc)
      std::memcpy(feedback, out + at, b);
  }
}

// m_work serves as scratch, so after a chained run it holds the last ciphertext block. The output
// is D(block) xor F, and F is updated from the saved ciphertext exactly as EncryptBlocks did,
// keeping both directions in step.
void TROCipher::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count, BlockChaining chaining,
                              std::uint8_t* feedback) {
  const std::size_t b = BlockSize();
  std::uint8_t* const k = m_work;
  for (std::size_t at = 0; at < count * b; at += b) {
    if (chaining != BlockChaining::none) std::memcpy(k, in + at, b);  // the ciphertext, kept for the feedback
    if (out + at != in + at) std::memmove(out + at, in + at, b);
    DecryptBlock({out + at, b});
    if (chaining == BlockChaining::none) continue;
    xor_bytes(out + at, out + at, feedback, b);
    if (chaining == BlockChaining::chained_xor)
      xor_bytes(feedback, feedback, k, b);
    else
      std::memcpy(feedback, k, b);
  }
}

void TROCipher::code_ecb(const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool encrypt) {
  const std::size_t b = BlockSize();
  // A tail cannot be coded so that it decodes again; refuse before touching any byte.
  if (size % b != 0)
    RaiseCipherError(cipher_error_data_size,
                     format(cipher_texts::ecb_partial_block, {ClassName(), size, b}));
  if (encrypt)
    EncryptBlocks(in, out, size / b, BlockChaining::none, nullptr);
  else
    DecryptBlocks(in, out, size / b, BlockChaining::none, nullptr);
}

void TROCipher::decrypt_cfb8(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  // The keystream byte of each position is the first byte of E(last BlockSize() bytes of
  // feedback and ciphertext before it): every input block is known from the ciphertext, so
  // runs of them go through EncryptBlocks together.
  const std::size_t b = BlockSize();
  // Keystream bytes are produced eight ciphertext bytes at a time.
  constexpr std::size_t run = 8;
  // `line` holds the feedback followed by the run's ciphertext; `windows` the run's blocks.
  const std::size_t need = b + run + run * b;
  alignas(16) std::uint8_t local[512];
  std::unique_ptr<std::uint8_t[]> heap;
  std::uint8_t* const line = need <= sizeof local ? local : (heap = std::make_unique<std::uint8_t[]>(need)).get();
  std::uint8_t* const windows = line + b + run;
  std::memcpy(line, m_feedback, b);
  for (std::size_t at = 0; at < size; at += run) {
    const std::size_t n = std::min(run, size - at);
    std::memcpy(line + b, in + at, n);
    // Window j is line[j .. j+b), the b bytes that precede ciphertext byte at+j.
    for (std::size_t j = 0; j < n; ++j) std::memcpy(windows + j * b, line + j, b);
    EncryptBlocks(windows, windows, n, BlockChaining::none, nullptr);
    for (std::size_t j = 0; j < n; ++j) out[at + j] = std::uint8_t(line[b + j] ^ windows[j * b]);
    // The front of the line keeps its last b bytes, which are the shift register after this run,
    // even when n is below 8 on the last pass.
    std::memmove(line, line + n, b);
  }
  std::memcpy(m_feedback, line, b);
  secure_fill(line, 0, need);
}

namespace {

// Only called for cmChainedXor and cmCBC; any mode other than cmCBC maps to chained_xor.
TROCipher::BlockChaining block_chaining(TROCipherMode mode) {
  return mode == cmCBC ? TROCipher::BlockChaining::cbc : TROCipher::BlockChaining::chained_xor;
}

}  // namespace

// With size 21 and b 8, whole is 16. Two blocks are chained, and the 5 tail bytes are XORed with
// E(F).
void TROCipher::EncryptBuffer(const void* source, void* dest, std::size_t size) {
  check_initialized();
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto* out = static_cast<std::uint8_t*>(dest);
  const std::size_t b = BlockSize();
  const std::size_t whole = size - size % b;
  std::uint8_t* const f = m_feedback;
  std::uint8_t* const k = m_work;
  const std::span<std::uint8_t> work{k, b};

  switch (m_mode) {
    case cmChainedXor:
    case cmCBC:
      EncryptBlocks(in, out, whole / b, block_chaining(m_mode), f);
      if (whole < size) {
        std::memcpy(k, f, b);
        EncryptBlock(work);
        xor_bytes(out + whole, in + whole, k, size - whole);
        // E(F) is folded into the feedback so that a following call continues from a new state.
        // DecryptBuffer does the same, so both sides stay in step.
        xor_bytes(f, f, k, b);
      }
      break;
    case cmCFB8:
    case cmOFB8:
      // Each byte costs one block encryption. The register shifts left by one and takes the
      // ciphertext byte (cmCFB8) or the keystream byte (cmOFB8).
      for (std::size_t i = 0; i < size; ++i) {
        std::memcpy(k, f, b);
        EncryptBlock(work);
        const std::uint8_t c = std::uint8_t(in[i] ^ k[0]);
        std::memmove(f, f + 1, b - 1);
        f[b - 1] = m_mode == cmCFB8 ? c : k[0];
        out[i] = c;
      }
      break;
    case cmECB:
      code_ecb(in, out, size, true);
      break;
    case cmChainedXorMAC:
    case cmCBCMAC:
    case cmCFB8MAC:
      // The MAC branches there update only the feedback and never write `dest`.
      DecryptBuffer(source, dest, size);  // the MAC modes run the same way in both directions
      break;
  }
}

void TROCipher::DecryptBuffer(const void* source, void* dest, std::size_t size) {
  check_initialized();
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto* out = static_cast<std::uint8_t*>(dest);
  const std::size_t b = BlockSize();
  const std::size_t whole = size - size % b;
  std::uint8_t* const f = m_feedback;
  std::uint8_t* const k = m_work;
  const std::span<std::uint8_t> work{k, b};

  switch (m_mode) {
    case cmChainedXor:
    case cmCBC:
      DecryptBlocks(in, out, whole / b, block_chaining(m_mode), f);
      if (whole < size) {
        std::memcpy(k, f, b);
        EncryptBlock(work);
        // XOR with the same keystream undoes the encryption side's tail.
        xor_bytes(out + whole, in + whole, k, size - whole);
        xor_bytes(f, f, k, b);
      }
      break;
    case cmCFB8:
      // Decryption can batch because every register byte is already known from the ciphertext.
      // Encryption cannot, since each byte depends on the ciphertext just produced.
      decrypt_cfb8(in, out, size);
      break;
    case cmOFB8:
      for (std::size_t i = 0; i < size; ++i) {
        std::memcpy(k, f, b);
        EncryptBlock(work);
        std::memmove(f, f + 1, b - 1);
        f[b - 1] = k[0];
        out[i] = std::uint8_t(in[i] ^ k[0]);
      }
      break;
    case cmECB:
      code_ecb(in, out, size, false);
      break;
    case cmChainedXorMAC:
    case cmCBCMAC:
      // Each whole block is absorbed as E(P xor F) into F. With size 21 and b 8, two blocks count,
      // and the tail only advances F once by E(F).
      for (std::size_t at = 0; at < whole; at += b) {
        xor_bytes(k, in + at, f, b);
        EncryptBlock(work);
        if (m_mode == cmChainedXorMAC)
          xor_bytes(f, f, k, b);
        else
          std::memcpy(f, k, b);
      }
      if (whole < size) {  // the tail bytes themselves do not count
        std::memcpy(k, f, b);
        EncryptBlock(work);
        xor_bytes(f, f, k, b);
      }
      break;
    case cmCFB8MAC:
      // The register takes the would-be ciphertext byte, and the output is discarded.
      for (std::size_t i = 0; i < size; ++i) {
        std::memcpy(k, f, b);
        EncryptBlock(work);
        std::memmove(f, f + 1, b - 1);
        f[b - 1] = std::uint8_t(in[i] ^ k[0]);
      }
      break;
  }
}

// Initialisation is checked before any feedback is touched. The base StartAction sees the feedback
// already prepared.
void TROCipher::StartAction(TROProtectionAction action) {
  check_initialized();
  if (action == actWipe)
    fill_wipe_random({m_feedback, BlockSize()});  // codes that can never be decoded
  else if (action != actCalculate)
    ResetFeedback();
  TROProtection::StartAction(action);
}

// The reset runs after the base has finished. A MAC result thereby moves into the work block,
// where WorkBlock() reads it.
void TROCipher::FinishAction(TROProtectionAction action) {
  TROProtection::FinishAction(action);
  if (action == actWipe)
    fill_wipe_random({m_feedback, BlockSize()});  // codes that can never be decoded
  else if (action != actCalculate)
    ResetFeedback();
}

// On decode, the cipher runs before the chained protection. On other actions, it runs after.
// Either way the chained protection sees plain data. Data passes through uncoded when Actions()
// lacks the action.
void TROCipher::ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) {
  if (action == actDecode) {
    if (Actions().Contains(actDecode)) DecryptBuffer(data, data, size);
    TROProtection::ProcessChunk(data, size, action);
  } else {
    TROProtection::ProcessChunk(data, size, action);
    if (Actions().Contains(action)) EncryptBuffer(data, data, size);
  }
}

void TROCipher::ProcessStream(TStream* source, TStream* dest, std::int64_t size,
                              TROProtectionAction action) {
  const std::size_t b = BlockSize();
  if (m_mode != cmECB || !source) {
    TROProtection::ProcessStream(source, dest, size, action);
    return;
  }
  // ECB codes whole blocks only. A stream that would end in a tail is refused before its
  // first chunk is coded, so that a stream coded in place is never left half done.
  check_initialized();
  // A negative size means the whole stream from its start.
  if (size < 0) {
    size = source->Size();
    source->SetPosition(0);
  }
  // With size 100, 64 bytes remaining and b 16, 64 bytes are checked and pass. With 20 remaining,
  // the call raises before any chunk is coded.
  const std::int64_t available = std::min(size, std::max<std::int64_t>(source->Remaining(), 0));
  if (available % std::int64_t(b) != 0)
    RaiseCipherError(cipher_error_data_size, format(cipher_texts::ecb_partial_block, {ClassName(), available, b}));
  if (chunk_size % b == 0) {
    TROProtection::ProcessStream(source, dest, size, action);
    return;
  }
  // The same walk as the base, with chunks cut to whole blocks.
  if (!dest) dest = source;
  // With chunk_size 4096 and b 24, chunks become 170 × 24 = 4080 bytes.
  const std::size_t chunk = chunk_size / b * b;
  StartAction(action);
  // If the loop throws, the guard still runs FinishAction so the feedback is reset. Any error from
  // it is swallowed.
  struct Finish {
    TROCipher& self;
    TROProtectionAction action;
    bool done = false;
    ~Finish() {
      if (!done) {
        try {
          self.FinishAction(action);
        } catch (...) {  // the error that is already travelling wins
        }
      }
    }
  } finish{*this, action};
  auto buffer = std::make_unique<std::uint8_t[]>(chunk);
  // Positions are kept apart and re-sought before each read and write, because `dest` defaults to
  // `source` when coding in place.
  std::int64_t source_at = source->Position();
  std::int64_t dest_at = dest->Position();
  while (size > 0) {
    source->SetPosition(source_at);
    const std::size_t n = source->Read(buffer.get(), std::min<std::size_t>(chunk, std::size_t(size)));
    source_at = source->Position();
    // A stream that ends early stops the walk without raising.
    if (n == 0) break;
    ProcessChunk(buffer.get(), n, action);
    if (action != actCalculate) {
      dest->SetPosition(dest_at);
      dest->WriteBuffer(buffer.get(), n);
      dest_at = dest->Position();
    }
    size -= std::int64_t(n);
  }
  secure_fill(buffer.get(), 0, chunk);
  // The guard is disarmed first so FinishAction runs once, and any error it raises propagates.
  finish.done = true;
  FinishAction(action);
}

}  // namespace rpc
