// dovranex-crypt cipher, ciphers and envelope: a library cipher by name and mode over standard
// input, the cipher list, and the channel's envelope sealed and opened with given settings.
#include <iostream>
#include <map>

#include "crypto/ciphers/cipher.h"
#include "crypto/ciphers/cipher_registry.h"
#include "crypto/envelope/encryption.h"
#include "crypto/formats/string_format.h"
#include "runtime/stream.h"
#include "tools/crypt_command.h"

namespace rpc::crypt_tool {
namespace {

// Strict hexadecimal, an even number of digits: the bytes as given, nothing skipped.
std::vector<std::uint8_t> hex_argument(const std::string& text, std::string_view what) {
  // Maps one digit to 0 through 15, or to -1 for anything else, so the caller can report the whole
  // argument.
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // An odd length is rejected before any digit is read; an empty text passes and yields no bytes.
  if (text.size() % 2 != 0) throw UsageError(std::string(what) + " must have an even number of hexadecimal digits");
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Each byte takes the first digit of its pair as its high half: "0aFF" gives 0x0A, then 0xFF.
    const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) throw UsageError(std::string(what) + " is not hexadecimal: \"" + text + "\"");
    bytes[i] = std::uint8_t(hi << 4 | lo);
  }
  return bytes;
}

// Writes the stream's bytes unformatted, as binary data, whatever they hold.
void write_stream(std::ostream& out, const TMemoryStream& stream) {
  out.write(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.Bytes().size()));
}

constexpr std::string_view cipher_usage =
    "usage: dovranex-crypt cipher NAME MODE KEYHEX encrypt|decrypt [--iv HEX]";

// Checks run in argument order (cipher name, mode, key digits, direction, then --iv), so the first
// bad argument is the one reported; the key's length is not checked here but passed to the
// cipher's Init as given.
int run_cipher(std::span<const std::string> args, Io& io) {
  // Four arguments without --iv and six with it; any other count is a usage error.
  if (args.size() != 4 && args.size() != 6) throw UsageError(std::string(cipher_usage));
  const CipherListEntry* entry = FindCipher(args[0]);
  if (!entry) throw UsageError("unknown cipher \"" + args[0] + "\"; dovranex-crypt ciphers lists them");
  TROCipherMode mode{};
  if (!CipherModeFromName(args[1], mode))
    throw UsageError("unknown mode \"" + args[1] + "\"; the modes are cmChainedXor, cmCBC, cmCFB8, cmOFB8, "
                     "cmECB, cmChainedXorMAC, cmCBCMAC and cmCFB8MAC");
  const std::vector<std::uint8_t> key = hex_argument(args[2], "KEYHEX");
  if (args[3] != "encrypt" && args[3] != "decrypt") throw UsageError(std::string(cipher_usage));
  std::vector<std::uint8_t> iv;
  if (args.size() == 6) {
    if (args[4] != "--iv") throw UsageError(std::string(cipher_usage));
    iv = hex_argument(args[5], "--iv");
    // An --iv must be exactly one block of the chosen cipher; leaving it out passes an empty
    // vector to Init.
    if (iv.size() != std::size_t(entry->sizes.block))
      throw UsageError("--iv must hold " + std::to_string(entry->sizes.block) + " bytes for this cipher");
  }

  RefPtr<TROCipher> cipher = entry->create();
  cipher->SetMode(mode);
  cipher->Init(key, iv);
  TMemoryStream data(read_all(io.in));
  // In the MAC modes the direction argument must still be encrypt or decrypt but has no effect,
  // and none of the input is written out.
  if (mode == cmChainedXorMAC || mode == cmCBCMAC || mode == cmCFB8MAC) {
    // Calculating keeps the feedback where the last byte left it: that is the MAC.
    cipher->ProcessStream(&data, nullptr, -1, actCalculate);
    io.out << BytesToFormat(std::string_view(reinterpret_cast<const char*>(cipher->Feedback().data()),
                                             cipher->Feedback().size()),
                            1016)
           << '\n';
    return 0;
  }
  // Other modes code the stream in place, reading and writing the same TMemoryStream, and then
  // write it whole to standard output with no newline added.
  cipher->ProcessStream(&data, &data, -1, args[3] == "encrypt" ? actEncode : actDecode);
  write_stream(io.out, data);
  return 0;
}

int run_ciphers(std::span<const std::string> args, Io& io) {
  if (!args.empty()) throw UsageError("usage: dovranex-crypt ciphers");
  // One line per registry entry, in the order CipherList returns them.
  for (const CipherListEntry& entry : CipherList()) io.out << entry.listed << '\n';
  return 0;
}

constexpr std::string_view envelope_usage =
    "usage: dovranex-crypt envelope seal|open [--method tetRijndael|tetBlowfish|tetTwoFish|tetDES|tetNone] "
    "[--key HEX] [--compress]";

int run_envelope(std::span<const std::string> args, Io& io) {
  // The action must come first; the options after it may come in any order.
  if (args.empty() || (args[0] != "seal" && args[0] != "open")) throw UsageError(std::string(envelope_usage));
  static const std::map<std::string, TROEncryptionMethod> methods = {{"tetNone", tetNone},
                                                                     {"tetDES", tetDES},
                                                                     {"tetBlowfish", tetBlowfish},
                                                                     {"tetTwoFish", tetTwoFish},
                                                                     {"tetRijndael", tetRijndael}};
  TROEncryption settings;
  // Options may repeat, and the last --method or --key wins; --method or --key as the final
  // argument, with no value after it, falls through to the usage error.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--compress") {
      settings.SetUseCompression(true);
    } else if (args[i] == "--method" && i + 1 < args.size()) {
      const auto m = methods.find(args[++i]);
      if (m == methods.end()) throw UsageError("unknown method \"" + args[i] + "\"");
      settings.SetEncryptionMethod(m->second);
    } else if (args[i] == "--key" && i + 1 < args.size()) {
      // The key text as the channel takes it: hexadecimal, read by the library's own rules.
      settings.SetEncryptionSendKey(args[++i]);
      settings.SetEncryptionRecvKey(args[i]);
    } else {
      throw UsageError(std::string(envelope_usage));
    }
  }
  TMemoryStream in(read_all(io.in)), out;
  // The built-in key ships with every copy of the program: whoever has one can open the result.
  if (args[0] == "seal" && settings.EncryptionMethod() != tetNone && settings.EncryptionSendKey().empty())
    io.err << "dovranex-crypt: no --key given: sealing with the built-in default key, which is public; "
              "anyone with this program can open the envelope\n";
  if (args[0] == "seal")
    settings.Encrypt(in, out);
  else
    settings.Decrypt(in, out);
  write_stream(io.out, out);
  return 0;
}

}  // namespace

std::vector<Subcommand> cipher_commands() {
  // Each row lists name, summary, help text and run function in the field order of Subcommand.
  return {
      {"cipher", "encrypt or decrypt standard input with a cipher of the library",
       "Usage: dovranex-crypt cipher NAME MODE KEYHEX encrypt|decrypt [--iv HEX]\n"
       "Codes standard input to standard output in one stream, 4096 bytes at a time.\n"
       "NAME is a class name (TROCipher_Rijndael) or a listed name (\"DES Triple 24byte\"), in\n"
       "any case; dovranex-crypt ciphers lists them. MODE is cmChainedXor, cmCBC, cmCFB8,\n"
       "cmOFB8, cmECB, cmChainedXorMAC, cmCBCMAC or cmCFB8MAC. KEYHEX is the key's bytes in\n"
       "hexadecimal, given to the cipher as they are. Without --iv the initialisation vector is\n"
       "the encryption of one block of FF bytes under the key. The MAC modes print the final\n"
       "feedback as lower-case hexadecimal instead of data.\n",
       run_cipher},
      {"ciphers", "list the cipher registry",
       "Usage: dovranex-crypt ciphers\n"
       "Lists the registered ciphers, one \"listed name=note\" entry a line.\n",
       run_ciphers},
      {"envelope", "seal or open standard input in the channel's encryption envelope",
       "Usage: dovranex-crypt envelope seal|open [--method METHOD] [--key HEX] [--compress]\n"
       "Seals standard input into the envelope a channel sends, or opens one, to standard\n"
       "output. METHOD is tetRijndael, tetBlowfish, tetTwoFish, tetDES or tetNone (the default,\n"
       "as a channel's); HEX is the key text of both directions (empty: the built-in key, which\n"
       "is public: sealing with it says so on standard error and protects nothing);\n"
       "--compress compresses inside the envelope. Opening follows the envelope's own header\n"
       "and passes anything that is no envelope through unchanged.\n",
       run_envelope},
  };
}

}  // namespace rpc::crypt_tool
