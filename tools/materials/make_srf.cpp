// Writes a material file for the sample content or for manual checks:
//   make_srf OUTPUT.srf [options] LAYER...
// options: -nofilter (point sampling), -blend SRC DST (alpha blending with
// the two blend-factor numbers, 0 to 10).
// LAYER: name[:kind[:columns[:rows[:frames[:fps[:wrap[:mip]]]]]]], kind 0
// single texture, 1 grid atlas, 2 frame files; defaults 0:1:1:1:0:0:0.
#include "tools/materials/MaterialWriter.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Empty text gives no parts, and a separator at the end adds none: "a:" gives {"a"}. Empty parts
// between separators are kept, so "a::2" gives {"a", "", "2"} and later fields stay in place.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

} // namespace

// Options and layers may be mixed in any order; layers are stored in the order given. Exit code 1
// means the file could not be written, 2 a bad command line or a name the encoder refuses.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_srf OUTPUT.srf [-nofilter] [-blend SRC DST] "
                             "name[:kind[:columns[:rows[:frames[:fps[:wrap[:mip]]]]]]]...\n");
        return 2;
    }
    tools::materials::MaterialRecord material;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-nofilter") {
            material.filtering = false;
        } else if (arg == "-blend" && i + 2 < argc) {
            material.alphaBlend = true;
            material.blendSource = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
            material.blendDestination = uint32_t(std::strtoul(argv[i + 2], nullptr, 10));
            // Steps over the two factors so that they are not read as layers.
            i += 2;
        } else {
            const std::vector<std::string> parts = Split(arg, ':');
            // The first test catches an empty argument, the second one such as ":1", which has
            // fields but no name.
            if (parts.empty() || parts[0].empty()) {
                std::fprintf(stderr, "make_srf: bad layer '%s'\n", arg.c_str());
                return 2;
            }
            tools::materials::LayerRecord layer;
            layer.textureName = parts[0];
            // The fallback serves fields missing at the end. "grid:1:4:2:8" gives kind 1, 4
            // columns, 2 rows and 8 frames, while wrap and mip fall back to 0.
            auto number = [&](size_t k, unsigned long fallback) {
                return k < parts.size() ? std::strtoul(parts[k].c_str(), nullptr, 10) : fallback;
            };
            layer.kind = uint32_t(number(1, 0));
            layer.columns = uint32_t(number(2, 1));
            layer.rows = uint32_t(number(3, 1));
            layer.frameCount = uint16_t(number(4, 1));
            // Read apart from the others because the rate may have a fraction.
            layer.framesPerSecond = parts.size() > 5 ? std::strtof(parts[5].c_str(), nullptr) : 0.0f;
            layer.wrap = uint32_t(number(6, 0));
            layer.mipMaps = number(7, 0) != 0;
            material.layers.push_back(layer);
        }
    }
    // EncodeMaterial throws for a name longer than 254 bytes; that counts as bad input, not as a
    // failed write.
    try {
        if (!tools::materials::WriteMaterialFile(argv[1], material)) {
            std::fprintf(stderr, "make_srf: cannot write '%s'\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_srf: %s\n", e.what());
        return 2;
    }
    return 0;
}
