#include "crypto/envelope/envelope.h"

#include <array>
#include <memory>

#include "compression/zstream.h"
#include "crypto/ciphers/cipher_blowfish.h"
#include "crypto/ciphers/cipher_des.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/ciphers/cipher_twofish.h"
#include "crypto/envelope/envelope_texts.h"
#include "crypto/envelope/lib_cipher.h"
#include "runtime/exception.h"

namespace rpc {

namespace {

constexpr std::uint32_t flag_compressed = 1;
constexpr std::uint32_t flag_encrypted = 2;

// The cipher of each method, by ordinal; none for tetNone. Peers depend on this table.
constexpr std::array<CipherFactory, 5> method_ciphers = {
    nullptr,                             // tetNone
    &NewCipher<TROCipher_3TDES>,         // tetDES: 24-byte blocks, three DES lanes
    &NewCipher<TROCipher_Blowfish>,      // tetBlowfish
    &NewCipher<TROCipher_Twofish>,       // tetTwoFish
    &NewCipher<TROCipher_Rijndael>,      // tetRijndael
};

// The envelope's cipher for `method` (an ordinal from the wire or the settings), or none.
std::unique_ptr<TROLibCipher> method_cipher(unsigned method, const TROCryptoKey& key) {
  if (method >= method_ciphers.size() || !method_ciphers[method]) return nullptr;
  return std::make_unique<TROLibCipher>(method_ciphers[method], key.empty() ? default_envelope_key : key);
}

void write_u32(TStream& s, std::uint32_t v) {
  const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  s.WriteBuffer(b, 4);
}

bool read_u32(TStream& s, std::uint32_t& v) {
  std::uint8_t b[4];
  if (s.Read(b, 4) != 4) return false;
  v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  return true;
}

void copy_rest(TStream& source, TStream& dest) {
  const std::int64_t rest = source.Remaining();
  if (rest > 0) dest.CopyFrom(source, rest);
}

}  // namespace

void WriteEnvelope(TStream& source, TStream& dest, TROEncryptionMethod method, bool compress,
                   const TROCryptoKey& key) {
  const std::int64_t n = source.Size();
  if (n == 0) return;
  const bool encrypt = method != tetNone;
  if (!compress && !encrypt) {
    copy_rest(source, dest);
    return;
  }
  // The header: magic, flags, and the method when encrypting.
  dest.WriteBuffer(envelope_magic.data(), envelope_magic.size());
  write_u32(dest, (compress ? flag_compressed : 0) | (encrypt ? flag_encrypted : 0));
  if (encrypt) write_u32(dest, method);

  TStream* payload = &source;
  std::unique_ptr<TMemoryStream> packed;
  if (compress) {
    TStream* target = &dest;
    if (encrypt) {
      // Sized to N first: the ciphertext is never shorter than the plain data, and the bytes
      // past the zlib stream are filler the reader ignores.
      packed = std::make_unique<TMemoryStream>();
      packed->SetSize(n);
      packed->SetPosition(0);
      target = packed.get();
    }
    write_u32(*target, std::uint32_t(n));
    {
      TZCompressionStream deflater(level_code_best, *target);
      deflater.CopyFrom(source, 0);
      deflater.finish();
    }
    target->SetPosition(0);
    payload = target;
  }
  if (encrypt) {
    std::unique_ptr<TROLibCipher> cipher = method_cipher(method, key);
    if (!cipher) throw Exception(std::string(envelope_texts::no_cipher));
    cipher->EncryptStream(*payload, dest);
  }
}

void ReadEnvelope(TStream& source, TStream& dest, const TROCryptoKey& key) {
  const std::int64_t start = source.Position();
  std::array<char, 7> magic{};
  if (source.Read(magic.data(), magic.size()) != magic.size() ||
      std::string_view(magic.data(), magic.size()) != envelope_magic) {
    source.SetPosition(start);
    copy_rest(source, dest);
    return;
  }
  std::uint32_t flags = 0, method = 0;
  if (!read_u32(source, flags)) throw Exception(std::string(envelope_texts::header_cut_short));
  if (flags & ~(flag_compressed | flag_encrypted))
    throw Exception(std::string(envelope_texts::invalid_response_type));
  if (flags & flag_encrypted) {
    if (!read_u32(source, method)) throw Exception(std::string(envelope_texts::header_cut_short));
    method &= 0xFF;  // the ordinal is one byte; the rest of the field carries nothing
  }
  if (source.Position() >= source.Size()) return;

  const bool compressed = flags & flag_compressed;
  TStream* packed = &source;
  std::unique_ptr<TMemoryStream> decrypted;
  if (method != 0) {
    TStream* target = &dest;
    if (compressed) {
      decrypted = std::make_unique<TMemoryStream>();
      target = decrypted.get();
    }
    std::unique_ptr<TROLibCipher> cipher = method_cipher(method, key);
    if (!cipher) throw Exception(std::string(envelope_texts::no_cipher));
    cipher->DecryptStream(source, *target);
    target->SetPosition(0);
    packed = target;
  } else if (!compressed) {
    copy_rest(source, dest);
  }
  if (compressed) {
    std::uint32_t length = 0;
    if (!read_u32(*packed, length)) throw Exception(std::string(envelope_texts::length_missing));
    // The length comes from the peer: bound it before inflating anything.
    if (length > envelope_inflate_limit)
      throw Exception(envelope_texts::payload_too_large, {length, envelope_inflate_limit});
    TZDecompressionStream inflater(*packed, length);
    if (length > 0) dest.CopyFrom(inflater, length);
    dest.SetPosition(0);
  }
}

}  // namespace rpc
