// The binary message: a 28-byte header, then the body.
//
//   offset 0   5 bytes  magic "RO107"
//   offset 5   1 byte   flags: bit 0 = body compressed (zlib)
//   offset 6   1 byte   message type: 0 message, 1 error reply, others carry nothing known
//   offset 7   5 bytes  reserved, zero
//   offset 12 16 bytes  client identifier (GUID wire layout)
//
// Body of a message: interface name, operation name (length-prefixed), then the parameter values
// as the stream serializer encodes them. Body of an error reply: the error's class name and
// message text, then, for framework errors, the error object's published fields.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "messages/message.h"

namespace rpc {

class TMemoryStream;

struct TBinHeader {
  static constexpr std::size_t size = 28;
  static constexpr std::array<std::uint8_t, 5> magic{'R', 'O', '1', '0', '7'};
  std::array<std::uint8_t, size> bytes{};

  bool compressed() const { return (bytes[5] & 1) != 0; }
  std::uint8_t message_type() const { return bytes[6]; }
};

enum TBinMessageType : std::uint8_t { bmtMessage = 0, bmtException = 1 };

using TCompressionEvent = std::function<void(std::int32_t OriginalSize, std::int32_t CompressedSize,
                                             std::int32_t CompressionTime)>;

class IROBinMessage : public virtual IROMessage {
public:
  static constexpr std::string_view IID = "{255E6B2C-66BC-4BE3-9C29-459D00221F7E}";
  virtual std::int32_t CompressionBufferSize() const = 0;
  virtual bool UseCompression() const = 0;
  virtual void SetCompressionBufferSize(std::int32_t aValue) = 0;
  virtual void SetUseCompression(bool aValue) = 0;
  virtual bool LastReplyCompressed() const = 0;
  virtual TStream* Stream() const = 0;
};

class IROStreamAccess : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{DF3D000F-7EB3-4981-AA01-921553CAFF52}";
  virtual TStream* Stream() const = 0;
};

class TROBinMessage : public TROMessage, public IROBinMessage, public IROStreamAccess {
  RPC_CLASS(TROBinMessage)
public:
  // Largest body a compressed reply may inflate to, unless set otherwise.
  static constexpr std::int64_t default_max_decompressed_size = 256ll << 20;

  // Compression off, buffer size 0: the defaults of a message made without an owner.
  TROBinMessage();
  // Compression on, buffer size 262144.
  explicit TROBinMessage(TComponent* AOwner);
  ~TROBinMessage() override;

  using TROMessage::Initialize;
  void Initialize(IROTransport* aTransport, const std::string& anInterfaceName, const std::string& aMessageName) override;
  void WriteToStream(TStream& aStream) override;
  void ReadFromStream(TStream& aStream) override;
  void WriteException(TStream& aStream, const Exception& E) override;
  void Assign(const TPersistent* Source) override;

  std::int32_t CompressionBufferSize() const override { return m_compression_buffer_size; }
  bool UseCompression() const override { return m_use_compression; }
  void SetCompressionBufferSize(std::int32_t aValue) override { m_compression_buffer_size = aValue; }
  void SetUseCompression(bool aValue) override { m_use_compression = aValue; }
  bool LastReplyCompressed() const override { return m_last_reply_compressed; }
  TStream* Stream() const override { return m_body; }
  std::int64_t MaxDecompressedSize() const { return m_max_decompressed_size; }
  void SetMaxDecompressedSize(std::int64_t aValue) { m_max_decompressed_size = aValue; }

  TCompressionEvent OnCompress;
  TCompressionEvent OnDecompress;

protected:
  std::unique_ptr<Exception> ReadException() override;
  std::unique_ptr<TROSerializer> CreateSerializer() override;
  // Writes the header for `type`, then `source` from its start, compressed when asked.
  void WriteWithHeader(TBinMessageType type, TStream& source, TStream& destination);

private:
  TMemoryStream& new_body();

  TStream* m_body = nullptr;                  // the owned body, or the caller's reply stream
  std::unique_ptr<TMemoryStream> m_own_body;  // set while the body is ours
  bool m_use_compression;
  bool m_last_reply_compressed = false;
  std::int32_t m_compression_buffer_size;
  std::int64_t m_max_decompressed_size = default_max_decompressed_size;
};

}  // namespace rpc
