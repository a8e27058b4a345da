// make_ember <effect name> <output>
// Writes one of the sample effects (see SampleEffectNames) as an ".ember" file.
#include "tools/ember/SampleEffects.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ember <effect name> <output>\n");
        return 2;
    }
    try {
        const std::string bytes = tools::ember::WriteEmber(tools::ember::MakeSampleEffect(argv[1]));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_ember: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_ember: %s\n", error.what());
        return 1;
    }
    return 0;
}
