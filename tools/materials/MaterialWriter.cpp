/*
 * Serialises a material record into a body of fixed fields followed by its layers, puts the common
 * header without checksums in front, and optionally writes the result to disk.
 */
#include "tools/materials/MaterialWriter.h"
#include "tools/bytes/ByteWriter.h"

#include "tools/header/HeaderWriter.h"

#include <cstring>
#include <fstream>

namespace tools::materials {

namespace {

using VelkorTools::PutF32;
using VelkorTools::PutU16;
using VelkorTools::PutU32;
using VelkorTools::PutU8;

} // namespace

std::string EncodeMaterial(const MaterialRecord& material, uint32_t version)
{
    std::string body;
    PutU8(body, material.filtering ? 1 : 0);
    PutU8(body, material.alphaBlend ? 1 : 0);
    PutU32(body, material.blendSource);
    PutU32(body, material.blendDestination);
    // The layer count comes ahead of the layers, whose lengths vary with their names.
    PutU32(body, uint32_t(material.layers.size()));
    for (const LayerRecord& layer : material.layers) {
        // The length byte counts the terminator as well, so 254 characters give 255, the most a
        // byte holds. A zero inside the name would look like its end.
        if (layer.textureName.size() > 254 || layer.textureName.find('\0') != std::string::npos)
            throw std::invalid_argument("texture name cannot be stored: '" + layer.textureName + "'");
        PutU8(body, layer.mipMaps ? 1 : 0);
        PutU32(body, layer.kind);
        PutU32(body, layer.columns);
        PutU32(body, layer.rows);
        PutU16(body, layer.frameCount);
        PutF32(body, layer.framesPerSecond);
        PutU32(body, layer.wrap);
        // "wall" is stored as 5, its four letters and a zero.
        PutU8(body, uint8_t(layer.textureName.size() + 1));
        body += layer.textureName;
        body.push_back('\0');
    }
    return VelkorTools::BuildHeaderFile("VESRF", version, false, body);
}

bool WriteMaterialFile(const std::string& osPath, const MaterialRecord& material)
{
    // Encoding comes before the file is opened and truncated, so a name that throws leaves an
    // existing file as it was.
    const std::string bytes = EncodeMaterial(material);
    std::ofstream file(osPath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace tools::materials
