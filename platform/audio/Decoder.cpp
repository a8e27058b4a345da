/*
 * Decodes WAV PCM and Ogg Vorbis data into interleaved signed 16-bit frames. OpenDecoder picks the
 * format from the first four bytes and hands the byte source to a decoder, whose Open must succeed
 * before anything is read, since it sets the channel count, rate and length. Read and Seek then
 * count in frames, not bytes. The Vorbis library reaches the same kind of source through three
 * small callbacks that follow stdio conventions.
 */
#include "platform/audio/Decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::audio {

MemorySource::MemorySource(const void* data, std::size_t length)
    : bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)
{
}

uint32_t MemorySource::Read(void* buffer, uint32_t length)
{
    if (position >= bytes.size())
        return 0;
    uint64_t count = std::min<uint64_t>(length, bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(count));
    position += count;
    return static_cast<uint32_t>(count);
}

// Moving exactly to the end is allowed, and reads there give 0 bytes. A refused offset leaves the
// position as it was.
bool MemorySource::Seek(uint64_t offset)
{
    if (offset > bytes.size())
        return false;
    position = offset;
    return true;
}

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// ---------------------------------------------------------------- WAV

class WavDecoder final : public Decoder {
public:
    explicit WavDecoder(std::unique_ptr<ByteSource> src) : source(std::move(src)) {}

    // Walks the RIFF chunks; every chunk is skipped by its size plus the pad
    // byte that follows an odd size.
    bool Open()
    {
        uint8_t header[12];
        if (!source->Seek(0) || source->Read(header, 12) != 12)
            return false;
        if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
            return false;
        const uint64_t fileLength = source->Length();
        uint64_t offset = 12;
        bool haveFormat = false;
        // A chunk needs its full 8-byte header; fewer trailing bytes end the search.
        while (offset + 8 <= fileLength) {
            uint8_t chunk[8];
            if (!source->Seek(offset) || source->Read(chunk, 8) != 8)
                return false;
            const uint32_t size = ReadU32(chunk + 4);
            const uint64_t body = offset + 8;
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                uint8_t fmt[16];
                // Only the first 16 bytes matter here. A longer chunk is still skipped correctly,
                // because the next offset comes from its size and not from how much was read.
                if (size < 16 || source->Read(fmt, 16) != 16)
                    return false;
                const uint16_t tag = ReadU16(fmt);
                channels = ReadU16(fmt + 2);
                rate = ReadU32(fmt + 4);
                bits = ReadU16(fmt + 14);
                // Accepts only PCM (tag 1), mono or stereo, in 8 or 16 bits. These limits also
                // keep FrameBytes between 1 and 4, so the divisions by it are valid.
                if (tag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1 ||
                    rate > 768000)
                    return false;
                haveFormat = true;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // Without a format the frame size is still 0 and the length could not be computed.
                if (!haveFormat)
                    return false;
                dataOffset = body;
                // A data chunk that claims more than the file holds plays
                // what is there.
                uint64_t available = fileLength - body;
                uint64_t dataSize = std::min<uint64_t>(size, available);
                // A partial last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
                totalFrames = dataSize / FrameBytes();
                return source->Seek(dataOffset);
            }
            // For a chunk at offset 12 with size 5 the body starts at 20 and the next chunk at 20
            // + 5 + 1 = 26. The sum is 64-bit, so a huge size cannot wrap round and send the walk
            // backwards.
            offset = body + uint64_t(size) + (size & 1u);
        }
        return false;
    }

    // Returns fewer frames than asked only at the end of the data or when the source runs short,
    // and 0 once nothing is left.
    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        uint64_t left = totalFrames - position;
        uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(frames, left));
        if (want == 0)
            return 0;
        const uint32_t frameBytes = FrameBytes();
        uint32_t done = 0;
        uint8_t raw[8192];
        while (done < want) {
            // Limits each pass to the whole frames that fit the buffer, for example 2048 frames of
            // 16-bit stereo.
            uint32_t chunkFrames = std::min<uint32_t>(want - done, sizeof raw / frameBytes);
            uint32_t got = source->Read(raw, chunkFrames * frameBytes) / frameBytes;
            if (got == 0)
                break;
            int16_t* dst = out + std::size_t(done) * channels;
            const uint32_t values = got * channels;
            if (bits == 8) {
                // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes
                // 0 and 255 becomes 32512.
                for (uint32_t i = 0; i < values; ++i)
                    dst[i] = static_cast<int16_t>((int(raw[i]) - 128) << 8);
            } else {
                for (uint32_t i = 0; i < values; ++i)
                    dst[i] = static_cast<int16_t>(ReadU16(raw + 2 * i));
            }
            done += got;
            if (got < chunkFrames)
                break;
        }
        if (done < want)
            totalFrames = position + done; // the file was shorter than it said
        position += done;
        return done;
    }

    // The end itself is a valid target. The position changes only after the source has moved, so
    // the two stay in step.
    bool Seek(uint64_t frame) override
    {
        if (frame > totalFrames)
            return false;
        if (!source->Seek(dataOffset + frame * FrameBytes()))
            return false;
        position = frame;
        return true;
    }

private:
    uint32_t FrameBytes() const { return channels * (bits / 8); }

    std::unique_ptr<ByteSource> source;
    uint32_t bits = 0;
    uint64_t dataOffset = 0;
    uint64_t position = 0;
};

// ---------------------------------------------------------------- Vorbis

size_t VorbisRead(void* ptr, size_t size, size_t count, void* user)
{
    auto* source = static_cast<ByteSource*>(user);
    if (size == 0 || count == 0)
        return 0;
    uint64_t total = uint64_t(size) * count;
    // The cap keeps the request within 32 bits; the library sees a larger one as a short read.
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(total, 1u << 30));
    // Like fread, the result counts items and not bytes.
    return source->Read(ptr, want) / size;
}

// Follows fseek: 0 on success, -1 for an unknown origin, a negative target or an offset the source
// refuses.
int VorbisSeek(void* user, ogg_int64_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(user);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(source->Tell());
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(source->Length());
    else if (whence != SEEK_SET)
        return -1;
    int64_t target = base + offset;
    if (target < 0 || !source->Seek(static_cast<uint64_t>(target)))
        return -1;
    return 0;
}

long VorbisTell(void* user) { return static_cast<long>(static_cast<ByteSource*>(user)->Tell()); }

class VorbisDecoder final : public Decoder {
public:
    explicit VorbisDecoder(std::unique_ptr<ByteSource> src) : source(std::move(src)) {}
    // ov_clear may run only on a file that was opened. It runs before the members are destroyed,
    // so the source is still there.
    ~VorbisDecoder() override
    {
        if (open)
            ov_clear(&file);
    }

    bool Open()
    {
        if (!source->Seek(0))
            return false;
        // No close callback is given, because the decoder owns the source and frees it itself.
        ov_callbacks callbacks{VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(source.get(), &file, nullptr, 0, callbacks) < 0)
            return false;
        // Set before the checks below, so that a file refused by them is still cleared by the
        // destructor.
        open = true;
        vorbis_info* info = ov_info(&file, -1);
        ogg_int64_t total = ov_pcm_total(&file, -1);
        if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 || total < 0)
            return false;
        channels = static_cast<uint32_t>(info->channels);
        rate = static_cast<uint32_t>(info->rate);
        totalFrames = static_cast<uint64_t>(total);
        return true;
    }

    // ov_read usually delivers far less than asked, so the loop goes on until the request is
    // filled or the stream ends.
    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        const std::size_t wanted = std::size_t(frames) * channels * 2;
        std::size_t delivered = 0;
        int errorsInRow = 0;
        char* bytes = reinterpret_cast<char*>(out);
        while (delivered < wanted && !ended) {
            int link = 0;
            int ask = static_cast<int>(std::min<std::size_t>(wanted - delivered, 1 << 20));
            // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples.
            long result = ov_read(&file, bytes + delivered, ask, 0, 2, 1, &link);
            if (result == 0) {
                ended = true;
            } else if (result < 0) {
                // A hole in the stream: go on, but not for ever.
                if (++errorsInRow >= kMaxVorbisErrorsInRow)
                    ended = true;
            } else {
                // Only errors in direct succession count towards the limit; any good block starts
                // the count again.
                errorsInRow = 0;
                vorbis_info* info = ov_info(&file, link);
                // A chained file whose later part changes the layout ends here.
                if (info == nullptr || uint32_t(info->channels) != channels) {
                    // Leaves before these bytes are added to the total, so samples in the wrong
                    // layout are not reported as delivered.
                    ended = true;
                    break;
                }
                delivered += static_cast<std::size_t>(result);
            }
        }
        // ov_read delivers whole frames; drop any odd remainder all the same.
        return static_cast<uint32_t>(delivered / (std::size_t(channels) * 2));
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > totalFrames)
            return false;
        if (ov_pcm_seek(&file, static_cast<ogg_int64_t>(frame)) != 0)
            return false;
        // Lets Read work again after the end was reached, as a looping sound needs.
        ended = false;
        return true;
    }

private:
    std::unique_ptr<ByteSource> source;
    OggVorbis_File file{};
    bool open = false;
    bool ended = false;
};

} // namespace

// Takes over the source, which is destroyed if opening fails. Data that starts with RIFF is never
// tried as Vorbis, even when the WAV decoder refuses it; everything else is. Both Open methods go
// back to offset 0, so the bytes read here are not lost.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source)
{
    if (!source)
        return nullptr;
    uint8_t magic[4] = {};
    if (!source->Seek(0))
        return nullptr;
    uint32_t got = source->Read(magic, 4);
    if (got == 4 && std::memcmp(magic, "RIFF", 4) == 0) {
        auto wav = std::make_unique<WavDecoder>(std::move(source));
        if (!wav->Open())
            return nullptr;
        return wav;
    }
    auto vorbis = std::make_unique<VorbisDecoder>(std::move(source));
    if (!vorbis->Open())
        return nullptr;
    return vorbis;
}

} // namespace platform::audio
