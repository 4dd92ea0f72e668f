/*
 * Checks TGUID's text form, its 16-byte wire form and the rejection of malformed text, and that
 * NewGuid makes distinct version-four GUIDs.
 */
#include "runtime/guid.h"

#include <gtest/gtest.h>

#include <set>

namespace rpc {

TEST(Guid, TextAndWireForms) {
  const auto g = TGUID::parse("{01F41480-94AA-4862-AF1B-4EB948F31D81}");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->D1, 0x01F41480u);
  EXPECT_EQ(g->D2, 0x94AA);
  EXPECT_EQ(g->D3, 0x4862);
  EXPECT_EQ(g->to_string(), "{01F41480-94AA-4862-AF1B-4EB948F31D81}");
  const auto bytes = g->to_bytes();
  // The first three fields go out little-endian, so D1 0x01F41480 becomes 80 14 F4 01; the last
  // eight bytes stay in text order.
  const std::array<std::uint8_t, 16> expected{0x80, 0x14, 0xF4, 0x01, 0xAA, 0x94, 0x62, 0x48,
                                              0xAF, 0x1B, 0x4E, 0xB9, 0x48, 0xF3, 0x1D, 0x81};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(TGUID::from_bytes(bytes), *g);
  EXPECT_EQ(TGUID::parse("{01f41480-94aa-4862-af1b-4eb948f31d81}"), g);
}

TEST(Guid, RejectsMalformedText) {
  for (const char* bad : {"", "01F41480-94AA-4862-AF1B-4EB948F31D81", "{01F41480-94AA-4862-AF1B-4EB948F31D8G}",
                          "{01F41480_94AA-4862-AF1B-4EB948F31D81}", "{01F41480-94AA-4862-AF1B-4EB948F31D81"})
    EXPECT_FALSE(TGUID::parse(bad)) << bad;
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const TGUID g = NewGuid();
    // The top four bits of D3 hold 4 and the top two bits of D4[0] hold binary 10.
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
    seen.insert(g.to_string());
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace rpc
