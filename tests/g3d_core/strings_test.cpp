// Formatting and string helpers.
#include <gtest/gtest.h>

#include <string>

#include "G3D/stringutils.h"

using namespace G3D;

TEST(Format, PrintfSemanticsAtAnyLength) {
    EXPECT_EQ(format("No %s named '%s'.", "Entity", "bob"), "No Entity named 'bob'.");
    EXPECT_EQ(format("% 3d %s", 7, "x"), "  7 x");
    const std::string big(5000, 'q');
    EXPECT_EQ(format("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(format("%s", ""), "");
}

TEST(StringHelpers, AsciiCaseAndAffixes) {
    EXPECT_EQ(toLower("Mocap/ARCHERY.Bvh"), "mocap/archery.bvh");
    EXPECT_EQ(toUpper("abc-1\xE9"), "ABC-1\xE9");
    EXPECT_TRUE(endsWith("robot.asf", ".asf"));
    EXPECT_FALSE(endsWith("asf", ".asf"));
    EXPECT_TRUE(beginsWith("robot.asf", "rob"));
    EXPECT_TRUE(beginsWith("x", ""));
    EXPECT_FALSE(beginsWith("", "x"));
    EXPECT_EQ(trimWhitespace(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimWhitespace("   "), "");
}
