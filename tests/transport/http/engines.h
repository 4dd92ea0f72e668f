// The layer has two engines on Linux; each test of the layer and of the channels over it runs
// against both: the automatic choice (plain http straight to the server goes to the light engine,
// the rest to libcurl) and libcurl for everything.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "transport/http/http_client.h"
#include "transport/http/http_test_server.h"

namespace rpc::test {

inline std::string engine_name(const testing::TestParamInfo<std::uint32_t>& info) {
  return info.param == EngineChoice::curl ? "Curl" : "Automatic";
}

// Chooses the test's engine, and starts and ends it without proxy variables.
class EngineTest : public testing::TestWithParam<std::uint32_t> {
protected:
  void SetUp() override {
    clear_proxy_environment();
    ASSERT_TRUE(internet_set_option(nullptr, InternetOption::engine, GetParam()));
  }
  void TearDown() override {
    clear_proxy_environment();
    internet_set_option(nullptr, InternetOption::engine, EngineChoice::automatic);
  }
};

}  // namespace rpc::test

#define INSTANTIATE_FOR_EACH_ENGINE(Suite)                                                  \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                  \
                           testing::Values(rpc::EngineChoice::automatic, rpc::EngineChoice::curl), \
                           rpc::test::engine_name)
