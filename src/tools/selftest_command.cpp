// dovranex-crypt selftest: every registered cipher's and hash's own known-answer case.
#include <iostream>

#include "crypto/ciphers/cipher_self_test.h"
#include "crypto/hashes/hash_self_test.h"
#include "tools/crypt_command.h"

namespace rpc::crypt_tool {
namespace {

// Runs the cipher known-answer cases and then the hash cases, printing each outcome. It does not
// stop at a failure, so every class is reported; the exit code is 1 if any failed.
int run_selftest(std::span<const std::string> args, Io& io) {
  if (!args.empty()) throw UsageError("usage: dovranex-crypt selftest");
  bool all_ok = true;
  for (auto run : {RunCipherSelfTests, RunHashSelfTests})
    for (const SelfTestOutcome& outcome : run()) {
      // A failing class prints its first difference in place of "ok".
      io.out << outcome.class_name << ' ' << (outcome.ok() ? std::string_view("ok") : outcome.difference) << '\n';
      all_ok = all_ok && outcome.ok();
    }
  return all_ok ? 0 : 1;
}

}  // namespace

// Registers the single selftest subcommand for the dispatcher.
std::vector<Subcommand> selftest_commands() {
  return {
      {"selftest", "run every cipher's and hash's own known-answer case",
       "Usage: dovranex-crypt selftest\n"
       "Runs the known-answer case of every registered cipher (encrypted and decrypted again,\n"
       "block by block) and hash, and prints one line a class: its class name, then \"ok\" or\n"
       "the first difference. Exit code 1 when any class fails.\n",
       run_selftest},
  };
}

}  // namespace rpc::crypt_tool
