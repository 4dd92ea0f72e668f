// Keyed hashing: a TROMAC chained behind a hash mixes the digest of its key into the hash's
// freshly initialised state and lets its own chained protection scramble the final digest.
#pragma once
#include <string>

#include "crypto/formats/protection.h"

namespace rpc {

class TROHash;

class TROMAC : public TROProtection {
  RPC_CLASS(TROMAC)
public:
  explicit TROMAC(std::string mac_key = {}, RefPtr<TROProtection> chained_protection = nullptr);
  ~TROMAC() override;

  const std::string& MacKey() const { return m_mac_key; }
  // The old key is wiped before it is released.
  void SetMacKey(std::string value);

  // Called by a hash chained to this MAC from its Init and its Finish.
  virtual void OnHashInit(TROHash& hash);
  virtual void OnHashFinish(TROHash& hash);

private:
  std::string m_mac_key;
};

}  // namespace rpc
