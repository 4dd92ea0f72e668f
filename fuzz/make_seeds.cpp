// Writes the seed corpora: a few valid inputs of each kind, made by the library's own writers,
// one file each in <corpus>/<target>/seed-<name>. Run by scripts/fuzz with fuzz/corpus.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "compression/zlib_routines.h"
#include "core/errors.h"
#include "crypto/envelope/envelope.h"
#include "crypto/formats/string_format.h"
#include "messages/bin_message.h"
#include "serialization/binary_helpers.h"
#include "serialization/fixtures.h"
#include "serialization/stream_serializer.h"

using namespace rpc;
using namespace rpc::test;
namespace fs = std::filesystem;

namespace {

// The folder every seed goes under, set by main before any seed is written.
fs::path corpus;

// Creates the target's folder on each call, so seeds can be written in any order. An existing seed
// of the same name is overwritten, and bytes are written as they are, including zero bytes.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = corpus / target;
  fs::create_directories(folder);
  std::ofstream(folder / ("seed-" + name), std::ios::binary) << bytes;
}

// A reply to ExecuteCommand carrying one Boolean, the same shape the command service's proxy
// reads. The bin_message and envelope seeds start from it.
std::string reply(bool compressed, bool result) {
  TROBinMessage message;
  message.SetUseCompression(compressed);
  message.Initialize(nullptr, "DovranexCommandService", "ExecuteCommandResponse");
  message.Write("Result", result);
  message.Finalize();
  TMemoryStream out;
  message.WriteToStream(out);
  return out.ToString();
}

// An error reply is written straight from the exception; no Initialize or Finalize is needed for
// it.
std::string error_reply(bool compressed, const Exception& error) {
  TROBinMessage message;
  message.SetUseCompression(compressed);
  TMemoryStream out;
  message.WriteException(out, error);
  return out.ToString();
}

void bin_message_seeds() {
  seed("bin_message_fuzzer", "true", reply(false, true));
  seed("bin_message_fuzzer", "false-compressed", reply(true, false));
  seed("bin_message_fuzzer", "error", error_reply(false, EROException("Unknown command \"x\"")));
  seed("bin_message_fuzzer", "error-compressed", error_reply(true, EROSessionNotFound("Session not found")));
  std::string other = reply(false, true);
  other[6] = 2;  // a type nothing is known of
  seed("bin_message_fuzzer", "type-2", other);
}

// Writes one object under the name "Value" with the class record given, so a reader can look the
// class up by name.
std::string written(TObject* object, const TClass& cls) {
  TMemoryStream out;
  TROStreamSerializer serializer(&out);
  serializer.WriteObject("Value", cls, object);
  return out.ToString();
}

// Fills every field of TEverything, with values near their type's limits (U16 60000, U32
// 4000000000). Below depth 0 a Child is added, so everything(2) gives three levels and
// everything(0) none.
std::unique_ptr<TEverything> everything(int depth) {
  auto e = std::make_unique<TEverything>();
  e->I8 = -8;
  e->U8 = 200;
  e->I16 = -1600;
  e->U16 = 60000;
  e->I32 = -320000;
  e->U32 = 4000000000u;
  e->I64 = -6400000000ll;
  e->Flag = true;
  e->Single = 1.5f;
  e->Double = -2.25;
  e->Extended = 3.125L;
  e->CompValue = Comp{123456789};
  e->Money = Currency{150000};
  e->When = TDateTime{45000.5};
  e->Text = "faderstart 1";
  e->Wide = u"Fader \u00e9\u20ac";
  Variant any = Variant::Array(varVariant, 0, 2);
  any.ArrayData().Items[0] = Variant::Integer(7);
  any.ArrayData().Items[1] = Variant::String("seven");
  any.ArrayData().Items[2] = Variant::ByteArray({1, 2, 3});
  e->Any = any;
  e->Pair = std::make_unique<TPair>();
  e->Pair->Left = 1;
  e->Pair->Right = 2;
  e->Pairs = std::make_unique<TPairArray>();
  e->Pairs->Resize(2);
  auto pair = std::make_unique<TPair>();
  pair->Left = 3;
  e->Pairs->Set(0, std::move(pair));  // the second element stays nil
  e->Blob = std::make_unique<TROBinaryMemoryStream>();
  e->Blob->WriteBuffer("\x00\x01\x02\xff", 4);
  if (depth > 0) e->Child = everything(depth - 1);
  return e;
}

void serializer_seeds() {
  const std::string target = "stream_serializer_fuzzer";
  std::unique_ptr<TEverything> nested = everything(2);
  // The leading byte of each seed is a kind code that goes with the writer used: 0 for
  // TEverything, 1 for the pair array, 2 integers, 3 Booleans, 4 a plain string, 5 a wide string,
  // 6 binary.
  seed(target, "everything-nested", '\0' + written(nested.get(), TEverything::StaticClass()));
  TEverything empty;
  seed(target, "everything-empty", '\0' + written(&empty, TEverything::StaticClass()));
  seed(target, "pairs", '\1' + written(nested->Pairs.get(), TPairArray::StaticClass()));
  TIntegerArray integers;
  integers.Resize(3);
  integers[0] = 1;
  // Element 1 keeps its default value, so the seed also holds an element that was never set.
  integers[2] = -1;
  seed(target, "integers", '\2' + written(&integers, TIntegerArray::StaticClass()));
  TBoolArray flags;
  flags.Resize(2);
  flags[1] = true;
  seed(target, "booleans", '\3' + written(&flags, TBoolArray::StaticClass()));
  TMemoryStream text;
  StreamWriteString(text, "faderstart 1");
  seed(target, "string", '\4' + text.ToString());
  TMemoryStream wide;
  TROStreamSerializer(&wide).WriteWideString("Wide", &nested->Wide, -1);
  seed(target, "wide", '\5' + wide.ToString());
  seed(target, "binary", '\6' + written(nested->Blob.get(), TROBinaryMemoryStream::StaticClass()));
}

void variant_seeds() {
  const std::string target = "variant_fuzzer";
  const Variant values[] = {
      Variant(), Variant::Null(), Variant::SmallInt(-2), Variant::Integer(70000), Variant::Single(0.5f),
      Variant::Double(2.5), Variant::Curr(Currency{12345}), Variant::Date(TDateTime{1.25}),
      Variant::Boolean(true), Variant::ShortInt(-1), Variant::Byte(255), Variant::Word(65535),
      Variant::LongWord(4000000000u), Variant::Int64(-1), Variant::String("text"),
      Variant::OleStr(u"wide"), Variant::ByteArray({0, 1, 2, 3}), everything(0)->Any,
  };
  // n follows a value's place in the array, so the helpers, serializer and array seeds of one
  // value share a number.
  int n = 0;
  for (const Variant& value : values) {
    TMemoryStream helpers;
    WriteVariantToStream(value, helpers);
    const std::string bytes = helpers.ToString();
    // Prefix 0 marks bytes from the helpers' writer, prefix 1 bytes from the serializer's writer.
    seed(target, "helpers-" + std::to_string(n), std::string(1, '\0') + bytes);
    TMemoryStream serializer;
    if (value.VarType() != varOleStr) {
      write_serializer_variant(value, serializer);
      seed(target, "serializer-" + std::to_string(n), '\1' + serializer.ToString());
    }
    if (value.IsArray()) {
      // The array entry points start after the type code.
      const char entry = value.VarType() == (varArray | varByte) ? '\2' : '\3';
      const std::uint16_t element = value.VarType() & varTypeMask;
      std::string head(1, entry);
      if (entry == '\3') head += std::string{char(element), char(element >> 8)};
      seed(target, "array-" + std::to_string(n), head + bytes.substr(4));
    }
    ++n;
  }
}

// The same three strings behind two prefixes. The 300-byte string is longer than the 256 named in
// the second seed, so that seed holds a string past that length.
void string_seeds() {
  const std::string target = "stream_read_string_fuzzer";
  TMemoryStream two;
  StreamWriteString(two, "DovranexCommandService");
  StreamWriteString(two, "");
  StreamWriteString(two, std::string(300, 'x'));
  seed(target, "three-no-limit", '\0' + two.ToString());
  seed(target, "three-limit-256", '\3' + two.ToString());
}

// Compresses with the default level, so the seeds are what the library itself sends.
std::string compressed(const std::string& plain) {
  TMemoryStream in(plain);
  TMemoryStream out;
  CompressStream(in, out, level_code_default);
  return out.ToString();
}

// The texts run from empty to 100,000 zero bytes, which compress to very little but expand far.
// Traced through decompress_stream_fuzzer, 0x0f has bits 0–1 at 3, for a 4 MiB limit, and bits 2
// and 3 set, for plain memory streams. 0x03 keeps that limit but uses the other streams, with
// bytes after the compressed data.
void compression_seeds() {
  const std::string texts[] = {"", "faderstart 1", std::string(100000, '\0'), reply(false, true)};
  int n = 0;
  for (const std::string& text : texts) {
    const std::string z = compressed(text);
    seed("decompress_stream_fuzzer", "plain-" + std::to_string(n), '\x0f' + z);
    seed("decompress_stream_fuzzer", "chunked-" + std::to_string(n), '\x03' + z + "trailing");
    seed("zdecompression_stream_fuzzer", "read-" + std::to_string(n), std::string("\x03\x05", 2) + z);
    seed("zdecompression_stream_fuzzer", "seek-" + std::to_string(n), std::string("\x07\x00", 2) + z);
    ++n;
  }
}

void envelope_seeds() {
  const std::string plain = reply(false, true);
  for (int method = tetNone; method <= tetRijndael; ++method)
    for (int compress = 0; compress < 2; ++compress) {
      // With no method and no compression the envelope copies its bytes as they are, the same case
      // envelope_fuzzer leaves out of its round trip.
      if (method == tetNone && !compress) continue;
      TMemoryStream source(plain);
      TMemoryStream sealed;
      WriteEnvelope(source, sealed, TROEncryptionMethod(method), compress, TROCryptoKey());
      // Bit 7 of the mode stays clear, so envelope_fuzzer takes what follows as a whole stream as
      // a peer sent it.
      const char mode = char(method + (compress << 3));
      seed("envelope_fuzzer", "method-" + std::to_string(method) + "-compress-" + std::to_string(compress),
           mode + sealed.ToString());
    }
  // A plain reply behind mode 0 meets ReadEnvelope and Decrypt with bytes that were never sealed.
  seed("envelope_fuzzer", "not-an-envelope", '\0' + plain);
}

void format_seeds() {
  const std::string bytes = reply(false, true);
  // The same reply rendered by BytesToFormat once for each of these format numbers.
  for (const std::int32_t id : {16, 1016, 4196, 21845, 22616})
    seed("string_format_fuzzer", "format-" + std::to_string(id), BytesToFormat(bytes, id));
  // The default envelope key's text, as the library holds it.
  seed("string_format_fuzzer", "key", std::string(default_envelope_key));
}

// Requests a service host receives: the two literal words, a command plain and compressed, each
// also sealed with Rijndael under the default key, and a message carrying a nested structure.
void service_host_seeds() {
  const std::string target = "service_host_fuzzer";
  seed(target, "probe", "PROBE");
  seed(target, "rodl", "RODL");
  for (const bool compressed : {false, true}) {
    TROBinMessage message;
    message.SetUseCompression(compressed);
    message.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
    message.Write("Command", std::string("faderstart 1"));
    message.Finalize();
    TMemoryStream out;
    message.WriteToStream(out);
    seed(target, compressed ? "command-compressed" : "command", out.ToString());
    TMemoryStream sealed;
    WriteEnvelope(out, sealed, tetRijndael, compressed, TROCryptoKey());
    seed(target, compressed ? "command-sealed-compressed" : "command-sealed", sealed.ToString());
  }
  TROBinMessage message;
  message.Initialize(nullptr, "Fixtures", "Take");
  const std::unique_ptr<TEverything> nested = everything(2);
  TObject* object = nested.get();
  message.Write("Everything", &TEverything::StaticClass().TypeInfo(), &object, 0);
  message.Finalize();
  TMemoryStream out;
  message.WriteToStream(out);
  seed(target, "structure", out.ToString());
}

void command_line_seeds() {
  // Lines with a quoted program path, empty and doubled quotes, an unclosed quote, a tab and a
  // control byte.
  const char* lines[] = {
      "DovranexCommand.exe faderstart 1",
      "\"C:\\Program Files\\DovranexCommand.exe\" http://127.0.0.1:9300/BIN \"fader start\" 1",
      "prog \"\" \"\"\"\"x a\"b c\"d \"open",
      "prog\ta\001b",
  };
  int n = 0;
  for (const char* line : lines) seed("command_line_fuzzer", "line-" + std::to_string(n++), line);
}

// The server's side of a plain http exchange: the emulator's reply in each framing, behind a
// first byte that picks the pieces and the limit.
void http_reply_seeds() {
  const std::string body = reply(false, true);
  const std::string length = std::to_string(body.size());
  // Each piece of at most 16 bytes is preceded by its size in hexadecimal: a full piece gets "10".
  std::string chunks;
  for (std::size_t at = 0; at < body.size(); at += 16) {
    const std::string piece = body.substr(at, 16);
    char size[8];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    chunks += std::string(size) + "\r\n" + piece + "\r\n";
  }
  const std::pair<const char*, std::string> replies[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Type: application/binary\r\nContent-Length: " + length +
                     "\r\n\r\n" + body},
      {"chunked", "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks +
                      "0\r\nTrailer: x\r\n\r\n"},
      {"close", "HTTP/1.0 200\r\nConnection: close\r\n\r\n" + body},
      {"continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
  };
  // Traced through http_reply_fuzzer: 0x30 % 16 is 0 and 64 << (0x30 >> 4) is 512. Each following
  // reply adds one, so the fourth, 0x33, arrives in pieces of 3 bytes under the same limit.
  char first = '\x30';  // pieces of 0 (all at once), 1, 2, ... with a limit of 512 bytes
  for (const auto& [name, bytes] : replies) seed("http_reply_fuzzer", name, first++ + bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds CORPUS_FOLDER\n";
    return 2;
  }
  corpus = argv[1];
  // This object lives until main returns, so it is in place for every writer below, including the
  // TEverything seeds.
  const RegisteredFixtures registered;
  bin_message_seeds();
  serializer_seeds();
  variant_seeds();
  string_seeds();
  compression_seeds();
  envelope_seeds();
  format_seeds();
  command_line_seeds();
  http_reply_seeds();
  service_host_seeds();
  return 0;
}
