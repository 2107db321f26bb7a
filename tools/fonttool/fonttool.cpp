// fonttool <install folder> <font folder>
// Writes "console-small.fnt" (DejaVu Sans) and "dominant.fnt" (DejaVu Sans
// Bold) into the install folder. The format is described in FontAtlas.h.
#include <cstdio>
#include <exception>

#include "ByteWriter.h"
#include "FontAtlas.h"

namespace {

// 48-pixel cells keep the glyphs crisp from size 8 up to about 40.
constexpr int kCellW = 48;
constexpr int kCellH = 48;

void makeFont(const std::string& installDir, const std::string& fontFile, const std::string& output) {
    tools::FontAtlas atlas = tools::buildFontAtlas(fontFile, kCellW, kCellH);
    tools::writeFile(tools::joinPath(installDir, output), tools::encodeFnt(atlas));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fonttool <install folder> <font folder>\n");
        return 2;
    }
    try {
        std::string fonts = argv[2];
        makeFont(argv[1], tools::joinPath(fonts, "DejaVuSans.ttf"), "console-small.fnt");
        makeFont(argv[1], tools::joinPath(fonts, "DejaVuSans-Bold.ttf"), "dominant.fnt");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fonttool: %s\n", e.what());
        return 1;
    }
    return 0;
}
