// Formatting and string helpers.
#include <gtest/gtest.h>

#include <string>

#include "G3D/stringutils.h"

using namespace G3D;

// The space flag pads 7 to width 3 as printf does, and a 5000-byte argument comes back whole, so
// long results are not cut short.
TEST(Format, PrintfSemanticsAtAnyLength) {
    EXPECT_EQ(format("No %s named '%s'.", "Entity", "bob"), "No Entity named 'bob'.");
    EXPECT_EQ(format("% 3d %s", 7, "x"), "  7 x");
    const std::string big(5000, 'q');
    EXPECT_EQ(format("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(format("%s", ""), "");
}

TEST(StringHelpers, AsciiCaseAndAffixes) {
    EXPECT_EQ(toLower("Mocap/ARCHERY.Bvh"), "mocap/archery.bvh");
    // Only ASCII letters change case: the byte 0xE9 passes through toUpper untouched.
    EXPECT_EQ(toUpper("abc-1\xE9"), "ABC-1\xE9");
    EXPECT_TRUE(endsWith("robot.asf", ".asf"));
    EXPECT_FALSE(endsWith("asf", ".asf"));
    EXPECT_TRUE(beginsWith("robot.asf", "rob"));
    // An empty prefix matches any string, but a non-empty prefix never matches the empty string.
    EXPECT_TRUE(beginsWith("x", ""));
    EXPECT_FALSE(beginsWith("", "x"));
    EXPECT_EQ(trimWhitespace(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimWhitespace("   "), "");
}

TEST(StringHelpers, FileTextInMessagesIsEscapedAndCut) {
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    // Control bytes, bytes from 0x7F up and the backslash become \xHH in upper-case hex. maxBytes
    // counts input bytes, not output, and "..." is added only when bytes were dropped, so "abcdef"
    // at 4 gives "abcd..." while "abcd" at 4 stays whole.
    const Case cases[] = {
        {"worldspawn", 80, "worldspawn"},
        {"", 80, ""},
        {std::string("a\0b", 3), 80, "a\\x00b"},
        {"line\nnext\r\t\x1b[2J", 80, "line\\x0Anext\\x0D\\x09\\x1B[2J"},
        {"del\x7f hi\xff\x9b", 80, "del\\x7F hi\\xFF\\x9B"},
        {"C:\\maps", 80, "C:\\x5Cmaps"},
        {"abcdef", 4, "abcd..."},
        {"abcd", 4, "abcd"},
        {"\x01\x02\x03", 2, "\\x01\\x02..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageText(c.text, c.maxBytes), c.expected) << c.expected;
    }
    EXPECT_EQ(messageText(std::string(1000, 'x')), std::string(MESSAGE_TEXT_LIMIT, 'x') + "...");
}
