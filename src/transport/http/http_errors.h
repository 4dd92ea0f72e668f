// Error codes of the internet-client layer and their texts. The layer reports failures the way the
// Windows internet API does: a call returns false or an empty handle, and the thread's last error
// holds one of that API's numbers below, which callers compare against and print.
#pragma once
#include <cstdint>
#include <string>

namespace rpc {

struct InternetError {
  static constexpr std::uint32_t success = 0;
  static constexpr std::uint32_t invalid_handle = 6;
  static constexpr std::uint32_t not_enough_memory = 8;
  static constexpr std::uint32_t invalid_parameter = 87;
  static constexpr std::uint32_t io_pending = 997;
  static constexpr std::uint32_t cancelled = 1223;

  // The range that callers treat as "the HTTP client failed".
  static constexpr std::uint32_t first = 12001;
  static constexpr std::uint32_t last = 12175;

  static constexpr std::uint32_t timeout = 12002;
  static constexpr std::uint32_t internal_error = 12004;
  static constexpr std::uint32_t invalid_url = 12005;
  static constexpr std::uint32_t unrecognized_scheme = 12006;
  static constexpr std::uint32_t name_not_resolved = 12007;
  static constexpr std::uint32_t operation_cancelled = 12017;
  static constexpr std::uint32_t incorrect_handle_type = 12018;
  static constexpr std::uint32_t incorrect_handle_state = 12019;
  static constexpr std::uint32_t cannot_connect = 12029;
  static constexpr std::uint32_t connection_aborted = 12030;
  static constexpr std::uint32_t connection_reset = 12031;
  static constexpr std::uint32_t force_retry = 12032;
  static constexpr std::uint32_t sec_cert_date_invalid = 12037;
  static constexpr std::uint32_t sec_cert_cn_invalid = 12038;
  static constexpr std::uint32_t client_auth_cert_needed = 12044;
  static constexpr std::uint32_t invalid_ca = 12045;
  static constexpr std::uint32_t sec_cert_errors = 12055;
  static constexpr std::uint32_t sec_cert_rev_failed = 12057;
  // Ours: the platform API has no size limit on a reply, this layer has one. It lies inside the
  // failure range so that a caller that checks the range after each read sees it.
  static constexpr std::uint32_t reply_too_large = 12100;
  // Ours: the file of authorities to trust (InternetOption::trusted_ca_file or the environment)
  // is missing, unreadable or holds no certificate. Told apart from an untrusted certificate,
  // which the caller may choose to accept: this one no answer can mend.
  static constexpr std::uint32_t ca_file_unusable = 12101;
  static constexpr std::uint32_t header_not_found = 12150;
  static constexpr std::uint32_t invalid_server_response = 12152;
  static constexpr std::uint32_t invalid_header = 12153;
  static constexpr std::uint32_t security_channel_error = 12157;
};

// True for the codes the layer reports for a certificate the caller may choose to accept.
constexpr bool is_certificate_error(std::uint32_t code) {
  switch (code) {
    case InternetError::sec_cert_date_invalid:
    case InternetError::sec_cert_cn_invalid:
    case InternetError::invalid_ca:
    case InternetError::sec_cert_errors:
    case InternetError::sec_cert_rev_failed: return true;
    default: return false;
  }
}

// The calling thread's last error, set by every call of the layer (0 after a call that succeeded).
std::uint32_t last_error();
void set_last_error(std::uint32_t code);

// The layer's message for a code, one sentence ending with a full stop; empty when the layer has
// no text for the code, so that the caller can print a fallback of its own.
std::string error_text(std::uint32_t code);

}  // namespace rpc
