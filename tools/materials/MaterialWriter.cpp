#include "tools/materials/MaterialWriter.h"

#include "tools/header/HeaderWriter.h"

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
    std::string body;
    PutU8(body, material.filtering ? 1 : 0);
    PutU8(body, material.alphaBlend ? 1 : 0);
    PutU32(body, material.blendSource);
    PutU32(body, material.blendDestination);
    PutU32(body, uint32_t(material.layers.size()));
    for (const LayerRecord& layer : material.layers) {
        if (layer.textureName.size() > 254 || layer.textureName.find('\0') != std::string::npos)
            throw std::invalid_argument("texture name cannot be stored: '" + layer.textureName + "'");
        PutU8(body, layer.mipMaps ? 1 : 0);
        PutU32(body, layer.kind);
        PutU32(body, layer.columns);
        PutU32(body, layer.rows);
        PutU16(body, layer.frameCount);
        PutF32(body, layer.framesPerSecond);
        PutU32(body, layer.wrap);
        PutU8(body, uint8_t(layer.textureName.size() + 1));
        body += layer.textureName;
        body.push_back('\0');
    }
    return VelkorTools::BuildHeaderFile("VESRF", version, false, body);
}

bool WriteMaterialFile(const std::string& osPath, const MaterialRecord& material)
{
    const std::string bytes = EncodeMaterial(material);
    std::ofstream file(osPath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace tools::materials
