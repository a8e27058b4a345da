#pragma once
// A small Ogg Theora writer for test fixtures, benchmarks and the sample
// content: frames come from a generator, key frames are forced at a fixed
// interval and each key frame starts an Ogg page of its own, so that its page
// offset is a clean restart point. The writer also builds the ".vkf" seek file
// (u32 size, "VEVKF", u32 version 100, u32 count, 20-byte entries of u32 page
// offset, u32 frame number, f64 start time, f32 start time) from those pages.
// An optional Vorbis track (a quiet tone) is interleaved by time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools::video {

// One picture to encode: planes of the coded size (luma full size, chroma at
// half width and half height), rows top-down.
struct FramePlanes {
    uint32_t width = 0;  // coded (multiple of 16)
    uint32_t height = 0; // coded (multiple of 16)
    uint8_t* y = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    uint32_t yStride = 0;
    uint32_t uvStride = 0;
};

using FrameGenerator = std::function<void(uint32_t frame, FramePlanes& planes)>;

struct VideoOptions {
    uint32_t width = 64; // picture size; the coded size is rounded up to 16
    uint32_t height = 48;
    uint32_t fpsNumerator = 10;
    uint32_t fpsDenominator = 1;
    uint32_t frames = 50;
    uint32_t keyFrameInterval = 20; // at most this many frames from key frame to key frame
    int quality = 48;               // 0..63
    bool audio = false;             // add a Vorbis track of the same length
    uint32_t serial = 0x7E0A;
};

struct KeyFrame {
    uint32_t offset = 0; // byte offset of the page that starts with the key frame
    uint32_t frame = 0;
    double time = 0.0; // start time of the key frame
};

struct EncodedVideo {
    std::string bytes;
    std::vector<KeyFrame> keyFrames;
};

// Encodes `options.frames` frames. Raises std::runtime_error when the
// encoder refuses the settings.
EncodedVideo EncodeTheora(const VideoOptions& options, const FrameGenerator& generator);

// The seek file of the given restart points, in their order.
std::string MakeSeekFile(const std::vector<KeyFrame>& keyFrames);

// Generators. Flat: the left half of frame n has luma 16 + (n * 7) % 220, the
// right half a fixed fine texture, chroma is neutral; a decoded picture tells
// which frame it shows by its left half. Pattern: a
// moving colour gradient with fine detail, closer to real footage.
void FlatFrame(uint32_t frame, FramePlanes& planes);
void PatternFrame(uint32_t frame, FramePlanes& planes);
// Clock: a clock face on a dark wall, its hands turning (the minute hand a
// full turn every 50 frames, the hour hand a twelfth of that) and a gear
// behind it turning the other way.
void ClockFrame(uint32_t frame, FramePlanes& planes);
// Emblem: a golden gear with six spokes turning slowly on a dark blue ground,
// coming out of the dark over the first 25 frames (the start-up film).
void EmblemFrame(uint32_t frame, FramePlanes& planes);
uint8_t FlatLuma(uint32_t frame);

} // namespace tools::video
