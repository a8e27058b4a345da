#pragma once
// Encoders of PNG and JPEG pictures in memory, for test fixtures, benchmarks
// and generated inputs. Pixels are 8-bit samples, rows top first with no
// padding between them.
#include <cstdint>
#include <string>

namespace tools::images {

// PNG bytes of a picture of `channels` samples a pixel: 1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA. Throws std::invalid_argument for an empty picture or
// another channel count and std::runtime_error when the encoder fails.
std::string EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels);

// JPEG bytes of a picture of 1 (grey) or 3 (RGB) samples a pixel at
// `quality` (0..100), sequential or progressive, with Huffman or arithmetic
// coding. Throws std::invalid_argument for an empty picture, another channel
// count or a quality out of range.
std::string EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, int quality,
                       bool progressive = false, bool arithmetic = false);

} // namespace tools::images
