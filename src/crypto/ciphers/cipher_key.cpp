// Key set-up from a pass phrase. Deriving the key needs the hash library, which is not part
// of the build yet: until it is, InitKey refuses instead of inventing a derivation.
#include "crypto/ciphers/cipher.h"

namespace rpc {

void TROCipher::InitKey(std::string_view, std::span<const std::uint8_t>) {
  RaiseCipherError(cipher_error_key_size,
                   format("%s cannot derive a key from a pass phrase in this build", {ClassName()}));
}

}  // namespace rpc
