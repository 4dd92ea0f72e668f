#include "crypto/envelope/envelope.h"

#include <array>
#include <cstring>

#include "runtime/exception.h"

namespace rpc {

namespace {

constexpr std::string_view not_available = "The encryption envelope is not available in this build";

void copy_rest(TStream& source, TStream& dest) {
  const std::int64_t rest = source.Remaining();
  if (rest > 0) dest.CopyFrom(source, rest);
}

}  // namespace

void WriteEnvelope(TStream& source, TStream& dest, TROEncryptionMethod method, bool compress,
                   const TROCryptoKey&) {
  if (source.Size() == 0) return;
  if (!compress && method == tetNone) {
    copy_rest(source, dest);
    return;
  }
  throw Exception(std::string(not_available));
}

void ReadEnvelope(TStream& source, TStream& dest, const TROCryptoKey&) {
  const std::int64_t start = source.Position();
  std::array<char, 7> magic{};
  if (source.Read(magic.data(), magic.size()) != magic.size() ||
      std::string_view(magic.data(), magic.size()) != envelope_magic) {
    source.SetPosition(start);
    copy_rest(source, dest);
    return;
  }
  throw Exception(std::string(not_available));
}

}  // namespace rpc
