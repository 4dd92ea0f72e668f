// The Windows command-line rule over any line: words are made of the line's own bytes, never
// hold a double quote or add up to more than the line, and the command made of them neither.
#include "client/command_line.h"
#include "fuzz_support.h"

using namespace rpc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = fuzz::text_of(data, size);
  std::vector<std::string> words = split_command_line(line);
  std::size_t total = 0;
  for (const std::string& word : words) {
    total += word.size();
    fuzz::require(word.find('"') == std::string::npos, "quotes are dropped");
  }
  fuzz::require(total <= line.size(), "words hold no more than the line");
  if (!words.empty()) words.erase(words.begin());
  const ClientCall call = parse_arguments(words);
  fuzz::require(call.command.size() <= line.size(), "the command holds no more than the line");
  return 0;
}
