// The cipher classes' known-answer cases (SelfTestData) run on new objects of the classes.
#pragma once
#include <vector>

#include "crypto/ciphers/cipher_registry.h"
#include "crypto/formats/self_test.h"

namespace rpc {

// The case of the entry's class, on a new object of it: encrypted, then decrypted again, in
// cmECB. An error the class raises is its outcome's difference.
SelfTestOutcome RunCipherSelfTest(const CipherListEntry& entry);
// Every registered class's own case, in list order.
std::vector<SelfTestOutcome> RunCipherSelfTests();

}  // namespace rpc
