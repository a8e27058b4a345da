#pragma once
// Writers of sound files for fixtures, benchmarks and the sample content:
// RIFF/WAVE files chunk by chunk (including deliberately odd layouts) and
// Ogg Vorbis through the reference encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace tools::audio {

// Builds a RIFF/WAVE file from chunks in the order they are added. Every
// chunk whose size is odd is followed by a zero pad byte, as RIFF requires.
class WavBuilder {
public:
    // A "fmt " chunk: the 16 standard bytes, then `extraBytes` zero bytes.
    WavBuilder& Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes = 0);
    WavBuilder& Chunk(const std::string& id, const std::string& body);
    WavBuilder& Data(const std::string& body) { return Chunk("data", body); }
    WavBuilder& Data16(const std::vector<int16_t>& values);
    std::string Build() const;

private:
    std::string chunks;
};

// A 16-bit PCM WAV file of interleaved values.
std::string MakeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate);

// Ogg Vorbis (variable bit rate at `quality`, -0.1 to 1.0) of interleaved
// 16-bit values; empty when the encoder refuses the format.
std::string EncodeOggVorbis(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate,
                            float quality = 0.4f);

// Signals. A tone is a sine of `frequency` Hz; a ramp holds in every frame
// the value (start + frame index) wrapped to 16 bits, the same on each
// channel, so a position can be read back from a mixed value.
std::vector<int16_t> MakeTone(double frequency, double seconds, uint32_t rate, uint16_t channels,
                              double amplitude = 0.5);
std::vector<int16_t> MakeRamp(uint32_t frames, uint16_t channels, int32_t start = 0);

} // namespace tools::audio
