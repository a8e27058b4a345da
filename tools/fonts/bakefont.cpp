// bakefont: bakes an outline font into a GUI font folder (font.fnt,
// font.png, font.srf, font.xml).
//
//   bakefont --font FILE --size PIXELS --out FOLDER [--version 300|301]
//            [--chars RANGES] [--padding N] [--max-texture N] [--virtual-size S]
#include "tools/fonts/FontBaker.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// Gives back 2, which main returns for a malformed command line; exceptions, such as the one for a
// bad number, end with exit code 1 instead.
int Usage()
{
    std::fputs("usage: bakefont --font FILE --size PIXELS --out FOLDER [--version 300|301]\n"
               "                [--chars 32-126,160-255,...] [--padding N] [--max-texture N]\n"
               "                [--virtual-size S]\n",
               stderr);
    return 2;
}

// Accepts a decimal number of at most 0xFFFFFF. The parse must stop at the terminator, so "12a"
// throws; empty text needs its own test because strtoul stops at the terminator there too. A
// number too large for strtoul comes back as ULONG_MAX and fails the limit.
uint32_t Number(const std::string& text)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value > 0xFFFFFFul)
        throw std::invalid_argument("bad number '" + text + "'");
    return static_cast<uint32_t>(value);
}

} // namespace

int main(int argc, char** argv)
{
    VelkorTools::BakeOptions options;
    std::string out;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string name = argv[i];
            // Options come in pairs of name and value, so a name in last place has no value and
            // ends in the usage text.
            if (i + 1 >= argc)
                return Usage();
            std::string value = argv[++i];
            if (name == "--font")
                options.fontPath = value;
            else if (name == "--size")
                options.pixelSize = Number(value);
            else if (name == "--out")
                out = value;
            else if (name == "--version")
                options.version = Number(value);
            else if (name == "--chars")
                options.ranges = VelkorTools::ParseCharacterRanges(value);
            else if (name == "--padding")
                options.padding = Number(value);
            else if (name == "--max-texture")
                options.maxTexture = Number(value);
            else if (name == "--virtual-size")
                options.virtualSize = std::strtof(value.c_str(), nullptr);
            else
                return Usage();
        }
        // An option left out keeps the value BakeOptions starts with; these two texts must not be
        // empty.
        if (options.fontPath.empty() || out.empty())
            return Usage();
        // BakeFont is not given the output folder, so when it throws, WriteFontFolder has not yet
        // been called.
        VelkorTools::BakedFont font = VelkorTools::BakeFont(options);
        VelkorTools::WriteFontFolder(font, out);
        std::printf("bakefont: %s: %zu glyphs, %zu kerning pairs, texture %ux%u\n", out.c_str(),
                    font.fnt.glyphs.size(), font.fnt.kerning.size(), font.textureWidth, font.textureHeight);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bakefont: %s\n", error.what());
        return 1;
    }
}
