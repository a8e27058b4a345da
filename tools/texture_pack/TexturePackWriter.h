#pragma once
// Writes texture packs (magic "GFTPF", versions 101 to 103) for the tests and
// the content build. The records mirror the file: a rotated frame's mask size
// is given as stored (turned with the frame), as the file holds it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools::texture_pack {

struct FrameRecord {
    int32_t textureIndex = 0;
    float ua = 0.0f, va = 0.0f, ub = 1.0f, vb = 1.0f;
    bool rotated = false; // written from version 103
    float offsetX = 0.0f, offsetY = 0.0f;
    uint32_t maskWidth = 0; // written from version 102
    uint32_t maskHeight = 0;
    std::vector<uint8_t> mask; // written from version 102
};

struct LayerRecord {
    std::string name;             // at most 254 bytes, no zero byte
    float framesPerSecond = 0.0f; // written from version 102
    std::vector<FrameRecord> frames;
};

struct PackRecord {
    std::vector<LayerRecord> layers; // written in this order
};

constexpr uint32_t kFirstVersion = 101;
constexpr uint32_t kCurrentVersion = 103;

// One bit per pixel, row after row, least significant bit first: bit
// x + width * y is set when `hit` (x, y) is true.
std::vector<uint8_t> BuildMask(uint32_t width, uint32_t height, const std::function<bool(uint32_t, uint32_t)>& hit);

// The bytes of the pack file. A version outside 101 to 103 or a layer name
// that cannot be stored raises std::invalid_argument.
std::string EncodeTexturePack(const PackRecord& pack, uint32_t version = kCurrentVersion);
// Writes the file; false when it cannot be written.
bool WriteTexturePackFile(const std::string& osPath, const PackRecord& pack, uint32_t version = kCurrentVersion);

// Reads the text description of the command:
//   layer <name> <frames per second>
//   frame <texture index> <ua> <va> <ub> <vb> <rotated 0|1> <offset x> <offset y> [<mask width> <mask height> <rows>]
// where <rows> is width x height characters '0' and '1', row after row (no
// spaces), for the mask as stored. Empty lines and lines starting with '#'
// are skipped. Raises std::invalid_argument naming the line on a bad line.
PackRecord ParsePackDescription(const std::string& text);

} // namespace tools::texture_pack
