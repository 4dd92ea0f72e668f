#include "serialization/stream_serializer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "core/errors.h"
#include "runtime/variant.h"
#include "serialization/binary_helpers.h"
#include "serialization/cached_cast.h"
#include "serialization/complex_types.h"
#include "serialization/streamable.h"

namespace rpc {

const TClass& TROStreamSerializer::StaticClass() {
  static const TClass info{"TROStreamSerializer", &TROSerializer::StaticClass(),
                           &make_instance<TROStreamSerializer>, {}, false};
  return info;
}

namespace {

constexpr std::int32_t class_name_limit = 256;

template <class T>
T load(const void* ref) {
  T v;
  std::memcpy(&v, ref, sizeof v);
  return v;
}

template <class T>
void store(void* ref, T v) {
  std::memcpy(ref, &v, sizeof v);
}

// The fewest bytes one element of this type takes on the wire: an announced count is checked
// against it before an array is sized.
std::int64_t min_wire_size(const TTypeInfo* t) {
  switch (t->Kind) {
    case tkInteger: return t->OrdType <= otUByte ? 1 : t->OrdType <= otUWord ? 2 : 4;
    case tkFloat: return t->FloatType == ftSingle ? 4 : t->FloatType == ftExtended ? 10 : 8;
    case tkInt64: return 8;
    case tkClass: return 1;
    default: return 4;  // enumerations, strings, variants
  }
}

// How the elements of an array of fixed-size scalars lie in memory and on the wire, for moving
// them in bulk: the same bytes (integers, 64-bit integers, single, double, comp, currency and
// date-time on a little-endian host), or one byte widened to four (enumerations, Booleans among
// them), or an x87 value in its slot of sizeof(long double) bytes of which ten travel.
struct BulkLayout {
  enum Form { none, as_is, enumeration, extended } form = none;
  std::size_t memory = 0;  // bytes per element in memory
  std::size_t wire = 0;    // bytes per element on the wire
};

BulkLayout bulk_layout(const TTypeInfo* t) {
  if constexpr (std::endian::native != std::endian::little) return {};
  switch (t->Kind) {
    case tkInteger: {
      const std::size_t size = t->OrdType <= otUByte ? 1 : t->OrdType <= otUWord ? 2 : 4;
      return {BulkLayout::as_is, size, size};
    }
    case tkInt64: return {BulkLayout::as_is, 8, 8};
    case tkEnumeration: return {BulkLayout::enumeration, 1, 4};
    case tkFloat:
      switch (t->FloatType) {
        case ftSingle: return {BulkLayout::as_is, 4, 4};
        case ftExtended: return {BulkLayout::extended, sizeof(long double), 10};
        default: return {BulkLayout::as_is, 8, 8};  // double, date-time, comp, currency
      }
    default: return {};
  }
}

// The elements of `array` when they can move in bulk under `layout`, else nothing. A serializer
// derived from this one sees every element through its own operations, so it keeps the walk.
std::uint8_t* bulk_items(const TROStreamSerializer& serializer, TROArray& array, BulkLayout& layout,
                         std::size_t& count) {
  if (typeid(serializer) != typeid(TROStreamSerializer) || cached_cast<ICustomStreamable>(&array)) return nullptr;
  const TROArray::ItemStorage storage = array.ContiguousItems();
  layout = bulk_layout(array.GetItemType());
  if (!storage.data || layout.form == BulkLayout::none || storage.item_size != layout.memory) return nullptr;
  count = static_cast<std::size_t>(std::max(array.Count(), 0));
  return static_cast<std::uint8_t*>(storage.data);
}

// Class names are short: compared in place, where a call to the library would cost more than
// the comparison. Every element of a structure array names its class.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Widened and narrowed elements go through a buffer of this many bytes.
constexpr std::size_t bulk_buffer_size = 4096;

}  // namespace

bool TROStreamSerializer::write_items_in_bulk(TROArray& array) {
  BulkLayout layout;
  std::size_t count = 0;
  const std::uint8_t* items = bulk_items(*this, array, layout, count);
  if (!items) return false;
  if (layout.form == BulkLayout::as_is) {
    m_stream->WriteBuffer(items, count * layout.memory);
    return true;
  }
  std::uint8_t buffer[bulk_buffer_size];
  const std::size_t per_buffer = sizeof buffer / layout.wire;
  for (std::size_t at = 0; at < count; at += per_buffer) {
    const std::size_t n = std::min(per_buffer, count - at);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* item = items + (at + i) * layout.memory;
      if (layout.form == BulkLayout::enumeration)
        store(buffer + 4 * i, static_cast<std::uint32_t>(*item));  // the ordinal zero-extended
      else
        std::memcpy(buffer + 10 * i, item, 10);
    }
    m_stream->WriteBuffer(buffer, n * layout.wire);
  }
  return true;
}

bool TROStreamSerializer::read_items_in_bulk(TROArray& array) {
  BulkLayout layout;
  std::size_t count = 0;
  std::uint8_t* items = bulk_items(*this, array, layout, count);
  if (!items) return false;
  if (layout.form == BulkLayout::as_is) {
    read_exact(*m_stream, items, count * layout.memory);
    return true;
  }
  const bool boolean = array.GetItemType() == type_info_of<bool>();
  std::uint8_t buffer[bulk_buffer_size];
  const std::size_t per_buffer = sizeof buffer / layout.wire;
  for (std::size_t at = 0; at < count; at += per_buffer) {
    const std::size_t n = std::min(per_buffer, count - at);
    read_exact(*m_stream, buffer, n * layout.wire);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint8_t* item = items + (at + i) * layout.memory;
      if (layout.form == BulkLayout::enumeration) {
        // The low byte only; a C++ bool may hold only 0 or 1, so any other Boolean is True.
        const std::uint8_t low_byte = buffer[4 * i];
        if (boolean)
          store(item, low_byte != 0);
        else
          *item = low_byte;
      } else {
        std::memset(item, 0, layout.memory);
        std::memcpy(item, buffer + 10 * i, 10);
      }
    }
  }
  return true;
}

std::int32_t TROStreamSerializer::read_length(std::int32_t MaxLength, std::int64_t bytes_per_unit) {
  const std::int32_t n = read_i32(*m_stream);
  if (MaxLength >= 0 && MaxLength < n) RaiseError(texts::invalid_string_length, {n});
  // Compared with the whole stream, as peers expect; the byte count of a wide string is taken in
  // 32 bits as they compute it.
  const auto announced = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(bytes_per_unit));
  if (std::int64_t(announced) > stream_size(*m_stream)) RaiseError(texts::invalid_string_length, {n});
  // And with what is really left, so that nothing is sized by a number the stream cannot back.
  if (n > 0 && std::int64_t(n) * bytes_per_unit > stream_remaining(*m_stream))
    RaiseError(texts::unexpected_end_of_stream);
  return n;
}

void TROStreamSerializer::WriteInteger(std::string_view, TOrdType ord_type, const void* ref, std::int32_t) {
  switch (ord_type) {
    case otSByte: case otUByte: return write_le(*m_stream, load<std::uint8_t>(ref), 1);
    case otSWord: case otUWord: return write_le(*m_stream, load<std::uint16_t>(ref), 2);
    default: return write_le(*m_stream, load<std::uint32_t>(ref), 4);
  }
}

void TROStreamSerializer::ReadInteger(std::string_view, TOrdType ord_type, void* ref, std::int32_t) {
  switch (ord_type) {
    case otSByte: case otUByte: return store(ref, static_cast<std::uint8_t>(read_le(*m_stream, 1)));
    case otSWord: case otUWord: return store(ref, static_cast<std::uint16_t>(read_le(*m_stream, 2)));
    default: return store(ref, static_cast<std::uint32_t>(read_le(*m_stream, 4)));
  }
}

void TROStreamSerializer::WriteInt64(std::string_view, const void* ref, std::int32_t) {
  write_le(*m_stream, load<std::uint64_t>(ref), 8);
}

void TROStreamSerializer::ReadInt64(std::string_view, void* ref, std::int32_t) {
  store(ref, read_le(*m_stream, 8));
}

void TROStreamSerializer::WriteEnumerated(std::string_view, const TTypeInfo*, const void* ref, std::int32_t) {
  write_le(*m_stream, load<std::uint8_t>(ref), 4);
}

void TROStreamSerializer::ReadEnumerated(std::string_view, const TTypeInfo* enum_type, void* ref, std::int32_t) {
  const auto low_byte = static_cast<std::uint8_t>(read_le(*m_stream, 4));
  // A C++ bool may hold only 0 or 1: any other ordinal of Boolean means True.
  if (enum_type == type_info_of<bool>()) return store(ref, low_byte != 0);
  store(ref, low_byte);
}

void TROStreamSerializer::WriteString(std::string_view, const void* ref, std::int32_t) {
  const auto& text = *static_cast<const std::string*>(ref);
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    RaiseError("String of %d bytes is too long for the stream.", {text.size()});
  write_i32(*m_stream, static_cast<std::int32_t>(text.size()));
  m_stream->WriteBuffer(text.data(), text.size());
}

void TROStreamSerializer::ReadString(std::string_view, void* ref, std::int32_t, std::int32_t MaxLength) {
  auto& text = *static_cast<std::string*>(ref);
  const std::int32_t n = read_length(MaxLength, 1);
  if (n <= 0) return text.clear();
  text.resize(static_cast<std::size_t>(n));
  read_exact(*m_stream, text.data(), text.size());
}

void TROStreamSerializer::WriteWideString(std::string_view, const void* ref, std::int32_t) {
  const auto& text = *static_cast<const std::u16string*>(ref);
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2))
    RaiseError("String of %d characters is too long for the stream.", {text.size()});
  write_i32(*m_stream, static_cast<std::int32_t>(text.size()));
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  m_stream->WriteBuffer(bytes.data(), bytes.size());
}

void TROStreamSerializer::ReadWideString(std::string_view, void* ref, std::int32_t, std::int32_t MaxLength) {
  auto& text = *static_cast<std::u16string*>(ref);
  const std::int32_t n = read_length(MaxLength, 2);
  if (n <= 0) return text.clear();
  std::string bytes(static_cast<std::size_t>(n) * 2, '\0');
  read_exact(*m_stream, bytes.data(), bytes.size());
  text.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                    static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
}

void TROStreamSerializer::WriteDateTime(std::string_view aName, const void* ref, std::int32_t) {
  WriteFloat(aName, ftDouble, ref, -1);
}

void TROStreamSerializer::ReadDateTime(std::string_view aName, void* ref, std::int32_t) {
  ReadFloat(aName, ftDouble, ref, -1);
}

void TROStreamSerializer::WriteFloat(std::string_view, TFloatType float_type, const void* ref, std::int32_t) {
  switch (float_type) {
    case ftSingle: return write_le(*m_stream, std::bit_cast<std::uint32_t>(load<float>(ref)), 4);
    case ftDouble: return write_le(*m_stream, std::bit_cast<std::uint64_t>(load<double>(ref)), 8);
    case ftExtended: {
      // The x87 value's ten bytes as they lie in memory: sign, exponent and significand bit-exact.
      std::uint8_t bytes[sizeof(long double)];
      std::memcpy(bytes, ref, sizeof bytes);
      return m_stream->WriteBuffer(bytes, 10);
    }
    case ftComp: return write_le(*m_stream, static_cast<std::uint64_t>(load<Comp>(ref).Value), 8);
    case ftCurr: return write_le(*m_stream, static_cast<std::uint64_t>(load<Currency>(ref).Scaled), 8);
  }
}

void TROStreamSerializer::ReadFloat(std::string_view, TFloatType float_type, void* ref, std::int32_t) {
  switch (float_type) {
    case ftSingle: return store(ref, std::bit_cast<float>(static_cast<std::uint32_t>(read_le(*m_stream, 4))));
    case ftDouble: return store(ref, std::bit_cast<double>(read_le(*m_stream, 8)));
    case ftExtended: {
      std::uint8_t bytes[sizeof(long double)] = {};
      read_exact(*m_stream, bytes, 10);
      return std::memcpy(ref, bytes, sizeof bytes), void();
    }
    case ftComp: return store(ref, Comp{static_cast<std::int64_t>(read_le(*m_stream, 8))});
    case ftCurr: return store(ref, Currency{static_cast<std::int64_t>(read_le(*m_stream, 8))});
  }
}

void TROStreamSerializer::WriteVariant(std::string_view, const void* ref, std::int32_t) {
  write_serializer_variant(*static_cast<const Variant*>(ref), *m_stream);
}

void TROStreamSerializer::ReadVariant(std::string_view, void* ref, std::int32_t) {
  read_serializer_variant(*m_stream, *static_cast<Variant*>(ref));
}

void TROStreamSerializer::BeginWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject,
                                           void*& LevelRef, bool& IsValidType, bool& IsAssigned,
                                           std::int32_t ArrayElementId) {
  TROSerializer::BeginWriteObject(aName, aClass, anObject, LevelRef, IsValidType, IsAssigned, ArrayElementId);
  if (!anObject) return write_u8(*m_stream, 0);
  if (cached_cast<ICustomStreamable>(anObject)) {
    auto* nullable = cached_cast<INullableStreamable>(anObject);
    const bool present = !(nullable && nullable->IsNull());
    if (auto* integer = cached_cast<ICustomStreamableInteger>(anObject)) {
      write_u8(*m_stream, present);
      if (present) write_i32(*m_stream, integer->GetValue());
    } else if (auto* text = cached_cast<ICustomStreamableString>(anObject)) {
      write_u8(*m_stream, present);
      if (present) StreamWriteString(*m_stream, text->GetValue());
    }
    IsValidType = true;
    IsAssigned = present;
    return;
  }
  if (aClass.InheritsFrom(TStream::StaticClass())) {
    write_u8(*m_stream, 1);
    IsValidType = IsAssigned = true;
  } else if (auto* array = cached_cast<TROArray>(anObject)) {
    write_u8(*m_stream, 1);
    write_i32(*m_stream, array->Count());
    IsAssigned = true;
  } else if (anObject->InheritsFrom(EROException::StaticClass())) {
    IsAssigned = true;
  } else if (IsValidType) {
    write_u8(*m_stream, 1);
    StreamWriteString(*m_stream, anObject->ClassName());
    IsAssigned = true;
  }
}

void TROStreamSerializer::CustomWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject,
                                            std::int32_t ArrayElementId) {
  if (auto* array = cached_cast<TROArray>(anObject); array && write_items_in_bulk(*array)) return;
  TROSerializer::CustomWriteObject(aName, aClass, anObject, ArrayElementId);
  auto* blob = cached_cast<TStream>(anObject);
  if (!blob || cached_cast<ICustomStreamable>(anObject)) return;
  const std::int64_t size = blob->Size();
  if (size > std::numeric_limits<std::int32_t>::max()) RaiseError("Binary of %d bytes is too large for the stream.", {size});
  write_i32(*m_stream, static_cast<std::int32_t>(size));
  if (size > 0) {
    blob->SetPosition(0);
    m_stream->CopyFrom(*blob, size);
  }
}

void TROStreamSerializer::BeginReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject,
                                          void*& LevelRef, bool& IsValidType, std::int32_t ArrayElementId) {
  TROSerializer::BeginReadObject(aName, aClass, anObject, LevelRef, IsValidType, ArrayElementId);
  if (anObject && cached_cast<ICustomStreamable>(anObject)) {
    if (auto* integer = cached_cast<ICustomStreamableInteger>(anObject)) {
      if (read_u8(*m_stream) == 1) {
        const std::int32_t value = read_i32(*m_stream);
        integer->SetNull(false);
        integer->SetValue(value);
      } else {
        integer->SetNull(true);
      }
      IsValidType = true;
    } else if (auto* text = cached_cast<ICustomStreamableString>(anObject)) {
      if (read_u8(*m_stream) == 1) {
        const std::string value = StreamReadString(*m_stream, class_name_limit);
        if (!text->Accepts(value)) RaiseError(texts::unknown_class, {value});
        text->SetNull(false);
        text->SetValue(value);
      } else {
        text->SetNull(true);
      }
      IsValidType = true;
    } else if (cached_cast<IUnframedStreamable>(anObject)) {
      IsValidType = true;
    }
    return;
  }
  // A structure or exception class (IsValidType from the base) is never a stream, and every array
  // class is a structure class: each class is walked up only where it could be found.
  if (IsValidType && aClass.InheritsFrom(TROArray::StaticClass())) {
    if (read_u8(*m_stream) != 1) return;
    std::unique_ptr<TObject> made = aClass.Create();
    auto& array = dynamic_cast<TROArray&>(*made);
    const std::int32_t count = read_i32(*m_stream);
    if (count < 0 || count > m_stream->Remaining() / min_wire_size(array.GetItemType()))
      RaiseError(texts::unexpected_end_of_stream);
    array.Resize(count);
    anObject = made.release();  // the walk owns it from here
    return;
  }
  if (!IsValidType && aClass.InheritsFrom(TStream::StaticClass())) {
    IsValidType = true;
    const bool present = read_u8(*m_stream) == 1;
    if (!anObject && present) {
      anObject = TROBinaryMemoryStream::StaticClass().Create().release();
    } else if (anObject && present) {
      auto& blob = dynamic_cast<TStream&>(*anObject);
      blob.SetPosition(0);
      blob.SetSize(0);
    } else if (anObject) {
      anObject = nullptr;  // its owner keeps the previous stream
    }
    return;
  }
  if (anObject && aClass.InheritsFrom(EROException::StaticClass())) {
    IsValidType = true;
    return;
  }
  if (read_u8(*m_stream) == 0) return;
  if (!IsValidType) RaiseError(texts::invalid_class_type, {aClass.ClassName()});
  // The class name is a counted string like any other: its length is checked against the stream.
  std::string& name = m_class_name;
  ReadString({}, &name, 0, class_name_limit);
  ClassFound& last = m_class_found;
  const std::uint64_t version = ComplexTypeRegistryVersion();
  if (last.found == nullptr || last.declared != &aClass || last.registry_version != version ||
      !same_name(last.name, name)) {
    const TClass* found = FindComplexTypeClass(name);
    if (!found) RaiseError(texts::unknown_class, {name});
    if (!found->InheritsFrom(aClass)) RaiseError(texts::unexpected_class, {name, aClass.ClassName()});
    last = {name, &aClass, found, version};
  }
  anObject = last.found->Create().release();  // the walk owns it from here
}

void TROStreamSerializer::CustomReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject,
                                           std::int32_t ArrayElementId) {
  if (auto* array = cached_cast<TROArray>(anObject); array && read_items_in_bulk(*array)) return;
  TROSerializer::CustomReadObject(aName, aClass, anObject, ArrayElementId);
  auto* blob = cached_cast<TMemoryStream>(anObject);
  if (!blob || cached_cast<ICustomStreamable>(anObject)) return;
  std::int32_t size = 0;
  ReadInteger("", otSLong, &size, -1);
  if (size < 1) return blob->SetSize(0);
  if (std::int64_t(size) > m_stream->Size()) RaiseError(texts::invalid_string_length, {size});
  // A short copy is the class library's read error, raised before anything is sized by it.
  if (size > m_stream->Remaining()) throw EReadError(std::string(rtl_texts::read_error));
  blob->SetSize(size);
  blob->SetPosition(0);
  blob->CopyFrom(*m_stream, size);
  blob->SetPosition(0);
}

}  // namespace rpc
