// The encryption envelope opened with the default key, under each method. The first byte picks:
//   bit 7 clear  the rest is a whole stream as a peer sent it (ReadEnvelope, and Decrypt)
//   bit 7 set    the rest is the payload behind a header of method (byte % 5) and flags
//                ((byte >> 3) & 3), so that every cipher meets any payload
// Besides, the rest sealed with method (byte % 5) and compression ((byte >> 3) & 1) must open
// to the same bytes.
#include "crypto/envelope/encryption.h"
#include "crypto/envelope/envelope.h"
#include "fuzz_support.h"
#include "runtime/exception.h"

using namespace rpc;

namespace {

std::string le32(std::uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string open(TStream& source) {
  TMemoryStream plain;
  ReadEnvelope(source, plain, TROCryptoKey());
  return plain.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const auto method = static_cast<TROEncryptionMethod>(mode % 5);
  const std::string_view rest = fuzz::text_of(data + 1, size - 1);

  try {
    if (mode & 0x80) {
      const std::uint32_t flags = (mode >> 3) & 3;
      std::string stream = std::string(envelope_magic) + le32(flags);
      if (flags & 2) stream += le32(method);
      stream += rest;
      TMemoryStream source(stream);
      open(source);
    } else {
      TMemoryStream source(rest);
      open(source);
      TMemoryStream again(rest);
      TMemoryStream plain;
      TROEncryption settings;
      settings.Decrypt(again, plain);
    }
  } catch (const Exception&) {
  }

  const bool compress = (mode >> 3) & 1;
  if (method == tetNone && !compress) return 0;  // copied as it is: a plain stream may look like an envelope
  TMemoryStream source(rest);
  TMemoryStream sealed;
  WriteEnvelope(source, sealed, method, compress, TROCryptoKey());
  sealed.SetPosition(0);
  fuzz::require(open(sealed) == rest, "a sealed stream opens to its bytes");
  return 0;
}
