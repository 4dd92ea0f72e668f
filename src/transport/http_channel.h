// The HTTP channel: one POST per exchange to the target URL, the reply body as the response.
// It speaks to the internet-client layer (transport/http) the way that layer's platform API is
// spoken to; the status handling, the certificate and authentication decisions, the error texts
// and the progress reports live here, one piece of code for every backend of the layer.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "transport/http/http_client.h"
#include "transport/transport_channel.h"

namespace rpc {

class TLogin : public TPersistent {
  RPC_CLASS(TLogin)
public:
  std::string Username;
  std::string Password;
  void Assign(const TPersistent* Source) override;
};

class TROWinInetHTTPChannel : public TROTransportChannel, public virtual IROWebTransport {
  RPC_CLASS(TROWinInetHTTPChannel)
public:
  static constexpr std::int32_t default_request_timeout = 600000;

  explicit TROWinInetHTTPChannel(TComponent* AOwner = nullptr);
  ~TROWinInetHTTPChannel() override;

  TObject* TransportInstance() override { return this; }

  // Every attempt of the dispatch, fail-over and retries included, carries the header lines set
  // for it.
  void Dispatch(TStream& aRequest, TStream& aResponse) override;

  std::string TargetURL() override { return m_target_url; }
  // Splits the URL at once; a URL that is no http or https address raises "Invalid URL format",
  // the text is kept, and every exchange raises the same until a usable URL is set. A new host,
  // port or scheme closes a kept connection at the next exchange.
  void SetTargetURL(std::string_view aValue) override;
  std::string UserAgent() override { return m_user_agent; }
  void SetUserAgent(std::string_view aValue) override;
  // Header lines for the next request, separated by CR LF.
  void SetHeader(std::string_view aName, std::string_view aValue) override;
  std::string GetHeader(std::string_view) override { return {}; }
  std::string ContentType() override { return GetHeader("Content-Type"); }
  void SetContentType(std::string_view aValue) override { SetHeader("Content-Type", aValue); }
  // A client channel knows nothing of a request that arrived: all empty.
  std::string ClientAddress() override { return {}; }
  std::string PathInfo() override { return {}; }
  std::string Location() override { return {}; }
  std::string QueryString() override { return {}; }

  const std::string& PendingHeaders() const { return m_pending_headers; }
  bool Connected() const { return m_connection != nullptr; }
  void SetConnected(bool aValue);
  bool KeepConnection() const { return m_keep_connection; }
  void SetKeepConnection(bool aValue) { m_keep_connection = aValue; }
  bool StoreConnected() const { return m_store_connected; }
  void SetStoreConnected(bool aValue) { m_store_connected = aValue; }
  TLogin& Login() const { return *m_login; }
  void SetLogin(const TLogin& aValue) { m_login->Assign(&aValue); }
  std::int32_t RequestTimeout() const { return m_request_timeout; }
  void SetRequestTimeout(std::int32_t aValue) { m_request_timeout = aValue; }
  bool CertificateErrorsAccepted() const { return m_certificate_errors_accepted; }
  // Largest reply body accepted; a longer one fails instead of filling memory.
  std::uint32_t MaxReplySize() const { return m_max_reply_size; }
  void SetMaxReplySize(std::uint32_t aValue) { m_max_reply_size = aValue; }
  // A PEM file of the certificate authorities that the TLS connections of a call (to an https
  // server or an https proxy) trust instead of the system's list; empty: CURL_CA_BUNDLE or else
  // SSL_CERT_FILE when one is set, else the system's list. Linux only: on Windows the system's
  // certificate store decides and the setting is ignored.
  const std::string& TrustedCAFile() const { return m_trusted_ca_file; }
  void SetTrustedCAFile(std::string_view aValue) { m_trusted_ca_file = aValue; }

  std::function<void(TROWinInetHTTPChannel& Sender)> AfterConnect;

protected:
  void ExchangeStreams(TStream& aRequest, TStream& aResponse) override;
  void ApplyServerLocator(TROServerLocator& aLocator) override;

private:
  InternetHandle send_request(TStream& aRequest);
  std::uint32_t handle_certificate_error(InternetObject* request, std::uint32_t error);
  void read_response(InternetObject* request, TStream& aResponse);

  std::string m_user_agent = "Vantorel SDK";
  std::string m_target_url;
  bool m_target_url_rejected = false;
  bool m_store_connected = false;
  bool m_keep_connection = false;
  std::string m_pending_headers;
  std::optional<std::string> m_dispatch_headers;  // the lines of the running dispatch
  InternetHandle m_session;
  InternetHandle m_connection;
  std::int32_t m_scheme = 0;
  std::string m_host;
  std::string m_path;
  std::uint16_t m_port = 0;
  // Where the open connection goes: it serves only that scheme, host and port.
  std::int32_t m_connected_scheme = 0;
  std::string m_connected_host;
  std::uint16_t m_connected_port = 0;
  std::unique_ptr<TLogin> m_login;
  bool m_certificate_errors_accepted = false;
  std::int32_t m_request_timeout = default_request_timeout;
  std::uint32_t m_max_reply_size = default_max_reply_size;
  std::string m_trusted_ca_file;
};

}  // namespace rpc
