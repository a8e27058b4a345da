#pragma once
// Decoders of the mixer: RIFF/WAVE PCM and Ogg Vorbis, both delivering signed
// 16-bit interleaved frames. They read through a ByteSource, which is either
// a stream's file callbacks or a block of memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    virtual bool Seek(uint64_t offset) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Length() = 0;
};

// A byte source over a copy of a memory block.
class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::size_t length);
    uint32_t Read(void* buffer, uint32_t length) override;
    bool Seek(uint64_t offset) override;
    uint64_t Tell() const override { return position; }
    uint64_t Length() override { return bytes.size(); }

private:
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // Decodes up to `frames` frames into `out` (frames x Channels() values);
    // 0 at the end of the data or when decoding cannot go on.
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
    // Moves to a frame index; false when that fails or lies past the end.
    virtual bool Seek(uint64_t frame) = 0;

    uint32_t Rate() const { return rate; }
    uint32_t Channels() const { return channels; }
    uint64_t TotalFrames() const { return totalFrames; }

protected:
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t totalFrames = 0;
};

// Opens the data of `source` as WAV (by its RIFF header) or else as Ogg
// Vorbis. Null when neither reads; the source is consumed either way.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source);

// How many negative results in a row the Vorbis decoder accepts (holes in
// the stream) before it treats the data as ended.
constexpr int kMaxVorbisErrorsInRow = 32;

} // namespace platform::audio
