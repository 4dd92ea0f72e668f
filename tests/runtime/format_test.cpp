/*
 * Checks format's %s and %d directives, %% and directives left without an argument, and the ASCII
 * name ordering and case-folding comparisons.
 */
#include "runtime/format.h"

#include <gtest/gtest.h>

#include "runtime/class_info.h"

namespace rpc {

TEST(Format, FillsDirectivesAndNeverReadsArgumentsAsTemplates) {
  EXPECT_EQ(format("Cannot Assign a %s t a %s", {"A", "B"}), "Cannot Assign a A t a B");
  EXPECT_EQ(format("length \"%d\"", {-7}), "length \"-7\"");
  EXPECT_EQ(format("%s", {"%d %s"}), "%d %s");
  EXPECT_EQ(format("100%% %s and %s", {"one"}), "100% one and %s");
  EXPECT_EQ(format("%x trailing %"), "%x trailing %");
  EXPECT_EQ(format("%d", {std::int64_t(-9000000000)}), "-9000000000");
}

// PropNameLess compares bytes with bit five cleared: "b" becomes 0x42 and sorts before "_" at
// 0x5F, and "9" becomes 0x19, before "a" at 0x41.
TEST(PropertyOrder, ClearsBitFiveAndPutsPrefixesFirst) {
  EXPECT_TRUE(PropNameLess("A", "b"));
  EXPECT_TRUE(PropNameLess("b", "_x"));
  EXPECT_TRUE(PropNameLess("9", "a"));
  EXPECT_TRUE(PropNameLess("ab", "abc"));
  EXPECT_FALSE(PropNameLess("ABC", "abc"));
  EXPECT_FALSE(PropNameLess("abc", "ABC"));
  EXPECT_TRUE(SameTextAscii("EROSessionNotFound", "erosessionnotfound"));
  EXPECT_FALSE(SameTextAscii("\xC4", "\xE4"));  // only ASCII letters fold
}

}  // namespace rpc
