#pragma once
// Writer of ".ember" effect files and of small images in the formats that
// effect files embed (TGA, DDS, PSD), for tests, benchmarks and the sample
// content. Records are the particle library's own; ids are written as they
// stand and links are not consulted.
#include "particles/library/EmberFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tools::ember {

struct EmberDocument {
    uint32_t version = EmberParticles::kEmberNewestVersion;
    EmberParticles::CEmberAse::Section meshes;
    std::vector<std::unique_ptr<EmberParticles::Shape>> shapes;
    std::vector<std::unique_ptr<EmberParticles::CEmberParticleEmitterPrototype>> prototypes;
    std::array<uint32_t, 13> trailer{};
};

// The bytes of the document in its version: fields the version lacks are
// left out (a reader upgrades them).
std::string WriteEmber(const EmberDocument& document);

// A layer whose every curve has one key: life 50 ticks, size 0.5, number 10,
// visibility 1, and 0 for the rest except the over-life curves and
// multipliers, which are 1. White gradient.
std::unique_ptr<EmberParticles::Layer> MakeLayer(const std::string& name);
// A prototype with every multiplier curve 1 (direction, spread, shape angle
// and size 0) and no layers.
std::unique_ptr<EmberParticles::CEmberParticleEmitterPrototype> MakePrototype(const std::string& name);
// A shape of embedded frames, each frame an image file.
std::unique_ptr<EmberParticles::Shape> MakeShape(uint32_t id, const std::string& name,
                                                 const std::vector<std::string>& frameFiles, float frameWidth,
                                                 float frameHeight, float framesPerSecond);
// A two-key curve.
EmberParticles::ParamCurve Curve2(float t0, float v0, float t1, float v1, bool smooth = false);

// Image files. Pixels are R, G, B, A bytes, rows from the top.
// TGA of 32, 24 or 16 bits, optionally run-length encoded, stored bottom-up.
std::string EncodeTga(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t bits, bool rle);
// 8-bit colour-mapped TGA with 24-bit map entries (`palette` R, G, B triples).
std::string EncodeTgaMapped(const uint8_t* indices, uint32_t width, uint32_t height,
                            const std::vector<uint8_t>& paletteRgb, bool rle);
// DDS: "DXT1".."DXT5" from raw blocks, or uncompressed 32-bit A8R8G8B8.
std::string EncodeDdsBlocks(const std::string& fourCC, uint32_t width, uint32_t height,
                            const std::vector<uint8_t>& blocks);
std::string EncodeDdsArgb(const uint8_t* rgba, uint32_t width, uint32_t height);
// PSD with `channels` planes of 8-bit values (plane after plane), colour
// mode 1 grey, 2 indexed (palette of 3 x n bytes: reds, greens, blues), 3
// RGB, 4 CMYK; raw or run-length encoded.
std::string EncodePsd(uint32_t mode, uint32_t channels, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& planes, bool rle, const std::vector<uint8_t>& palette = {});

} // namespace tools::ember
