#include "tools/materials/MaterialWriter.h"

#include <cstring>
#include <fstream>

namespace tools::materials {

namespace {

void PutU8(std::string& out, uint8_t v) { out.push_back(char(v)); }

void PutU16(std::string& out, uint16_t v)
{
    PutU8(out, uint8_t(v));
    PutU8(out, uint8_t(v >> 8));
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        PutU8(out, uint8_t(v >> (8 * i)));
}

void PutF32(std::string& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

} // namespace

std::string EncodeMaterial(const MaterialRecord& material, uint32_t version)
{
    std::string out;
    PutU32(out, 0); // total size, filled in below
    out += "VESRF";
    PutU32(out, version);
    PutU8(out, material.filtering ? 1 : 0);
    PutU8(out, material.alphaBlend ? 1 : 0);
    PutU32(out, material.blendSource);
    PutU32(out, material.blendDestination);
    PutU32(out, uint32_t(material.layers.size()));
    for (const LayerRecord& layer : material.layers) {
        if (layer.textureName.size() > 254 || layer.textureName.find('\0') != std::string::npos)
            throw std::invalid_argument("texture name cannot be stored: '" + layer.textureName + "'");
        PutU8(out, layer.mipMaps ? 1 : 0);
        PutU32(out, layer.kind);
        PutU32(out, layer.columns);
        PutU32(out, layer.rows);
        PutU16(out, layer.frameCount);
        PutF32(out, layer.framesPerSecond);
        PutU32(out, layer.wrap);
        PutU8(out, uint8_t(layer.textureName.size() + 1));
        out += layer.textureName;
        out.push_back('\0');
    }
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char(uint8_t(size >> (8 * i)));
    return out;
}

bool WriteMaterialFile(const std::string& osPath, const MaterialRecord& material)
{
    const std::string bytes = EncodeMaterial(material);
    std::ofstream file(osPath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace tools::materials
