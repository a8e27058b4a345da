/*
 * Builds texture pack files from records, and the records from a text description.
 * ParsePackDescription fills a PackRecord, packing mask characters into bits through BuildMask;
 * EncodeTexturePack then serializes it for the chosen version, and WriteTexturePackFile puts the
 * result on disk. Bad input is reported by exceptions, while a failed write comes back as false.
 */
#include "tools/texture_pack/TexturePackWriter.h"
#include "tools/bytes/ByteWriter.h"
#include "tools/bytes/DescriptionLines.h"

#include "tools/header/HeaderWriter.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tools::texture_pack {

namespace {

using VelkorTools::PutF32;
using VelkorTools::PutU32;

void PutName(std::string& out, const std::string& name)
{
    if (!VelkorTools::FitsCountedText(name))
        throw std::invalid_argument("texture pack layer name cannot be stored: " + name);
    VelkorTools::PutCountedText(out, name);
}

} // namespace

std::vector<uint8_t> BuildMask(uint32_t width, uint32_t height, const std::function<bool(uint32_t, uint32_t)>& hit)
{
    // Rounds up to whole bytes: 3 x 3 pixels need (9 + 7) / 8 = 2. The product is taken in 64 bits
    // so that large sizes don't wrap, and a zero width or height gives an empty mask.
    std::vector<uint8_t> bits((uint64_t(width) * height + 7) / 8, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (hit(x, y)) {
                // Rows are not padded to a byte boundary. With width 3, pixel (1, 3) is bit 10,
                // which is value 4 in byte 1.
                const uint64_t bit = x + uint64_t(width) * y;
                bits[bit / 8] |= uint8_t(1u << (bit % 8));
            }
    return bits;
}

std::string EncodeTexturePack(const PackRecord& pack, uint32_t version)
{
    if (version < kFirstVersion || version > kCurrentVersion)
        throw std::invalid_argument("texture pack version must be 101 to 103");
    std::string body;
    PutU32(body, uint32_t(pack.layers.size()));
    for (const LayerRecord& layer : pack.layers) {
        PutName(body, layer.name);
        // The write order is the file layout, so each field stays behind its version test. Older
        // versions drop the newer values without an error.
        if (version >= 102)
            PutF32(body, layer.framesPerSecond);
        PutU32(body, uint32_t(layer.frames.size()));
        for (const FrameRecord& frame : layer.frames) {
            PutU32(body, uint32_t(frame.textureIndex));
            PutF32(body, frame.ua);
            PutF32(body, frame.va);
            PutF32(body, frame.ub);
            PutF32(body, frame.vb);
            if (version >= 103)
                body.push_back(frame.rotated ? 1 : 0);
            PutF32(body, frame.offsetX);
            PutF32(body, frame.offsetY);
            // A frame without a mask still gets its three numbers here, all zero. The third counts
            // bytes, not pixels.
            if (version >= 102) {
                PutU32(body, frame.maskWidth);
                PutU32(body, frame.maskHeight);
                PutU32(body, uint32_t(frame.mask.size()));
                body.append(reinterpret_cast<const char*>(frame.mask.data()), frame.mask.size());
            }
        }
    }
    return VelkorTools::BuildHeaderFile("GFTPF", version, false, body);
}

bool WriteTexturePackFile(const std::string& osPath, const PackRecord& pack, uint32_t version)
{
    return VelkorTools::WriteBytesToFile(osPath, EncodeTexturePack(pack, version));
}

PackRecord ParsePackDescription(const std::string& text)
{
    PackRecord pack;
    VelkorTools::ForEachDescriptionLine(text, [&](VelkorTools::DescriptionLine& line) {
        std::istringstream& words = line.words;
        std::string word;
        words >> word;
        const auto bad = [&] { return line.Error(); };
        if (word == "layer") {
            LayerRecord layer;
            if (!(words >> layer.name >> layer.framesPerSecond))
                throw bad();
            pack.layers.push_back(std::move(layer));
        } else if (word == "frame") {
            // A frame joins the layer declared last, so one that comes before any layer is an
            // error.
            if (pack.layers.empty())
                throw bad();
            FrameRecord frame;
            // Read as an int because extracting a bool fails on numbers other than 0 and 1; here
            // any nonzero number means rotated.
            int rotated = 0;
            if (!(words >> frame.textureIndex >> frame.ua >> frame.va >> frame.ub >> frame.vb >> rotated >>
                  frame.offsetX >> frame.offsetY))
                throw bad();
            frame.rotated = rotated != 0;
            uint32_t width = 0, height = 0;
            // The mask is optional: when the line ends after the offsets, this read fails and the
            // frame keeps its empty mask.
            if (words >> width) {
                std::string rows;
                // The length check keeps the index into `rows` below in range: a 2 x 3 mask needs
                // exactly 6 characters. An explicit 0 x 0 mask is rejected, since `rows` holds at
                // least one character once read.
                if (!(words >> height >> rows) || rows.size() != uint64_t(width) * height ||
                    rows.find_first_not_of("01") != std::string::npos)
                    throw bad();
                frame.maskWidth = width;
                frame.maskHeight = height;
                frame.mask = BuildMask(width, height, [&](uint32_t x, uint32_t y) {
                    return rows[x + size_t(width) * y] == '1';
                });
            }
            pack.layers.back().frames.push_back(std::move(frame));
        } else {
            throw bad();
        }
    });
    return pack;
}

} // namespace tools::texture_pack
