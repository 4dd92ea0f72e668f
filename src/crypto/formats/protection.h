// The protection chain: the reference-counted base of ciphers, hashes and keyed hashes. A
// protection may have another one chained behind it and processes buffers, streams, files and
// strings through three hooks that descendants override.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/exception.h"
#include "runtime/ref_counted.h"
#include "runtime/stream.h"

namespace rpc {

RPC_EXCEPTION(EROProtection, Exception);

enum TROProtectionAction : std::uint8_t {
  actEncode = 0,
  actDecode = 1,
  actScramble = 2,
  actCalculate = 3,
  actWipe = 4,
};

// A set of actions, one bit per action, held in one byte.
class TROProtectionActions {
public:
  constexpr TROProtectionActions() = default;
  constexpr TROProtectionActions(std::initializer_list<TROProtectionAction> actions) {
    for (TROProtectionAction a : actions) Include(a);
  }
  static constexpr TROProtectionActions All() {
    return {actEncode, actDecode, actScramble, actCalculate, actWipe};
  }

  constexpr bool Contains(TROProtectionAction action) const { return (m_bits >> action) & 1u; }
  constexpr void Include(TROProtectionAction action) {
    m_bits = static_cast<std::uint8_t>(m_bits | (1u << action));
  }
  constexpr void Exclude(TROProtectionAction action) {
    m_bits = static_cast<std::uint8_t>(m_bits & ~(1u << action));
  }
  constexpr std::uint8_t Bits() const { return m_bits; }
  friend constexpr bool operator==(TROProtectionActions, TROProtectionActions) = default;

private:
  std::uint8_t m_bits = 0;
};

class TROProtection : public TInterfacedObject {
  RPC_CLASS(TROProtection)
public:
  // Size of the pieces a stream is processed in.
  static constexpr std::size_t chunk_size = 4096;

  explicit TROProtection(RefPtr<TROProtection> chained_protection = nullptr);
  TROProtection(const TROProtection&) = delete;
  TROProtection& operator=(const TROProtection&) = delete;
  ~TROProtection() override = default;

  // The protection chained behind this one: it sees every action and chunk this one sees.
  const RefPtr<TROProtection>& Protection() const { return m_protection; }
  // Raises EROProtection when `value` leads back to this object; the old chain then stays.
  void SetProtection(RefPtr<TROProtection> value);

  TROProtectionActions Actions() const { return m_actions; }
  void SetActions(TROProtectionActions value) { m_actions = value; }

  // The hooks. By default each passes the call on to the chained protection.
  virtual void StartAction(TROProtectionAction action);
  virtual void FinishAction(TROProtectionAction action);
  virtual void ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action);

  // `source` absent: nothing happens; `dest` absent: coded in place. A negative size means the
  // whole source from its start. Source and destination may be the same stream.
  virtual void ProcessStream(TStream* source, TStream* dest, std::int64_t size,
                             TROProtectionAction action);
  // An empty destination name, or one naming the source file, codes the source in place;
  // actCalculate only reads the source.
  virtual void ProcessFile(const std::string& source_name, const std::string& dest_name,
                           TROProtectionAction action);
  // actDecode takes `text` in the string format `format_id` and returns bytes; every other
  // action takes bytes and returns them in the string format (-1: the default, Base64).
  virtual std::string ProcessString(std::string_view text, TROProtectionAction action,
                                    std::int32_t format_id = -1);
  virtual std::size_t ProcessBuffer(void* data, std::size_t size, TROProtectionAction action);

private:
  RefPtr<TROProtection> m_protection;
  TROProtectionActions m_actions = TROProtectionActions::All();
};

}  // namespace rpc
