// The common cipher: the key-independent machinery every block cipher of the library shares
// (block, vector, feedback and key-schedule buffers, the eight chaining modes, key set-up from
// raw bytes or a pass phrase, wiping) around the block transformation a subclass supplies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crypto/formats/protection.h"
#include "crypto/formats/wipe.h"
#include "crypto/hashes/hash.h"
#include "runtime/exception.h"
#include "runtime/ref_counted.h"

namespace rpc {


// Sizes in bytes, fixed per class and known before any instance exists.
struct CipherSizes {
  std::int32_t block = 0;
  std::int32_t key = 0;    // the largest key; longer keys are cut
  std::int32_t context = 0;  // key schedule and algorithm state
};

// A cipher class's known answer (its SelfTestData), a case of its test vectors: under `key`
// the whole blocks of `plain`, each encrypted alone (cmECB), give `cipher`. The vector is set
// to zeros, so that a keystream cipher's case starts with its first keystream byte. All three
// are hexadecimal.
struct CipherSelfTest {
  std::string_view key;
  std::string_view plain;
  std::string_view cipher;
};

enum TROCipherMode : std::uint8_t {
  cmChainedXor,     // X = E(P xor F), F = X xor F; a short tail is coded with E(F) as keystream
  cmCBC,            // X = E(P xor F), F = X; tail as cmChainedXor
  cmCFB8,           // 8-bit cipher feedback
  cmOFB8,           // 8-bit output feedback
  cmECB,            // each block alone; only whole blocks
  cmChainedXorMAC,  // cmChainedXor for its feedback only, the data is left as it is
  cmCBCMAC,         // cmCBC for its feedback only
  cmCFB8MAC,        // cmCFB8 for its feedback only
};

// The mode's name as the library spells it ("cmCBC"); CipherModeFromName is the reverse and
// answers false for a name that is no mode.
std::string_view CipherModeName(TROCipherMode mode);
bool CipherModeFromName(std::string_view name, TROCipherMode& mode);

// The cipher library's own error, outside the framework's EROException family.
class EROCipherException : public Exception {
public:
  EROCipherException() = default;
  EROCipherException(std::int32_t error_code, std::string message)
      : Exception(std::move(message)), m_error_code(error_code) {}
  static const TClass& StaticClass();
  const TClass& ClassType() const override { return StaticClass(); }

  std::int32_t ErrorCode() const { return m_error_code; }

protected:
  void throw_self() const override { throw *this; }

private:
  std::int32_t m_error_code = 0;
};

// Error codes of EROCipherException.
inline constexpr std::int32_t cipher_error_key_size = 1;     // a key the algorithm cannot use
inline constexpr std::int32_t cipher_error_data_size = 2;    // data the mode cannot code
inline constexpr std::int32_t cipher_error_not_initialized = 3;

// A cipher is reference-counted (RefPtr) and used by one thread at a time. A subclass declares
// itself with RPC_CIPHER_CLASS and defines itself with RPC_DEFINE_CIPHER_CLASS (below), which
// carries its known answer; it declares `static constexpr CipherSizes sizes{...}`, passes it to
// this constructor, and overrides Init, EncryptBlock and DecryptBlock; a keystream cipher also
// overrides ResetFeedback. Its Init must start with PrepareInit and end with FinishInit. The
// base destructor wipes the base buffers; a subclass that keeps key material of its own wipes
// it in its own destructor.
class TROCipher : public TROProtection {
  RPC_CLASS(TROCipher)
public:
  enum Flag : std::uint32_t {
    flag_keyed_from_pass_phrase = 0,
    flag_initialized = 1,
  };

  TROCipher(const TROCipher&) = delete;
  TROCipher& operator=(const TROCipher&) = delete;
  ~TROCipher() override;

  // The key schedule is built from the first key bytes (at most KeySize(); a longer key is cut
  // silently). Without an `iv` the vector becomes the encryption of one block of 0xFF bytes
  // under the new key; with one, its first BlockSize() bytes (it must hold that many).
  virtual void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) = 0;
  // The key is the digest of the pass phrase under the key-hash class (RIPEMD-256 by default),
  // as many bytes of it as the key size takes; the digest left in the hash object is then
  // encrypted over, so the key does not stay behind there.
  void InitKey(std::string_view pass_phrase, std::span<const std::uint8_t> iv = {});

  // The hash InitKey derives keys with, a TROHash descendant. Changing it drops the hash object
  // but keeps the key.
  const TClass& HashClass() const;
  void SetHashClass(const TClass& hash_class);
  // The hash object of the key-hash class, made on first use.
  RefPtr<TROHash> Hash();

  // The class's own known-answer case; RunCipherSelfTest runs it.
  virtual const CipherSelfTest& SelfTestData() const = 0;

  // One block of exactly BlockSize() bytes, in place, without chaining.
  virtual void EncryptBlock(std::span<std::uint8_t> block) = 0;
  virtual void DecryptBlock(std::span<std::uint8_t> block) = 0;

  // How a run of whole blocks is chained: not at all (cmECB), as cmCBC (the feedback becomes
  // the last ciphertext) or as cmChainedXor (the ciphertext is added to the feedback).
  enum class BlockChaining : std::uint8_t { none, cbc, chained_xor };
  // `count` whole blocks from `in` to `out`, which are the same buffer or do not overlap. With
  // chaining, `feedback` (BlockSize() bytes) is the feedback before the first block and after
  // the last one; without, it is not used. The modes hand whole runs of blocks here; the base
  // codes them one by one through EncryptBlock and DecryptBlock, and an algorithm that can keep
  // several blocks in flight overrides them (decryption needs only the ciphertext to know each
  // block's feedback, so every chaining decrypts in parallel).
  virtual void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count, BlockChaining chaining,
                             std::uint8_t* feedback);
  virtual void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count, BlockChaining chaining,
                             std::uint8_t* feedback);

  // Code `size` bytes in the current mode; `source` and `dest` may be the same buffer. Raise
  // the not-initialized error (code 3) before Init, and in cmECB refuse a size that is not a
  // whole number of blocks, since the tail could not be decoded again.
  void EncryptBuffer(const void* source, void* dest, std::size_t size);
  void DecryptBuffer(const void* source, void* dest, std::size_t size);

  // Restarts the chaining from the initialisation vector; the feedback reached so far moves
  // to the work block, where a MAC mode leaves its result. Feedback already equal to the
  // vector leaves both buffers as they are, so a second reset keeps that result.
  virtual void ResetFeedback();
  // Forgets the key: the flags are cleared and every buffer overwritten (0xAA, then 0x55), then
  // the vector and feedback are set to 0xFF and the work block and key schedule to zero.
  virtual void Wipe();

  TROCipherMode Mode() const { return m_mode; }
  void SetMode(TROCipherMode mode) { m_mode = mode; }

  std::uint32_t Flags() const { return m_flags; }
  bool HasFlag(Flag index) const { return (m_flags >> index) & 1u; }
  virtual void SetFlag(Flag index, bool on);
  bool Initialized() const { return HasFlag(flag_initialized); }

  const CipherSizes& Sizes() const { return m_sizes; }
  std::size_t BlockSize() const { return static_cast<std::size_t>(m_sizes.block); }
  std::size_t KeySize() const { return static_cast<std::size_t>(m_sizes.key); }
  std::size_t ContextSize() const { return static_cast<std::size_t>(m_sizes.context); }

  std::span<const std::uint8_t> InitVector() const { return {m_vector, BlockSize()}; }
  std::span<const std::uint8_t> Feedback() const { return {m_feedback, BlockSize()}; }
  std::span<const std::uint8_t> WorkBlock() const { return {m_work, BlockSize()}; }

  // Overrides of the protection hooks: a cipher must be initialised before any action, each
  // action starts and ends with fresh feedback (actWipe with random feedback, actCalculate
  // with the feedback as it is), and a chained protection sees plain data in both directions.
  void StartAction(TROProtectionAction action) override;
  void FinishAction(TROProtectionAction action) override;
  void ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) override;
  // As the base, except in cmECB: a stream that does not hold whole blocks is refused before
  // anything is coded, and a block size that does not divide the chunk size gets chunks of
  // whole blocks, so that a stream of whole blocks codes in any length.
  void ProcessStream(TStream* source, TStream* dest, std::int64_t size,
                     TROProtectionAction action) override;

protected:
  explicit TROCipher(const CipherSizes& sizes);

  // The first step of every Init: forget the old key and clamp the new one to KeySize().
  std::span<const std::uint8_t> PrepareInit(std::span<const std::uint8_t> key);
  // The last step of every Init: set the vector (see Init), start the feedback from it and
  // mark the cipher initialised.
  virtual void FinishInit(std::span<const std::uint8_t> iv);

  // The key-schedule area: ContextSize() bytes aligned for any word type, which a subclass
  // views as words of its choice (the storage has no other type).
  std::uint8_t* Context() { return m_context; }
  template <class T>
  T* ContextAs() {
    return reinterpret_cast<T*>(m_context);
  }

  // Raises the not-initialized error for this class.
  [[noreturn]] void RaiseNotInitialized() const;
  [[noreturn]] void RaiseCipherError(std::int32_t code, std::string message) const;

private:
  void check_initialized() const;
  void code_ecb(const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool encrypt);
  void decrypt_cfb8(const std::uint8_t* in, std::uint8_t* out, std::size_t size);

  CipherSizes m_sizes;
  TROCipherMode m_mode = cmChainedXor;
  const TClass* m_hash_class = nullptr;  // none: RIPEMD-256
  RefPtr<TROProtection> m_hash;          // a TROHash of m_hash_class once made
  std::uint32_t m_flags = 0;
  // One allocation holds work block, vector, feedback and context, each aligned to 16 bytes.
  std::uint8_t* m_storage = nullptr;
  std::size_t m_storage_size = 0;
  std::uint8_t* m_work = nullptr;
  std::uint8_t* m_vector = nullptr;
  std::uint8_t* m_feedback = nullptr;
  std::uint8_t* m_context = nullptr;
};

// A cipher class as a value: a function that makes a new, uninitialised cipher of class C.
using CipherFactory = RefPtr<TROCipher> (*)();
template <class C>
RefPtr<TROCipher> NewCipher() {
  return RefPtr<TROCipher>(make_ref<C>());
}

// Makes a cipher of class C; a non-empty pass phrase initialises it with InitKey, and
// `chained` is the protection that sees its data.
template <class C>
RefPtr<C> CreateCipher(std::string_view pass_phrase = {}, RefPtr<TROProtection> chained = nullptr) {
  RefPtr<C> cipher = make_ref<C>();
  if (chained) cipher->SetProtection(std::move(chained));
  if (!pass_phrase.empty()) cipher->InitKey(pass_phrase);
  return cipher;
}

// secure_fill for raw memory of any word type (key schedules, words on the stack).
inline void secure_fill(void* data, std::uint8_t value, std::size_t size) {
  secure_fill(std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), size), value);
}

// A fixed-size byte buffer for key material that wipes itself when it goes.
template <std::size_t N>
class KeyBuffer {
public:
  KeyBuffer() { secure_fill(m_bytes, 0, N); }
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  ~KeyBuffer() { secure_fill(m_bytes, 0, N); }

  // Zero-filled, then the first min(key.size(), N) bytes of `key`.
  explicit KeyBuffer(std::span<const std::uint8_t> key) : KeyBuffer() {
    for (std::size_t i = 0; i < key.size() && i < N; ++i) m_bytes[i] = key[i];
  }
  std::uint8_t* data() { return m_bytes; }
  const std::uint8_t* data() const { return m_bytes; }
  static constexpr std::size_t size() { return N; }
  std::uint8_t& operator[](std::size_t i) { return m_bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return m_bytes[i]; }
  std::span<const std::uint8_t, N> span() const { return std::span<const std::uint8_t, N>(m_bytes, N); }

private:
  alignas(8) std::uint8_t m_bytes[N];
};

}  // namespace rpc

// In the body of every cipher class, in place of RPC_CLASS: the class descriptor and the
// known-answer case are declared.
#define RPC_CIPHER_CLASS(Self)                                  \
  RPC_CLASS(Self)                                               \
public:                                                         \
  const ::rpc::CipherSelfTest& SelfTestData() const override; \
                                                                \
private:

// Beside the class's code: its descriptor (name, parent, factory) and its known answer, one
// case of its test vectors as hexadecimal key, plain blocks and cipher blocks. A new cipher
// class gives its case here and nowhere else; the self-test runs every registered class's.
#define RPC_DEFINE_CIPHER_CLASS(Self, Parent, key_hex, plain_hex, cipher_hex)                              \
  const ::rpc::TClass& Self::StaticClass() {                                                              \
    static const ::rpc::TClass info{#Self, &Parent::StaticClass(), &::rpc::make_instance<Self>, {}, false}; \
    return info;                                                                                          \
  }                                                                                                       \
  const ::rpc::CipherSelfTest& Self::SelfTestData() const {                                               \
    static constexpr ::rpc::CipherSelfTest data{key_hex, plain_hex, cipher_hex};                          \
    return data;                                                                                          \
  }
