// Fuzzes the tokenizer: any text, with the options chosen by the first byte,
// read to the end through every reading call.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "G3D/TextInput.h"
#include "common/fuzz_target.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    G3D::TextInput::Options options;
    options.cppComments = (data[0] & 1) != 0;
    options.cComments = (data[0] & 2) != 0;
    options.signedNumbers = (data[0] & 4) != 0;
    options.otherCommentCharacter = (data[0] & 8) ? '#' : '\0';
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    G3D::TextInput ti(G3D::TextInput::FROM_STRING, text, options);
    int step = 0;
    try {
        while (ti.hasMore()) {
            switch (step++ % 4) {
            case 0: ti.read(); break;
            case 1: ti.push(ti.read()); ti.read(); break;
            case 2: try { ti.readNumber(); } catch (const G3D::TextInput::WrongTokenType&) {} break;
            default: try { ti.readSymbol("x"); } catch (const G3D::TextInput::TokenException&) {} break;
            }
        }
    } catch (const G3D::TextInput::TokenException&) {
        // An unterminated string is reported; that is the expected outcome.
    }
    if (ti.read().type() != G3D::Token::END) __builtin_trap();
    return 0;
}
