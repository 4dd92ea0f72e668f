/*
 * Frames RPC messages in a binary format: a header carrying the magic, a compression flag at byte
 * 5, the message type at byte 6 and the client ID from byte 12, then a body that is copied or
 * compressed. Initialize starts an owned memory body holding the interface and message names.
 * ReadFromStream checks the header and either decompresses into an owned body or borrows the
 * incoming stream. m_body points at one of the two, and the serializer is pointed at the same
 * stream.
 */
#include "messages/bin_message.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "compression/zlib_routines.h"
#include "core/errors.h"
#include "core/transport_intf.h"
#include "serialization/binary_helpers.h"
#include "serialization/stream_serializer.h"

namespace rpc {

namespace {

// Upper bounds handed to StreamReadString for names and for error texts.
constexpr std::int32_t name_limit = 256;
constexpr std::int32_t error_text_limit = 65536;

// Sizes for the callbacks are capped instead of wrapped, so 3,000,000,000 reaches OnCompress as
// 2,147,483,647.
std::int32_t clamp32(std::int64_t size) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

const TClass& TROBinMessage::StaticClass() {
  static const TClass info{"TROBinMessage", &TROMessage::StaticClass(), &make_instance<TROBinMessage>,
                           {property("UseCompression", &TROBinMessage::m_use_compression),
                            property("CompressionBufferSize", &TROBinMessage::m_compression_buffer_size),
                            event_property("OnCompress"), event_property("OnDecompress")}};
  return info;
}

// The ownerless constructor starts with compression off and a zero buffer size. The owned one
// below turns compression on with 262144.
TROBinMessage::TROBinMessage() : m_use_compression(false), m_compression_buffer_size(0) { InitObject(); }

TROBinMessage::TROBinMessage(TComponent* AOwner)
    : TROMessage(AOwner), m_use_compression(true), m_compression_buffer_size(262144) {
  InitObject();
}

TROBinMessage::~TROBinMessage() = default;

// This frees any earlier owned body, so a reference to the old one must not be used after the
// call.
TMemoryStream& TROBinMessage::new_body() {
  m_own_body = std::make_unique<TMemoryStream>();
  m_body = m_own_body.get();
  return *m_own_body;
}

std::unique_ptr<TROSerializer> TROBinMessage::CreateSerializer() { return std::make_unique<TROStreamSerializer>(); }

void TROBinMessage::Initialize(IROTransport* aTransport, const std::string& anInterfaceName,
                               const std::string& aMessageName) {
  TROMessage::Initialize(aTransport, anInterfaceName, aMessageName);
  SetHTTPInfo(aTransport, "application/binary");
  TMemoryStream& body = new_body();
  // Values the serializer writes follow the two names in this same body.
  static_cast<TROStreamSerializer&>(Serializer()).SetStream(&body);
  StreamWriteString(body, anInterfaceName);
  StreamWriteString(body, aMessageName);
}

void TROBinMessage::WriteWithHeader(TBinMessageType type, TStream& source, TStream& destination) {
  TBinHeader header;
  std::copy(TBinHeader::magic.begin(), TBinHeader::magic.end(), header.bytes.begin());
  header.bytes[5] = m_use_compression ? 1 : 0;
  header.bytes[6] = type;
  const auto id = GetClientID().to_bytes();
  std::copy(id.begin(), id.end(), header.bytes.begin() + 12);
  destination.WriteBuffer(header.bytes.data(), header.bytes.size());
  // Rewinding makes the whole body go out, wherever the writes left the position.
  source.SetPosition(0);
  if (m_use_compression) {
    CompressStream(source, destination, level_code_default);
    // The second size is the destination's whole size, header included.
    if (OnCompress) OnCompress(clamp32(source.Size()), clamp32(destination.Size()), 0);
  } else if (source.Size() > 0) {
    destination.CopyFrom(source, source.Size());
  }
}

void TROBinMessage::WriteToStream(TStream& aStream) {
  // A message that was never initialized frames an empty body.
  if (!m_body) new_body();
  WriteWithHeader(bmtMessage, *m_body, aStream);
  TROMessage::WriteToStream(aStream);
}

void TROBinMessage::ReadFromStream(TStream& aStream) {
  TROMessage::ReadFromStream(aStream);
  // Any body from an earlier message is dropped before the header is read.
  m_own_body.reset();
  m_body = nullptr;

  TBinHeader header;
  const std::size_t got = aStream.Read(header.bytes.data(), header.bytes.size());
  if (got < TBinHeader::magic.size() ||
      !std::equal(TBinHeader::magic.begin(), TBinHeader::magic.end(), header.bytes.begin()))
    RaiseInvalidStreamError(texts::invalid_binary_header, {}, aStream);

  // The reply's compression flag is kept apart from m_use_compression, which controls only
  // writing.
  m_last_reply_compressed = header.compressed();
  SetClientID(TGUID::from_bytes(std::span<const std::uint8_t, 16>(header.bytes.data() + 12, 16)));

  if (header.compressed()) {
    TMemoryStream& body = new_body();
    // Decompressed output is limited to m_max_decompressed_size bytes.
    DecompressStream(aStream, body, static_cast<std::uint64_t>(m_max_decompressed_size));
    if (OnDecompress) OnDecompress(clamp32(body.Size()), clamp32(aStream.Size()), 0);
    // The body is rewound so the names and values are read from its start.
    body.SetPosition(0);
  } else {
    m_body = &aStream;  // borrowed: the caller keeps the reply alive until its last Read
  }
  // Reads go to whichever body was chosen above: the owned decompressed one or the borrowed
  // stream.
  static_cast<TROStreamSerializer&>(Serializer()).SetStream(m_body);

  switch (header.message_type()) {
    case bmtMessage:
      SetInterfaceName(StreamReadString(*m_body, name_limit));
      SetMessageName(StreamReadString(*m_body, name_limit));
      break;
    case bmtException: ProcessException();
    default: break;  // nothing known follows; a Read takes values from the body's start
  }
}

std::unique_ptr<Exception> TROBinMessage::ReadException() {
  // The fields are read in the order WriteException writes them: class name, text, then the
  // published fields.
  const std::string class_name = StreamReadString(*m_body, name_limit);
  const std::string text = StreamReadString(*m_body, error_text_limit);
  // The exception object is made from the class registered under the transmitted name, and its
  // message is rebuilt from the server's text.
  std::unique_ptr<TObject> made = FindROExceptionClass(class_name).Create();
  std::unique_ptr<Exception> error(static_cast<Exception*>(made.release()));
  error->SetMessage(format(texts::server_exception, {text}));
  // Published fields follow only for EROException descendants, matching the writer's condition.
  if (error->InheritsFrom(EROException::StaticClass())) {
    TObject* object = error.get();
    Serializer().ReadValue("ROException", &error->ClassType().TypeInfo(), &object, -1);
  }
  return error;
}

void TROBinMessage::WriteException(TStream& aStream, const Exception& E) {
  TMemoryStream& body = new_body();
  StreamWriteString(body, std::string(E.ClassName()));
  StreamWriteString(body, E.Message());
  if (E.InheritsFrom(EROException::StaticClass())) {
    // A separate serializer writes into the new body, leaving the message's own serializer
    // untouched.
    TROStreamSerializer serializer(&body);
    TObject* object = const_cast<Exception*>(&E);  // only read by the writer
    serializer.WriteValue("ROException", &E.ClassType().TypeInfo(), &object, -1);
  }
  // The same framing as a normal message, but with type bmtException.
  WriteWithHeader(bmtException, body, aStream);
  TROMessage::WriteException(aStream, E);
}

void TROBinMessage::Assign(const TPersistent* Source) {
  TROMessage::Assign(Source);
  // A null Source copies nothing beyond what the base class copies.
  if (!Source) return;
  const auto* source = dynamic_cast<const TROBinMessage*>(Source);
  // Any Source that is not a TROBinMessage raises cannot_assign before a field is touched.
  if (!source) RaiseError(texts::cannot_assign, {ClassName(), Source->ClassName()});
  m_use_compression = source->m_use_compression;
  m_compression_buffer_size = source->m_compression_buffer_size;
  OnCompress = source->OnCompress;
  OnDecompress = source->OnDecompress;
}

}  // namespace rpc
