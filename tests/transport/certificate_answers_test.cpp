// The HTTP channel's answers to certificate problems, over a scripted layer: the decisions are the
// channel's own and the same over every backend of the layer.
#include <gtest/gtest.h>

#include "runtime/stream.h"
#include "support/expect_raises.h"
#include "transport/fake_internet_layer.h"
#include "transport/http_channel.h"

namespace rpc::test {

namespace {

constexpr std::uint32_t https_flags = 0x04C00000;
constexpr std::uint32_t https_accepted_flags = 0x04C03000;
constexpr std::uint32_t relaxed = SecurityFlag::ignore_cert_cn_invalid | SecurityFlag::ignore_cert_date_invalid |
                                  SecurityFlag::ignore_unknown_ca;

class CertificateAnswers : public ::testing::Test {
protected:
  void SetUp() override {
    layer = FakeInternetLayer();
    channel.SetTargetURL("https://playout-7/BIN");
  }

  // One dispatch with the header lines a message sets; the reply, or the error's message.
  std::string dispatch() {
    channel.SetContentType("application/binary");
    TMemoryStream request(std::string_view("request")), response;
    try {
      channel.Dispatch(request, response);
    } catch (const Exception& e) {
      return e.Message();
    }
    return response.ToString();
  }

  FakeInternetLayer& layer = fake_internet_layer();
  TROWinInetHTTPChannel channel;
};

}  // namespace

TEST_F(CertificateAnswers, AnAcceptedErrorIsResentRelaxedAndRemembered) {
  layer.send_results = {InternetError::invalid_ca, 0};
  layer.prompt_answers = {InternetError::force_retry};
  EXPECT_EQ(dispatch(), "ok");
  EXPECT_TRUE(channel.CertificateErrorsAccepted());
  EXPECT_EQ(layer.open_flags, std::vector<std::uint32_t>{https_flags});
  EXPECT_EQ(layer.security_flags, std::vector<std::uint32_t>{relaxed});
  // The resend repeats the request, whose header lines the layer already holds.
  EXPECT_EQ(layer.sent_headers, (std::vector<std::string>{"Content-Type: application/binary", ""}));
  // The certificate prompt, then the filter prompt after the successful send.
  EXPECT_EQ(layer.prompts, (std::vector<std::uint32_t>{InternetError::invalid_ca, 0}));

  // Later requests are opened relaxed, and the next such error is accepted without asking.
  layer = FakeInternetLayer();
  layer.send_results = {InternetError::sec_cert_cn_invalid, 0};
  EXPECT_EQ(dispatch(), "ok");
  EXPECT_EQ(layer.open_flags, std::vector<std::uint32_t>{https_accepted_flags});
  EXPECT_EQ(layer.security_flags, std::vector<std::uint32_t>{relaxed});
  EXPECT_EQ(layer.prompts, std::vector<std::uint32_t>{0});
}

TEST_F(CertificateAnswers, ARefusalAbortsAndAcceptsNothing) {
  for (const std::uint32_t refusal : {InternetError::cancelled, std::uint32_t{5}}) {
    SCOPED_TRACE(refusal);
    layer = FakeInternetLayer();
    layer.send_results = {InternetError::sec_cert_date_invalid};
    layer.prompt_answers = {refusal};
    EXPECT_EQ(dispatch(), "Operation aborted");
    EXPECT_FALSE(channel.CertificateErrorsAccepted());
    EXPECT_TRUE(layer.security_flags.empty());
    EXPECT_EQ(layer.sent_headers.size(), 1u);
  }
}

TEST_F(CertificateAnswers, RevocationIsAlwaysAskedAndNeverChangesTheAcceptance) {
  layer.send_results = {InternetError::sec_cert_errors, 0};
  EXPECT_EQ(dispatch(), "ok");  // the prompt answers "go on": accepted
  ASSERT_TRUE(channel.CertificateErrorsAccepted());

  layer = FakeInternetLayer();
  layer.send_results = {InternetError::sec_cert_rev_failed};
  layer.prompt_answers = {InternetError::cancelled};
  EXPECT_EQ(dispatch(), "Operation aborted");
  EXPECT_EQ(layer.prompts, std::vector<std::uint32_t>{InternetError::sec_cert_rev_failed});
  EXPECT_TRUE(channel.CertificateErrorsAccepted());

  layer = FakeInternetLayer();
  layer.send_results = {InternetError::sec_cert_rev_failed, 0};
  EXPECT_EQ(dispatch(), "ok");
  EXPECT_EQ(layer.security_flags, std::vector<std::uint32_t>{SecurityFlag::ignore_revocation});
  EXPECT_TRUE(channel.CertificateErrorsAccepted());
}

TEST_F(CertificateAnswers, AClientCertificateDemandGoesToItsPrompt) {
  layer.send_results = {InternetError::client_auth_cert_needed};
  layer.prompt_answers = {InternetError::cancelled};
  EXPECT_EQ(dispatch(), "Operation aborted");
  EXPECT_EQ(layer.prompts, std::vector<std::uint32_t>{InternetError::client_auth_cert_needed});
  EXPECT_FALSE(channel.CertificateErrorsAccepted());
}

}  // namespace rpc::test
