// The registry of string formats, filled on first use from the one list below, in the order
// copy, hexadecimal, hexadecimal lowercase, Base64, uuencode, xxencode.
#include <algorithm>
#include <mutex>
#include <vector>

#include "crypto/formats/format_hex.h"
#include "crypto/formats/format_mime64.h"
#include "crypto/formats/format_uu.h"
#include "crypto/formats/string_format.h"

namespace rpc {

namespace {

class StringFormatRegistry {
public:
  StringFormatRegistry() {
    // These are function-local statics because the registry holds only pointers, so each built-in
    // format must live as long as the program.
    static const TROStringFormat copy;
    static const TROStringFormat_HEX hex;
    static const TROStringFormat_HEXL hex_lower;
    static const TROStringFormat_MIME64 mime64;
    static const TROStringFormat_UU uu;
    static const TROStringFormat_XX xx;
    const TROStringFormat* const formats[] = {&copy, &hex, &hex_lower, &mime64, &uu, &xx};
    // Going through add keeps ids unique from the start, and a later RegisterStringFormat with one
    // of these ids replaces the built-in in its place.
    for (const TROStringFormat* format : formats) add(*format);
  }

  // Searches linearly under the lock and returns the first entry with the id, or null when there
  // is none.
  const TROStringFormat* find(std::int32_t id) const {
    std::lock_guard lock(m_mutex);
    for (const TROStringFormat* format : m_formats)
      if (format->FormatId() == id) return format;
    return nullptr;
  }

  void add(const TROStringFormat& format) {
    std::lock_guard lock(m_mutex);
    for (const TROStringFormat*& entry : m_formats)
      if (entry->FormatId() == format.FormatId()) {
        entry = &format;
        return;
      }
    m_formats.push_back(&format);
  }

  void remove(const TROStringFormat& format) {
    std::lock_guard lock(m_mutex);
    // Removes by address, not by id, so removing a format that replaced a built-in leaves its id
    // with no entry at all.
    std::erase(m_formats, &format);
  }

private:
  mutable std::mutex m_mutex;
  std::vector<const TROStringFormat*> m_formats;
};

StringFormatRegistry& registry() {
  // Built once, on the first call, which the language makes thread-safe.
  static StringFormatRegistry instance;
  return instance;
}

}  // namespace

const TROStringFormat* FindStringFormat(std::int32_t format_id) {
  // -1 stands for default_string_format.
  return registry().find(format_id == -1 ? default_string_format : format_id);
}

void RegisterStringFormat(const TROStringFormat& format) { registry().add(format); }

void UnregisterStringFormat(const TROStringFormat& format) { registry().remove(format); }

}  // namespace rpc
