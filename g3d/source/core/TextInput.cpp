/*
 * Splits a file or in-memory string into symbol, number, string and end tokens, tracking line and
 * column for error messages. nextToken scans bytes through peekChar and getChar after skipping
 * whitespace and the comment styles Options enables; read and peek put a stack of pushed-back
 * tokens in front of it. The typed readers throw WrongTokenType or WrongSymbol, carrying file,
 * line and column, when the next token is not what the caller asks for.
 */
#include "G3D/TextInput.h"

#include <cstdlib>

#include "G3D/fileutils.h"
#include "G3D/stringutils.h"

namespace G3D {

namespace {
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isIdentStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentChar(int c) { return isIdentStart(c) || isDigit(c); }
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Names the token actually found, its text passed through messageText; article below names only
// the expected kind, for which no text exists.
std::string describe(Token::Type type, const std::string& text) {
    switch (type) {
    case Token::SYMBOL: return "the symbol \"" + messageText(text) + "\"";
    case Token::NUMBER: return "the number " + messageText(text);
    case Token::STRING: return "the string \"" + messageText(text) + "\"";
    case Token::END: break;
    }
    return "the end of input";
}

const char* article(Token::Type type) {
    switch (type) {
    case Token::SYMBOL: return "a symbol";
    case Token::NUMBER: return "a number";
    case Token::STRING: return "a string";
    case Token::END: break;
    }
    return "the end of input";
}
}  // namespace

const char* Token::typeName(Type t) {
    switch (t) {
    case SYMBOL: return "symbol";
    case NUMBER: return "number";
    case STRING: return "string";
    case END: break;
    }
    return "end of input";
}

// what() gets the combined "file:line:column: message" text, while the parts stay in separate
// fields for callers.
TextInput::TokenException::TokenException(const std::string& sourceFile_, int line_, int character_,
                                          const std::string& message_)
    : std::runtime_error(format("%s:%d:%d: %s", sourceFile_.c_str(), line_, character_, message_.c_str())),
      sourceFile(sourceFile_), line(line_), character(character_), message(message_) {}

TextInput::WrongTokenType::WrongTokenType(const std::string& sourceFile_, int line_, int character_,
                                          Token::Type expected_, Token::Type actual_,
                                          const std::string& actualText)
    : TokenException(sourceFile_, line_, character_,
                     std::string("Expected ") + article(expected_) + ", found " +
                         describe(actual_, actualText)),
      expected(expected_), actual(actual_) {}

TextInput::WrongSymbol::WrongSymbol(const std::string& sourceFile_, int line_, int character_,
                                    const std::string& expected_, const std::string& actual_)
    : TokenException(sourceFile_, line_, character_,
                     "Expected the symbol \"" + expected_ + "\", found \"" + messageText(actual_) + "\""),
      expected(expected_), actual(actual_) {}

TextInput::TextInput(const std::string& filename, const Options& options)
    : m_filename(filename), m_text(readWholeFile(filename, MAX_32_BIT_FILE_BYTES)), m_options(options) {}

TextInput::TextInput(FS, const std::string& text, const Options& options)
    : m_filename("<string>"), m_text(text), m_options(options) {}

int TextInput::peekChar(size_t ahead) const {
    const size_t i = m_pos + ahead;
    // Bytes are read as unsigned char so values above 127 stay positive and never match -1, the
    // end marker.
    return i < m_text.size() ? static_cast<unsigned char>(m_text[i]) : -1;
}

int TextInput::getChar() {
    if (m_pos >= m_text.size()) return -1;
    int c = static_cast<unsigned char>(m_text[m_pos++]);
    if (c == '\r') {
        // "\r\n" and a lone "\r" are one line break each, like "\n".
        if (m_pos < m_text.size() && m_text[m_pos] == '\n') ++m_pos;
        c = '\n';
    }
    // The column restarts at 1 after a break and otherwise counts bytes, not multi-byte
    // characters.
    if (c == '\n') {
        ++m_line;
        m_character = 1;
    } else {
        ++m_character;
    }
    return c;
}

void TextInput::skipToEndOfLine() {
    // Stops before the break, leaving it for whitespace skipping to consume and count.
    for (int c = peekChar(); c != -1 && c != '\n' && c != '\r'; c = peekChar()) getChar();
}

void TextInput::skipWhitespaceAndComments() {
    for (;;) {
        const int c = peekChar();
        if (c == -1) return;
        if (isSpace(c)) {
            getChar();
        } else if (m_options.otherCommentCharacter != '\0' &&
                   c == static_cast<unsigned char>(m_options.otherCommentCharacter)) {
            skipToEndOfLine();
        } else if (c == '/' && peekChar(1) == '/' && m_options.cppComments) {
            skipToEndOfLine();
        } else if (c == '/' && peekChar(1) == '*' && m_options.cComments) {
            getChar();
            getChar();
            // An unclosed comment runs to the end of the input.
            while (peekChar() != -1 && !(peekChar() == '*' && peekChar(1) == '/')) getChar();
            if (peekChar() != -1) {
                getChar();
                getChar();
            }
        } else {
            return;
        }
    }
}

Token TextInput::nextToken() {
    skipWhitespaceAndComments();
    // Position is taken after skipping, so every token reports where its first character sits.
    const int line = m_line;
    const int character = m_character;
    const int c = peekChar();
    if (c == -1) return Token(Token::END, "", 0.0, line, character);

    if (isIdentStart(c)) {
        std::string s;
        while (isIdentChar(peekChar())) s += static_cast<char>(getChar());
        return Token(Token::SYMBOL, s, 0.0, line, character);
    }

    // A number starts with a digit or ".digit"; with signedNumbers, '-' counts only before one of
    // those, so "-.5" is a number while "-x" gives the symbol "-" and then "x".
    const bool startsNumber =
        isDigit(c) || (c == '.' && isDigit(peekChar(1))) ||
        (m_options.signedNumbers && c == '-' &&
         (isDigit(peekChar(1)) || (peekChar(1) == '.' && isDigit(peekChar(2)))));
    if (startsNumber) {
        std::string s;
        if (c == '-') s += static_cast<char>(getChar());
        while (isDigit(peekChar())) s += static_cast<char>(getChar());
        if (peekChar() == '.') {
            s += static_cast<char>(getChar());
            while (isDigit(peekChar())) s += static_cast<char>(getChar());
        }
        const int e = peekChar();
        if (e == 'e' || e == 'E') {
            const int sign = peekChar(1);
            const size_t digitAt = (sign == '+' || sign == '-') ? 2 : 1;
            // The exponent is taken only if digits follow the e and its optional sign, so "2e"
            // reads as the number 2 and then the symbol "e".
            if (isDigit(peekChar(digitAt))) {
                for (size_t i = 0; i < digitAt; ++i) s += static_cast<char>(getChar());
                while (isDigit(peekChar())) s += static_cast<char>(getChar());
            }
        }
        // strtod sees exactly the collected text, so the value and the token string agree.
        return Token(Token::NUMBER, s, std::strtod(s.c_str(), nullptr), line, character);
    }

    if (c == '"') {
        getChar();
        std::string s;
        for (;;) {
            const int d = getChar();
            if (d == -1) {
                // Both string errors report where the opening quote was, not where the input
                // ended.
                throw TokenException(m_filename, line, character, "Unterminated string");
            }
            if (d == '"') break;
            if (d == '\\') {
                const int x = getChar();
                switch (x) {
                case -1: throw TokenException(m_filename, line, character, "Unterminated string");
                case 'n': s += '\n'; break;
                case 't': s += '\t'; break;
                case 'r': s += '\r'; break;
                // Any other escaped character stands for itself, so an escaped quote or backslash
                // gives that character.
                default: s += static_cast<char>(x); break;
                }
            } else {
                s += static_cast<char>(d);
            }
        }
        return Token(Token::STRING, s, 0.0, line, character);
    }

    // Any other byte, non-ASCII ones included, becomes a one-character symbol.
    return Token(Token::SYMBOL, std::string(1, static_cast<char>(getChar())), 0.0, line, character);
}

Token TextInput::read() {
    // Pushed tokens come back last in, first out, before the scanner runs again.
    if (!m_pushed.empty()) {
        Token t = m_pushed.back();
        m_pushed.pop_back();
        return t;
    }
    return nextToken();
}

Token TextInput::peek() {
    // The scanned token is parked on the pushed stack, so the next read returns it without
    // scanning again.
    if (m_pushed.empty()) m_pushed.push_back(nextToken());
    return m_pushed.back();
}

// Pushing after a peek puts the new token on top, so it is read before the peeked one.
void TextInput::push(const Token& t) { m_pushed.push_back(t); }

// Scans ahead one token if none is pushed, which can throw on an unterminated string.
bool TextInput::hasMore() { return peek().type() != Token::END; }

double TextInput::readNumber() {
    const Token t = read();
    if (t.type() != Token::NUMBER) {
        throw WrongTokenType(m_filename, t.line(), t.character(), Token::NUMBER, t.type(), t.string());
    }
    return t.number();
}

std::string TextInput::readSymbol() {
    const Token t = read();
    if (t.type() != Token::SYMBOL) {
        throw WrongTokenType(m_filename, t.line(), t.character(), Token::SYMBOL, t.type(), t.string());
    }
    return t.string();
}

// The token is consumed even when either check throws.
void TextInput::readSymbol(const std::string& expected) {
    const Token t = read();
    if (t.type() != Token::SYMBOL) {
        throw WrongTokenType(m_filename, t.line(), t.character(), Token::SYMBOL, t.type(), t.string());
    }
    if (t.string() != expected) {
        throw WrongSymbol(m_filename, t.line(), t.character(), expected, t.string());
    }
}

std::string TextInput::readString() {
    const Token t = read();
    if (t.type() != Token::STRING) {
        throw WrongTokenType(m_filename, t.line(), t.character(), Token::STRING, t.type(), t.string());
    }
    return t.string();
}

}  // namespace G3D
