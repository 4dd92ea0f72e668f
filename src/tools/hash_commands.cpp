// dovranex-crypt hash NAME [FILE] and dovranex-crypt hashes.
#include <iostream>

#include "crypto/formats/string_format.h"
#include "crypto/hashes/hash.h"
#include "runtime/stream.h"
#include "tools/crypt_command.h"

namespace rpc::crypt_tool {
namespace {

// Takes NAME and an optional FILE, looks NAME up in the hash registry, then hashes either the
// whole file through ProcessStream or standard input piece by piece between Init and Finish, and
// writes the digest through BytesToFormat on one line.
int run_hash(std::span<const std::string> args, Io& io) {
  // No arguments or more than two raise a UsageError, which the dispatcher turns into exit code 2.
  if (args.empty() || args.size() > 2) throw UsageError("usage: dovranex-crypt hash NAME [FILE]");
  const TClass* hash_class = FindHashClass(args[0]);
  // An unknown name is a usage error too, so it also exits 2.
  if (hash_class == nullptr)
    throw UsageError("unknown hash \"" + args[0] + "\"; dovranex-crypt hashes lists them");
  const RefPtr<TROHash> hash = CreateHash(*hash_class);
  if (args.size() == 2) {
    TFileStream file(args[1], TFileMode::fmOpenRead);
    hash->ProcessStream(&file, &file, -1, actCalculate);
  } else {
    // Standard input may be a pipe: read it in pieces rather than ask for its size.
    hash->Init();
    char buffer[65536];
    // A short last read fails, but gcount still holds its bytes, so they are hashed; the loop ends
    // only when a read yields nothing. For example, 100000 bytes give reads of 65536, then 34464,
    // then 0.
    while (io.in.read(buffer, sizeof buffer) || io.in.gcount() > 0)
      hash->Update(buffer, io.in.gcount());
    hash->Finish();
  }
  io.out << BytesToFormat(std::string_view(reinterpret_cast<const char*>(hash->DigestData()), hash->DigestSize()),
                          1016)
         << '\n';
  return 0;
}

// Takes no arguments and prints each registry entry's listed text on its own line.
int run_hashes(std::span<const std::string> args, Io& io) {
  if (!args.empty()) throw UsageError("usage: dovranex-crypt hashes");
  for (const HashListEntry& entry : HashList()) io.out << entry.listed << '\n';
  return 0;
}

}  // namespace

// Each entry gives the name matched against the first argument, the summary shown by --help, the
// text shown by COMMAND --help, and the handler.
std::vector<Subcommand> hash_commands() {
  return {
      {"hash", "print the digest of a file or of standard input",
       "Usage: dovranex-crypt hash NAME [FILE]\n"
       "Prints the digest of FILE (standard input when absent) as lower-case hexadecimal.\n"
       "NAME is a class name (TROHash_MD5) or a listed name (\"Message Digest 5\"), in any case;\n"
       "dovranex-crypt hashes lists them.\n",
       run_hash},
      {"hashes", "list the hash registry",
       "Usage: dovranex-crypt hashes\n"
       "Lists the registered hashes, one \"listed name=note\" entry a line.\n",
       run_hashes},
  };
}

}  // namespace rpc::crypt_tool
