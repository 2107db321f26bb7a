// The tokenizer with the options the skeleton, motion and basis readers use.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "G3D/TextInput.h"
#include "G3D/fileutils.h"
#include "harness/scratch_folder.h"
#include "test_support.h"

using namespace G3D;

namespace {

// The options the skeleton and motion readers set.
TextInput::Options readerOptions() {
    TextInput::Options o;
    o.cppComments = false;
    o.otherCommentCharacter = '#';
    return o;
}

// Joins every token up to END as kind(text), S for symbol, N for number and Q for anything else,
// such as a quoted string with quotes and escapes removed, so a whole stream compares as one
// string.
std::string describeAll(const std::string& text, const TextInput::Options& options) {
    TextInput ti(TextInput::FROM_STRING, text, options);
    std::string out;
    for (;;) {
        const Token t = ti.read();
        if (t.type() == Token::END) break;
        const char kind = t.type() == Token::SYMBOL ? 'S' : t.type() == Token::NUMBER ? 'N' : 'Q';
        out += std::string(1, kind) + "(" + t.string() + ")";
    }
    return out;
}

}  // namespace

TEST(TextInput, TokenKindsUnderEachOption) {
    TextInput::Options defaults;
    TextInput::Options unsignedNumbers;
    unsignedNumbers.signedNumbers = false;
    TextInput::Options noComments;
    noComments.cppComments = false;
    noComments.cComments = false;

    struct Case {
        const char* text;
        TextInput::Options options;
        const char* expected;
    };
    // A minus right before a digit joins the number even after a symbol ("a-1" gives a, then -1)
    // but stands alone when spaced; an exponent marker with no digits is split off as a symbol; an
    // unclosed block comment swallows the rest of the input without an error.
    const Case cases[] = {
        {":version 1.10", defaults, "S(:)S(version)N(1.10)"},
        {"root_1 { x2 }", defaults, "S(root_1)S({)S(x2)S(})"},
        {"-3 -.5 .25 1e3 1.5E-2 7.", defaults, "N(-3)N(-.5)N(.25)N(1e3)N(1.5E-2)N(7.)"},
        {"a-1 - 2", defaults, "S(a)N(-1)S(-)N(2)"},
        {"-3", unsignedNumbers, "S(-)N(3)"},
        {"1e 2e+", defaults, "N(1)S(e)N(2)S(e)S(+)"},
        {"\"quoted \\\"x\\\"\" y", defaults, "Q(quoted \"x\")S(y)"},
        {"a // gone\nb", defaults, "S(a)S(b)"},
        {"a // kept", readerOptions(), "S(a)S(/)S(/)S(kept)"},
        {"a /* gone\n */ b", readerOptions(), "S(a)S(b)"},
        {"a /* kept */", noComments, "S(a)S(/)S(*)S(kept)S(*)S(/)"},
        {"a # gone 1 2\nb#gone\n3", readerOptions(), "S(a)S(b)N(3)"},
        {"a # kept", defaults, "S(a)S(#)S(kept)"},
        {"a /* never closed", defaults, "S(a)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeAll(c.text, c.options), c.expected) << "input: " << c.text;
    }
}

TEST(TextInput, NumbersHaveTheirValues) {
    TextInput ti(TextInput::FROM_STRING, "-0.5 1.5E-2 .25 3", readerOptions());
    EXPECT_DOUBLE_EQ(ti.readNumber(), -0.5);
    EXPECT_DOUBLE_EQ(ti.readNumber(), 0.015);
    EXPECT_DOUBLE_EQ(ti.readNumber(), 0.25);
    EXPECT_DOUBLE_EQ(ti.readNumber(), 3.0);
}

TEST(TextInput, LineBreaksOfEveryKindCountOnce) {
    TextInput ti(TextInput::FROM_STRING, "a\nb\r\nc\rd\n\ne /*\r\n*/ f # x\r\n  g",
                 readerOptions());
    const int expectedLines[] = {1, 2, 3, 4, 6, 7, 8};
    for (int line : expectedLines) EXPECT_EQ(ti.read().line(), line);
    EXPECT_EQ(ti.peek().type(), Token::END);
    EXPECT_EQ(ti.peek().line(), 8);

    // Columns start at 1: cd follows two spaces at column 5, and e on the next line sits at column
    // 3.
    TextInput cols(TextInput::FROM_STRING, "ab  cd\n  e", readerOptions());
    EXPECT_EQ(cols.read().character(), 1);
    EXPECT_EQ(cols.read().character(), 5);
    EXPECT_EQ(cols.read().character(), 3);
}

// push puts a read token back in front, so the next readSymbol returns it again; once input is
// exhausted, each read returns END rather than throwing.
TEST(TextInput, EndComesBackForEverAndPeekPushDoNotConsume) {
    TextInput ti(TextInput::FROM_STRING, "x 1", readerOptions());
    EXPECT_EQ(ti.peek().string(), "x");
    EXPECT_TRUE(ti.hasMore());
    const Token x = ti.read();
    EXPECT_EQ(x.string(), "x");
    ti.push(x);
    EXPECT_EQ(ti.readSymbol(), "x");
    EXPECT_EQ(ti.readNumber(), 1.0);
    EXPECT_FALSE(ti.hasMore());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ti.read().type(), Token::END);
}

// The exception carries the expected and actual text, the 1-based line and column of mass (2 and
// 3) and "<string>" as the source, and its message shows them as source:line:column.
TEST(TextInput, WrongKindAndWrongWordThrowWithTheirLocation) {
    TextInput ti(TextInput::FROM_STRING, "units\n  mass 1.0 length", readerOptions());
    ti.readSymbol("units");
    try {
        ti.readSymbol("angle");
        FAIL() << "expected WrongSymbol";
    } catch (const TextInput::WrongSymbol& e) {
        EXPECT_EQ(e.expected, "angle");
        EXPECT_EQ(e.actual, "mass");
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.character, 3);
        EXPECT_EQ(e.sourceFile, "<string>");
        EXPECT_NE(std::string(e.what()).find("<string>:2:3"), std::string::npos) << e.what();
    }
    try {
        ti.readNumber();
        ti.readNumber();
        FAIL() << "expected WrongTokenType";
    } catch (const TextInput::WrongTokenType& e) {
        EXPECT_EQ(e.expected, Token::NUMBER);
        EXPECT_EQ(e.actual, Token::SYMBOL);
    }
    // At the end, asking for anything is a wrong kind too, and it is a
    // TokenException and a std::runtime_error.
    EXPECT_THROW(ti.readSymbol(), TextInput::WrongTokenType);
    // Asking for a number at END throws as well, and the three checks show the same failure can be
    // caught as WrongTokenType, TokenException or std::runtime_error.
    EXPECT_THROW(ti.readNumber(), TextInput::TokenException);
    EXPECT_THROW(ti.readSymbol("x"), std::runtime_error);
}

// The quote with no closing partner throws on the read that reaches it, after a has been read
// normally.
TEST(TextInput, UnterminatedStringIsAnError) {
    TextInput ti(TextInput::FROM_STRING, "a \"open", readerOptions());
    ti.read();
    EXPECT_THROW(ti.read(), TextInput::TokenException);
}

// Reading a file records its path in filesUsed(); a path that cannot be opened throws FileRefused
// from the constructor, naming the file in filename() and in the message.
TEST(TextInput, FilesAreRecordedAndAMissingFileThrows) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    const std::string path = dir + "/skeleton.asf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("# comment\n:name robot\n", f);
    std::fclose(f);

    TextInput ti(path, readerOptions());
    ti.readSymbol(":");
    ti.readSymbol("name");
    EXPECT_EQ(ti.readSymbol(), "robot");
    EXPECT_TRUE(filesUsed().contains(path));

    try {
        TextInput missing(dir + "/missing.asf", readerOptions());
        FAIL() << "expected FileRefused";
    } catch (const FileRefused& e) {
        EXPECT_EQ(e.filename(), dir + "/missing.asf");
        EXPECT_NE(std::string(e.what()).find("missing.asf"), std::string::npos);
    }
}
