#include "tools/audio/SoundWriter.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace tools::audio {

namespace {

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

} // namespace

WavBuilder& WavBuilder::Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes)
{
    std::string body;
    uint16_t align = uint16_t(channels * ((bits + 7) / 8));
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * align);
    PutU16(body, align);
    PutU16(body, bits);
    body.append(extraBytes, '\0');
    return Chunk("fmt ", body);
}

WavBuilder& WavBuilder::Chunk(const std::string& id, const std::string& body)
{
    std::string name = id;
    name.resize(4, ' ');
    chunks += name;
    PutU32(chunks, uint32_t(body.size()));
    chunks += body;
    if (body.size() & 1)
        chunks.push_back('\0');
    return *this;
}

WavBuilder& WavBuilder::Data16(const std::vector<int16_t>& values)
{
    std::string body;
    body.reserve(values.size() * 2);
    for (int16_t v : values)
        PutU16(body, uint16_t(v));
    return Data(body);
}

std::string WavBuilder::Build() const
{
    std::string out = "RIFF";
    PutU32(out, uint32_t(4 + chunks.size()));
    out += "WAVE";
    out += chunks;
    return out;
}

std::string MakeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate)
{
    return WavBuilder().Format(1, channels, rate, 16).Data16(interleaved).Build();
}

std::string EncodeOggVorbis(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate,
                            float quality)
{
    std::string out;
    if (channels < 1 || channels > 2)
        return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, long(rate), quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5EED);

    ogg_page page;
    ogg_packet packet;
    auto writePage = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), std::size_t(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), std::size_t(p.body_len));
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);

    const std::size_t frames = interleaved.size() / channels;
    const std::size_t blockFrames = 4096;
    std::size_t done = 0;
    bool endOfStream = false;
    while (!endOfStream) {
        std::size_t n = std::min(blockFrames, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (std::size_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = float(interleaved[(done + i) * channels + c]) / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        endOfStream = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<int16_t> MakeTone(double frequency, double seconds, uint32_t rate, uint16_t channels, double amplitude)
{
    const std::size_t frames = std::size_t(std::llround(seconds * rate));
    std::vector<int16_t> out(frames * channels);
    const double twoPi = 6.283185307179586;
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = int16_t(std::lrint(std::sin(twoPi * frequency * double(i) / rate) * amplitude * 32767.0));
        for (uint16_t c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return out;
}

std::vector<int16_t> MakeRamp(uint32_t frames, uint16_t channels, int32_t start)
{
    std::vector<int16_t> out(std::size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            out[std::size_t(i) * channels + c] = int16_t(uint16_t(uint32_t(start) + i));
    return out;
}

} // namespace tools::audio
