// make_texture_pack <description.txt> <output> [version]
// Builds a texture pack file from its text description (see
// ParsePackDescription); the version is 103 unless given (101 to 103).
#include "tools/texture_pack/TexturePackWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Exits with 2 for a wrong argument count and 1 for any failure reported after that.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_texture_pack <description.txt> <output> [version]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_texture_pack: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // Text that doesn't start with a number becomes 0, which EncodeTexturePack rejects. That
        // range check runs after parsing, so a bad description line is reported before a bad
        // version.
        const uint32_t version =
            argc == 4 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : tools::texture_pack::kCurrentVersion;
        const auto pack = tools::texture_pack::ParsePackDescription(text);
        // Encoding finishes before the write begins, so a rejected version or layer name leaves
        // the output path untouched and is reported by the catch below, not as a write failure.
        if (!tools::texture_pack::WriteTexturePackFile(argv[2], pack, version)) {
            std::fprintf(stderr, "make_texture_pack: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_texture_pack: %s\n", error.what());
        return 1;
    }
    return 0;
}
