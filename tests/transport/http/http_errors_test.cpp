// The layer's error codes: how libcurl's results map onto them, and their texts.
#include <gtest/gtest.h>

#include "transport/http/curl_errors.h"
#include "transport/http/http_client.h"

namespace rpc {
namespace {

// Each row pairs a libcurl result with a certificate error recorded during verification, and
// internet_error_from_curl must return the expected code. A row with certificate_error 0 shows the
// default for that result. For example, CURLE_PEER_FAILED_VERIFICATION with 0 gives
// sec_cert_cn_invalid, but with invalid_ca the recorded code comes back unchanged.
TEST(InternetErrorFromCurl, MapsEachFailureOntoItsCode) {
  struct Case {
    CURLcode code;
    // Zero means no certificate problem was recorded. In the TLS rows a nonzero value is returned
    // in place of the result's default.
    std::uint32_t certificate_error;
    std::uint32_t expected;
  };
  // CURLE_OK maps to 0, meaning no error. Several libcurl results share one code: both resolve
  // failures give name_not_resolved, and three different results give invalid_server_response.
  const Case cases[] = {
      {CURLE_OK, 0, 0},
      {CURLE_COULDNT_RESOLVE_HOST, 0, InternetError::name_not_resolved},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, InternetError::name_not_resolved},
      {CURLE_COULDNT_CONNECT, 0, InternetError::cannot_connect},
      {CURLE_OPERATION_TIMEDOUT, 0, InternetError::timeout},
      {CURLE_GOT_NOTHING, 0, InternetError::invalid_server_response},
      {CURLE_WEIRD_SERVER_REPLY, 0, InternetError::invalid_server_response},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, InternetError::invalid_server_response},
      {CURLE_PARTIAL_FILE, 0, InternetError::connection_aborted},
      {CURLE_SEND_ERROR, 0, InternetError::connection_aborted},
      {CURLE_RECV_ERROR, 0, InternetError::connection_reset},
      {CURLE_URL_MALFORMAT, 0, InternetError::invalid_url},
      {CURLE_OUT_OF_MEMORY, 0, InternetError::not_enough_memory},
      {CURLE_PEER_FAILED_VERIFICATION, 0, InternetError::sec_cert_cn_invalid},
      {CURLE_PEER_FAILED_VERIFICATION, InternetError::invalid_ca, InternetError::invalid_ca},
      {CURLE_SSL_CONNECT_ERROR, 0, InternetError::security_channel_error},
      {CURLE_SSL_CONNECT_ERROR, InternetError::sec_cert_date_invalid,
       InternetError::sec_cert_date_invalid},
      {CURLE_SSL_INVALIDCERTSTATUS, 0, InternetError::sec_cert_rev_failed},
      {CURLE_SSL_CLIENTCERT, 0, InternetError::client_auth_cert_needed},
      {CURLE_SSL_CACERT_BADFILE, 0, InternetError::ca_file_unusable},
      {CURLE_FAILED_INIT, 0, InternetError::internal_error},
  };
  for (const Case& c : cases) {
    // libcurl's own text for the result labels a failing row, so the report shows which case
    // broke.
    SCOPED_TRACE(curl_easy_strerror(c.code));
    EXPECT_EQ(internet_error_from_curl(c.code, c.certificate_error), c.expected);
  }
}

// The list is the set of codes the layer can report. Each needs a sentence ending in a full stop
// with no line break, so a caller can put it into a one-line message.
TEST(ErrorText, EveryCodeTheLayerReportsHasASentence) {
  const std::uint32_t produced[] = {
      InternetError::invalid_handle, InternetError::not_enough_memory,
      InternetError::invalid_parameter, InternetError::timeout, InternetError::internal_error,
      InternetError::invalid_url, InternetError::name_not_resolved,
      InternetError::operation_cancelled, InternetError::incorrect_handle_type,
      InternetError::incorrect_handle_state, InternetError::cannot_connect,
      InternetError::connection_aborted, InternetError::connection_reset,
      InternetError::sec_cert_date_invalid, InternetError::sec_cert_cn_invalid,
      InternetError::client_auth_cert_needed, InternetError::invalid_ca,
      InternetError::sec_cert_errors, InternetError::sec_cert_rev_failed,
      InternetError::reply_too_large, InternetError::ca_file_unusable, InternetError::header_not_found,
      InternetError::invalid_server_response, InternetError::invalid_header,
      InternetError::security_channel_error};
  for (std::uint32_t code : produced) {
    SCOPED_TRACE(code);
    // An empty string is how error_text says it has no text for a code, which is why emptiness is
    // asserted first.
    const std::string text = error_text(code);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '.');
    // find_first_of matches either character, so npos means neither a carriage return nor a line
    // feed occurs.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  }
  // No text: the caller prints its own fallback with the number.
  EXPECT_EQ(error_text(0), "");
  // A number outside the produced list gets an empty text, as does force_retry, which is a code
  // but is not in the list above.
  EXPECT_EQ(error_text(12175), "");
  EXPECT_EQ(error_text(InternetError::force_retry), "");
}

// A caller tests each body read's error against a fixed inclusive range, so each code listed here,
// which a read may fail with, must fall within both bounds.
TEST(ErrorText, FailuresAfterTheBodyStartedStayInTheFailureRange) {
  // A caller checks the range after each read of the body: whatever a read can fail with must be
  // inside it, or a broken reply would pass for a short one.
  for (std::uint32_t code :
       {InternetError::timeout, InternetError::connection_aborted, InternetError::connection_reset,
        InternetError::invalid_server_response, InternetError::reply_too_large,
        InternetError::operation_cancelled, InternetError::internal_error}) {
    SCOPED_TRACE(code);
    // Both bounds are inclusive, matching the caller's check, so a code equal to either end still
    // counts as a failure.
    EXPECT_GE(code, 12001u);
    EXPECT_LE(code, 12171u);
  }
}

}  // namespace
}  // namespace rpc
