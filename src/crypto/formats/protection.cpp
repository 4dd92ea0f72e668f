/*
 * Implements the protection chain's plumbing. The default hooks forward to the chained protection.
 * The stream, file, string and buffer entry points all end in ProcessStream or in one ProcessChunk
 * call, bracketed by StartAction and FinishAction. ProcessStream moves data in chunks through one
 * buffer that is wiped afterwards, and files and strings are opened as streams and handed to it.
 * SetProtection refuses a chain that leads back to the object itself.
 */
#include "crypto/formats/protection.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "crypto/formats/crypto_texts.h"
#include "crypto/formats/string_format.h"
#include "crypto/formats/wipe.h"

namespace rpc {

namespace {

// The chunk buffer holds plain data: it is cleared before it goes back to the heap.
class ChunkBuffer {
public:
  ChunkBuffer() : m_data(std::make_unique<std::uint8_t[]>(TROProtection::chunk_size)) {}
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  ~ChunkBuffer() { secure_fill({m_data.get(), TROProtection::chunk_size}, 0); }
  std::uint8_t* get() { return m_data.get(); }

private:
  std::unique_ptr<std::uint8_t[]> m_data;
};

// Runs FinishAction after a failed step, keeping the step's error as the one that travels on.
template <class Step>
void with_finish(TROProtection& self, TROProtectionAction action, Step&& step) {
  try {
    step();
  } catch (...) {
    try {
      self.FinishAction(action);
    } catch (...) {
    }
    // Rethrows the step's error; an error from this FinishAction is dropped so that it cannot
    // replace the first one.
    throw;
  }
  // On success FinishAction runs here, outside the try, so its own error propagates.
  self.FinishAction(action);
}

bool blank_name(const std::string& name) {
  // Empty names, and names made only of spaces and control characters, count as blank.
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Two names of one file must never be opened as a separate source and destination: creating
// the destination would empty the source before it is read. File identity is asked of the file
// system, so "./a", "a" and, on case-insensitive systems, "A" count as the same file.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  // The error_code form does not throw, and any error yields false, so the names then count as
  // different files.
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

const TClass& TROProtection::StaticClass() {
  static const TClass info{"TROProtection", &TInterfacedObject::StaticClass(), nullptr, {}, false};
  return info;
}

TROProtection::TROProtection(RefPtr<TROProtection> chained_protection) {
  SetProtection(std::move(chained_protection));
}

void TROProtection::SetProtection(RefPtr<TROProtection> value) {
  if (value == m_protection) return;
  // Walks the new chain to its end, and meeting this object means a cycle. For example, with a
  // chained to b, b.SetProtection(a) reaches b itself and raises before anything changes.
  for (const TROProtection* p = value.get(); p != nullptr; p = p->m_protection.get())
    if (p == this) throw EROProtection(std::string(crypto_texts::circular_protection));
  m_protection = std::move(value);
}

void TROProtection::StartAction(TROProtectionAction action) {
  if (m_protection) m_protection->StartAction(action);
}

void TROProtection::FinishAction(TROProtectionAction action) {
  if (m_protection) m_protection->FinishAction(action);
}

void TROProtection::ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) {
  if (m_protection) m_protection->ProcessChunk(data, size, action);
}

void TROProtection::ProcessStream(TStream* source, TStream* dest, std::int64_t size,
                                  TROProtectionAction action) {
  if (source == nullptr) return;
  // With no destination the data is coded in place; the separate positions kept below let one
  // stream serve as both.
  if (dest == nullptr) dest = source;
  if (size < 0) {
    size = source->Size();
    // Only a negative size rewinds; otherwise processing starts at the source's current position.
    source->SetPosition(0);
  }
  // StartAction runs outside with_finish, so when it raises, FinishAction is not called.
  StartAction(action);
  with_finish(*this, action, [&] {
    ChunkBuffer buffer;
    // actCalculate only reads: chunks go through ProcessChunk and are discarded, and dest is never
    // touched.
    if (action == actCalculate) {
      while (size > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, chunk_size));
        const std::size_t got = source->Read(buffer.get(), want);
        if (got == 0) break;
        ProcessChunk(buffer.get(), got, action);
        size -= static_cast<std::int64_t>(got);
      }
      return;
    }
    // Both positions are kept apart so that one stream can be read and rewritten in place.
    std::int64_t source_at = source->Position();
    std::int64_t dest_at = dest->Position();
    while (size > 0) {
      // Seeks again before each read because the previous write moved the position when both are
      // one stream. In place, a 4096-byte chunk is read at 0 and written back at 0, and both kept
      // positions then stand at 4096.
      source->SetPosition(source_at);
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, chunk_size));
      const std::size_t got = source->Read(buffer.get(), want);
      source_at = source->Position();
      if (got == 0) break;
      ProcessChunk(buffer.get(), got, action);
      dest->SetPosition(dest_at);
      dest->WriteBuffer(buffer.get(), got);
      dest_at = dest->Position();
      size -= static_cast<std::int64_t>(got);
    }
  });
}

void TROProtection::ProcessFile(const std::string& source_name, const std::string& dest_name,
                                TROProtectionAction action) {
  if (action == actCalculate) {
    TFileStream source(source_name, TFileMode::fmOpenRead);
    ProcessStream(&source, &source, source.Size(), action);
    return;
  }
  if (!blank_name(dest_name) && !same_file(source_name, dest_name)) {
    TFileStream source(source_name, TFileMode::fmOpenRead);
    TFileStream dest(dest_name, TFileMode::fmCreate);
    ProcessStream(&source, &dest, source.Size(), action);
    // Sets the destination's size to where the last chunk ended.
    dest.SetSize(dest.Position());
    return;
  }
  // A blank or same-file destination means one read-write stream, coded in place.
  TFileStream file(source_name, TFileMode::fmOpenReadWrite);
  ProcessStream(&file, &file, file.Size(), action);
}

std::string TROProtection::ProcessString(std::string_view text, TROProtectionAction action,
                                         std::int32_t format_id) {
  // Empty text returns at once, without StartAction or FinishAction.
  if (text.empty()) return {};
  // Only decoding converts from the string format first; other actions code the text's bytes as
  // they are and format the result.
  const std::string decoded = action == actDecode ? FormatToBytes(text, format_id) : std::string();
  TMemoryStream stream(action == actDecode ? std::string_view(decoded) : text);
  ProcessStream(&stream, &stream, stream.Size(), action);
  if (action == actDecode) return stream.ToString();
  return BytesToFormat(stream.ToString(), format_id);
}

std::size_t TROProtection::ProcessBuffer(void* data, std::size_t size, TROProtectionAction action) {
  StartAction(action);
  // The whole buffer goes to ProcessChunk in one call, whatever chunk_size is, and the size is
  // returned unchanged.
  with_finish(*this, action,
              [&] { ProcessChunk(static_cast<std::uint8_t*>(data), size, action); });
  return size;
}

}  // namespace rpc
