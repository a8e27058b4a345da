#pragma once
// Writes material files (".srf", version 302) for the tests and the content
// build. The records mirror what the engine reads; texture names are stored
// as given (a bare name is resolved beside the material when read).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools::materials {

struct LayerRecord {
    bool mipMaps = false;
    uint32_t kind = 0; // 0 single texture, 1 grid atlas, 2 frame files
    uint32_t columns = 1;
    uint32_t rows = 1;
    uint16_t frameCount = 1;
    float framesPerSecond = 0.0f;
    uint32_t wrap = 0;       // non-zero: repeat; 0: clamp to the edge
    std::string textureName; // without extension; at most 254 bytes, no zero byte
};

struct MaterialRecord {
    bool filtering = true;
    bool alphaBlend = false;
    uint32_t blendSource = 0;
    uint32_t blendDestination = 0;
    std::vector<LayerRecord> layers;
};

// The bytes of the material file. A texture name that cannot be stored
// (longer than 254 bytes, or holding a zero byte) raises
// std::invalid_argument.
std::string EncodeMaterial(const MaterialRecord& material, uint32_t version = 302);
// Writes the file; false when it cannot be written.
bool WriteMaterialFile(const std::string& osPath, const MaterialRecord& material);

} // namespace tools::materials
