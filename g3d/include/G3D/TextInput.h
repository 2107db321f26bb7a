// TextInput: a tokenizer for the plain-text skeleton, motion and basis files.
//
// Tokens are SYMBOL (an identifier [A-Za-z_][A-Za-z0-9_]*, or one other
// printable character: choice, no multi-character operators), NUMBER (digits
// with an optional fraction and exponent; a leading '.' is allowed), STRING
// (double quotes only, with \" \\ \n \t \r escapes) and END. After the last
// token, END comes back for ever. Lines count "\n", "\r\n" and "\r" as one
// break each; lines and characters are numbered from 1.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace G3D {

class Token {
public:
    enum Type { SYMBOL, NUMBER, STRING, END };

    Token() {}
    Token(Type type, const std::string& text, double number, int line, int character)
        : m_type(type), m_string(text), m_number(number), m_line(line), m_character(character) {}

    Type type() const { return m_type; }
    // The token's text as written (for STRING, without quotes and with
    // escapes resolved; empty for END).
    const std::string& string() const { return m_string; }
    // The value of a NUMBER token; 0 for other kinds.
    double number() const { return m_number; }
    // Where the token begins (1-based).
    int line() const { return m_line; }
    int character() const { return m_character; }

    // "symbol", "number", "string" or "end of input".
    static const char* typeName(Type t);

private:
    Type m_type = END;
    std::string m_string;
    double m_number = 0.0;
    int m_line = 0;
    int m_character = 0;
};

class TextInput {
public:
    struct Options {
        Options() : cppComments(true), cComments(true), otherCommentCharacter('\0'), signedNumbers(true) {}

        // "//" starts a comment to the end of the line.
        bool cppComments;
        // Slash-star ... star-slash comments (an unclosed one runs to the end).
        bool cComments;
        // This character starts a comment to the end of the line, anywhere;
        // '\0' means none.
        char otherCommentCharacter;
        // Choice: true by default. A '-' directly before a digit, or before
        // '.' and a digit, belongs to the number.
        bool signedNumbers;
    };

    enum FS { FROM_STRING };

    // Base of the tokenizer's errors; what() names the file, line and
    // character and says what was expected.
    class TokenException : public std::runtime_error {
    public:
        TokenException(const std::string& sourceFile, int line, int character,
                       const std::string& message);
        std::string sourceFile;
        int line;
        int character;
        // The message without the location.
        std::string message;
    };

    // A token of another kind than the one asked for (END included).
    class WrongTokenType : public TokenException {
    public:
        WrongTokenType(const std::string& sourceFile, int line, int character,
                       Token::Type expected, Token::Type actual, const std::string& actualText);
        Token::Type expected;
        Token::Type actual;
    };

    // A symbol other than the word asked for.
    class WrongSymbol : public TokenException {
    public:
        WrongSymbol(const std::string& sourceFile, int line, int character,
                    const std::string& expected, const std::string& actual);
        std::string expected;
        std::string actual;
    };

    // Reads the whole file and records it as used. Choice: a missing or
    // unreadable file throws FileRefused from here, and so does a file larger
    // than MAX_32_BIT_FILE_BYTES (lines and characters are counted in int),
    // unread.
    explicit TextInput(const std::string& filename, const Options& options = Options());

    // Tokenizes text; messages name the source "<string>".
    TextInput(FS, const std::string& text, const Options& options = Options());

    // The next token, consumed. END for ever at the end. Throws
    // TokenException for an unterminated string.
    Token read();
    // The next token, not consumed.
    Token peek();
    // Puts t back: the next read returns it.
    void push(const Token& t);
    // True while the next token is not END.
    bool hasMore();

    // Reads a NUMBER and returns its value, else throws WrongTokenType.
    double readNumber();
    // Reads a SYMBOL and returns its text, else throws WrongTokenType.
    std::string readSymbol();
    // Reads a SYMBOL that must be expected: another kind throws
    // WrongTokenType, another word throws WrongSymbol.
    void readSymbol(const std::string& expected);
    // Reads a STRING and returns its text, else throws WrongTokenType.
    std::string readString();

    const std::string& filename() const { return m_filename; }

private:
    Token nextToken();
    int peekChar(size_t ahead = 0) const;
    int getChar();
    void skipWhitespaceAndComments();
    void skipToEndOfLine();

    std::string m_filename;
    std::string m_text;
    Options m_options;
    size_t m_pos = 0;
    int m_line = 1;
    int m_character = 1;
    std::vector<Token> m_pushed;
};

}  // namespace G3D
