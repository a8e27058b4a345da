// Writes one picture of the layer-effects sample scene:
//   make_effect_picture <name> <output file>
#include "tools/images/EffectPictures.h"

#include <cstdio>
#include <exception>
#include <fstream>

// Asks EffectPicture for the bytes that belong to the given name and writes them unchanged to the
// output path.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_effect_picture <name> <output>\n");
        return 2;
    }
    try {
        const std::string bytes = tools::images::EffectPicture(argv[1]);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Testing after the write catches a failed open too, because a stream that did not open
        // fails its write.
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_effect_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
