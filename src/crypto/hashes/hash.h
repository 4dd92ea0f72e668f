// The common hash: message digests and checksums behind one interface (Init, Update, Finish,
// then DigestSize() bytes at DigestData()), which also work as protections: a stream run through
// a hash with actCalculate yields its digest, actEncode/actDecode use it as a keystream and
// actScramble/actWipe overwrite data with digests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/formats/protection.h"
#include "runtime/class_info.h"
#include "runtime/ref_counted.h"

namespace rpc {

// A hash class's known answer (its SelfTestData), a case of its test vectors: the digest of
// `message` (its bytes as they stand), in hexadecimal.
struct HashSelfTest {
  std::string_view message;
  std::string_view digest;
};

// A hash class declares itself with RPC_HASH_CLASS and defines itself with
// RPC_DEFINE_HASH_CLASS (below), which carries its known answer.
class TROHash : public TROProtection {
  RPC_CLASS(TROHash)
public:
  explicit TROHash(RefPtr<TROProtection> chained_protection = nullptr)
      : TROProtection(std::move(chained_protection)) {}

  // The hooks: every action starts from a fresh state; actCalculate finishes the digest.
  void StartAction(TROProtectionAction action) override;
  void FinishAction(TROProtectionAction action) override;
  void ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) override;

  // Reset the state, then tell the chained protection (a keyed hash mixes in its key here).
  virtual void Init();
  // Feed `size` bytes; a size of zero or less does nothing.
  virtual void Update(const void* data, std::int64_t size);
  // Pad and finish, then hand the digest to the chained protection. The digest stays readable
  // until the next Init; an Update without Init continues from the digest as chaining state.
  virtual void Finish();
  virtual std::uint8_t* DigestData();
  virtual std::size_t DigestSize() const;
  // The class's own known-answer case; RunHashSelfTest runs it. TROHash itself has none.
  virtual const HashSelfTest& SelfTestData() const;

  std::span<const std::uint8_t> Digest() { return {DigestData(), DigestSize()}; }
  // The digest of `data` in one call: Init, Update, Finish.
  std::vector<std::uint8_t> Calculate(std::string_view data);
};

// The common parent of the checksums.
class TROChecksum : public TROHash {
  RPC_CLASS(TROChecksum)
public:
  using TROHash::TROHash;
};

// A new hash of `hash_class`, which must descend from TROHash and be creatable.
RefPtr<TROHash> CreateHash(const TClass& hash_class, RefPtr<TROProtection> chained = nullptr);
std::size_t HashDigestSize(const TClass& hash_class);

// The digest of `text` with a new object of `hash_class` chained to `chained`, converted to the
// string format `format_id`.
std::string HashText(const TClass& hash_class, RefPtr<TROProtection> chained, std::string_view text,
                     std::int32_t format_id);

// The hash registry: "display name=note" lines with their classes, in registration order.
struct HashListEntry {
  std::string listed;  // "Message Digest 5=RO_Hash"
  const TClass* hash_class = nullptr;
  std::string_view DisplayName() const;
};
std::vector<HashListEntry> HashList();
// Registering a class again replaces its entry.
void RegisterHash(const TClass& hash_class, std::string_view display_name, std::string_view note);
void UnregisterHash(const TClass& hash_class);
// A class by its class name or its display name, without regard to ASCII case; none if unknown.
const TClass* FindHashClass(std::string_view name);

}  // namespace rpc

// In the body of every hash class, in place of RPC_CLASS: the class descriptor and the
// known-answer case are declared.
#define RPC_HASH_CLASS(Self)                                  \
  RPC_CLASS(Self)                                             \
public:                                                       \
  const ::rpc::HashSelfTest& SelfTestData() const override; \
                                                              \
private:

// Beside the class's code: its descriptor (name, parent, parameterless factory) and its known
// answer, one case of its test vectors as the message and its hexadecimal digest. A new hash
// class gives its case here and nowhere else; the self-test runs every registered class's.
#define RPC_DEFINE_HASH_CLASS(Self, Parent, message, digest_hex)                                \
  const ::rpc::TClass& Self::StaticClass() {                                                    \
    static const ::rpc::TClass info{#Self, &Parent::StaticClass(), &::rpc::make_instance<Self>, \
                                    {}, false};                                                 \
    return info;                                                                                \
  }                                                                                             \
  const ::rpc::HashSelfTest& Self::SelfTestData() const {                                       \
    static constexpr ::rpc::HashSelfTest data{message, digest_hex};                             \
    return data;                                                                                \
  }
