// The engine's WAV and Ogg Vorbis readers and the silent stand-in, on files
// made by the sound writers.
#include "engine/sound/SoundBuffer.h"
#include "engine/sound/SoundSystem_BASS.h"
#include "SoundTestSupport.h"
#include "tools/audio/SoundWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelkorEngine;
using tools::audio::WavBuilder;

namespace {

// The name given here does not reach the readers' error texts, which use the name passed to the
// reader itself.
std::unique_ptr<FileBinary> Memory(const std::string& bytes)
{
    return FileBinary::FromMemory(L"mem", bytes.data(), bytes.size());
}

// Reads blocks of the given step until the reader reports its end and keeps just the bytes
// delivered, since the last block may be short. The guard stops after 100000 reads, so a reader
// that never ends gives a failed comparison and not a hanging test.
std::string ReadAll(SoundFileReader& reader, uint32_t step = 1000)
{
    std::string out;
    bool ended = false;
    for (int guard = 0; !ended && guard < 100000; ++guard) {
        std::string block(step, '\0');
        uint32_t got = 0;
        reader.Read(block.data(), step, got, ended);
        out.append(block.data(), got);
    }
    return out;
}

// Lays the samples out low byte first, as WAV data stores them. The cast to unsigned keeps the
// shift from smearing the sign: -2 is 0xFFFE and becomes the bytes FE FF.
std::string Pcm16(const std::vector<int16_t>& values)
{
    std::string s;
    for (int16_t v : values) {
        s.push_back(char(uint16_t(v) & 0xFF));
        s.push_back(char(uint16_t(v) >> 8));
    }
    return s;
}

TEST(SoundReaderWAV, ReadsLayoutsItShouldAndRejectsTheRest)
{
    // 30 frames of two 16-bit channels, 120 bytes in all.
    const std::string pcm = Pcm16(tools::audio::MakeRamp(30, 2, 5));
    struct Case {
        const char* what;
        std::string file;
        std::string error; // empty: reads `pcm`
    };
    // Extra chunks before the data must be skipped, with the pad byte that follows a chunk of odd
    // length; forgetting the pad would misread the next chunk header by one byte. Formats the
    // reader does not take are reported as a missing format chunk. In the last case the size bytes
    // E8 03 00 00 claim 1000 bytes where four follow, and the explicit length 12 is needed because
    // the literal holds zero bytes.
    const Case cases[] = {
        {"plain", WavBuilder().Format(1, 2, 44100, 16).Data(pcm).Build(), ""},
        {"LIST between fmt and data",
         WavBuilder().Format(1, 2, 44100, 16).Chunk("LIST", std::string(26, 'i')).Data(pcm).Build(), ""},
        {"18-byte fmt", WavBuilder().Format(1, 2, 44100, 16, 2).Data(pcm).Build(), ""},
        {"odd chunk and its pad byte before data",
         WavBuilder().Chunk("note", "odd").Format(1, 2, 44100, 16).Chunk("cue ", "x").Data(pcm).Build(), ""},
        {"floating point", WavBuilder().Format(3, 2, 44100, 32).Data(pcm).Build(), "no format chunk"},
        {"24 bits", WavBuilder().Format(1, 2, 44100, 24).Data(pcm).Build(), "no format chunk"},
        {"no channels", WavBuilder().Format(1, 0, 44100, 16).Data(pcm).Build(), "no format chunk"},
        {"no RIFF", "RIFX" + WavBuilder().Format(1, 2, 44100, 16).Data(pcm).Build().substr(4), "no RIFF header"},
        {"chunk past the end instead of data",
         WavBuilder().Format(1, 2, 44100, 16).Build() + std::string("junk\xE8\x03\0\0abcd", 12), "no data chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case with an error text must throw from the constructor, so reaching the line after it
        // is itself a failure.
        if (!c.error.empty()) {
            try {
                SoundFileReaderWAV reader("sounds\\x.wav", Memory(c.file));
                ADD_FAILURE() << "read without error";
            } catch (const FileError& e) {
                EXPECT_EQ(ToNarrow(e.message), "Failed to load 'sounds\\x.wav' sound file - " + c.error);
            }
            continue;
        }
        SoundFileReaderWAV reader("x.wav", Memory(c.file));
        EXPECT_EQ(reader.channels, 2u);
        EXPECT_EQ(reader.bitsPerSample, 16u);
        EXPECT_EQ(reader.sampleRate, 44100u);
        EXPECT_EQ(reader.dataSize, pcm.size());
        // A step of 7 does not divide the 120 bytes and cuts samples in half: 17 full blocks and
        // then a single byte. The reader must keep its place by bytes, not by samples.
        EXPECT_EQ(ReadAll(reader, 7), pcm);
        // The read before this ran to the end, so the second pass also proves that a rewind clears
        // the ended state.
        reader.Rewind();
        EXPECT_EQ(ReadAll(reader), pcm) << "after a rewind";
    }
}

TEST(SoundReaderWAV, DataLongerThanTheFileIsCutAndAShortHeaderIsAReadError)
{
    std::string file = WavBuilder().Format(1, 1, 22050, 8).Data("abcd").Build();
    // The 12-byte RIFF header and the 24-byte format chunk come first, then the four letters of
    // the data id, which puts the low byte of the data size at offset 40. It now says 64 while
    // four bytes are there, and the reader must cut the size to 4.
    file[40] = char(0x40); // the data chunk claims 0x40 bytes
    SoundFileReaderWAV reader("x.wav", Memory(file));
    EXPECT_EQ(reader.dataSize, 4u);
    EXPECT_EQ(ReadAll(reader), "abcd");

    // Four bytes are too few for the RIFF header. This counts as a failed read and still surfaces
    // as a FileError.
    EXPECT_THROW(SoundFileReaderWAV("y.wav", Memory("RIFF")), FileError);
}

TEST(SoundReaderEMP, DeliversEightBytesOfSilence)
{
    SoundFileReaderEMP reader;
    uint8_t block[8] = {};
    uint32_t got = 0;
    bool ended = false;
    reader.Read(block, 5, got, ended);
    EXPECT_EQ(got, 5u);
    EXPECT_FALSE(ended);
    // Five of the eight bytes are gone, so a request for five gets the last three and reports the
    // end in the same call.
    reader.Read(block, 5, got, ended);
    EXPECT_EQ(got, 3u);
    EXPECT_TRUE(ended);
    // The last byte of the second read. Silence in unsigned 8-bit sound is the middle value 0x80,
    // not zero, which is what the block was filled with.
    EXPECT_EQ(block[2], 0x80);
    // Asking for nothing after the end must still report the end.
    reader.Read(block, 0, got, ended);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(ended);
}

TEST(SoundReaderOGG, DecodesToItsStatedSizeAndSeeks)
{
    const auto tone = tools::audio::MakeTone(330, 0.75, 22050, 2);
    const std::string ogg = tools::audio::EncodeOggVorbis(tone, 2, 22050);
    SoundFileReaderOGG reader("music.ogg", Memory(ogg));
    EXPECT_EQ(reader.channels, 2u);
    EXPECT_EQ(reader.sampleRate, 22050u);
    EXPECT_EQ(reader.bitsPerSample, 16u);
    // The tone counts the samples of both channels, and each takes two bytes.
    EXPECT_EQ(reader.dataSize, tone.size() * 2);
    // The constructor needs the decoder just for the format and size; the reads below open it
    // again by themselves.
    EXPECT_FALSE(reader.IsDecoderOpen()) << "closed again after reading the format";
    EXPECT_EQ(ReadAll(reader, 4096).size(), reader.dataSize);
    // The read above left the decoder at the end, so this is a seek backwards. The tone lasts 0.75
    // seconds: 0.5 lies inside it, and 5.0 further down is refused.
    EXPECT_TRUE(reader.SeekTime(0.5f));
    EXPECT_NEAR(reader.GetTime(), 0.5f, 0.01f);
    EXPECT_FALSE(reader.SeekTime(5.0f));

    // Garbage behind a valid capture pattern, a real stream cut off after 60 bytes and an empty
    // file must all end in the same message.
    for (const std::string& bad : {std::string("OggS not really"), ogg.substr(0, 60), std::string()}) {
        try {
            SoundFileReaderOGG broken("bad.ogg", Memory(bad));
            ADD_FAILURE() << "read without error";
        } catch (const FileError& e) {
            EXPECT_EQ(ToNarrow(e.message), "Failed to load 'bad.ogg' sound file - incorrect format");
        }
    }
}

// Ogg pages of a stream, split at their capture patterns.
struct OggPage {
    // The whole page: a fixed header of 27 bytes, the segment table and the body. In the header
    // the flags are at byte 5, the granule position at 6, the page number at 18, the checksum at
    // 22 and the segment count at 26.
    std::string bytes;
    uint32_t Sequence() const { return uint32_t(uint8_t(bytes[18])) | uint32_t(uint8_t(bytes[19])) << 8 |
                                       uint32_t(uint8_t(bytes[20])) << 16 | uint32_t(uint8_t(bytes[21])) << 24; }
    int64_t Granule() const
    {
        // Stored low byte first, so the loop starts at the highest byte. Eight bytes of 0xFF come
        // out as -1, which marks a page on which no packet ends.
        uint64_t g = 0;
        for (int i = 7; i >= 0; --i)
            g = g << 8 | uint8_t(bytes[6 + i]);
        return int64_t(g);
    }
    // Changes bytes the checksum covers, so the page has to be sealed again afterwards.
    void SetSequence(uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            bytes[18 + i] = char((n >> (8 * i)) & 0xFF);
    }
    // The page checksum: CRC-32 with polynomial 0x04C11DB7 over the page
    // with its checksum field zero.
    void Seal()
    {
        for (int i = 0; i < 4; ++i)
            bytes[22 + i] = 0;
        // Ogg starts this CRC at zero, feeds the highest bit first and applies no final inversion,
        // so a common zlib-style CRC-32 would give another value and the decoder would drop the
        // page.
        uint32_t crc = 0;
        for (char c : bytes) {
            crc ^= uint32_t(uint8_t(c)) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
        }
        for (int i = 0; i < 4; ++i)
            bytes[22 + i] = char((crc >> (8 * i)) & 0xFF);
    }
};

// Walks from page to page by computed size and stops at the first place without a capture pattern
// or with fewer than 27 bytes left.
std::vector<OggPage> SplitPages(const std::string& ogg)
{
    std::vector<OggPage> pages;
    std::size_t at = 0;
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        // The segment count says how many length bytes follow the header, and their sum is the
        // body. With 17 segments of 255 bytes the page is 27 + 17 + 4335 = 4379 bytes long.
        const std::size_t segments = uint8_t(ogg[at + 26]);
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += uint8_t(ogg[at + 27 + i]);
        const std::size_t size = 27 + segments + body;
        pages.push_back(OggPage{ogg.substr(at, size)});
        at += size;
    }
    return pages;
}

// A page of the stream `serial` holding only a piece of a packet that
// never ends (17 full segments), with no granule position.
OggPage FragmentPage(const OggPage& like, bool continued)
{
    // Copying the header keeps the stream's serial number, without which the decoder would not
    // count the page as part of this stream.
    OggPage page{like.bytes.substr(0, 27)};
    // Flag 1 says the page carries on a packet from the page before. Writing the whole byte also
    // clears the start-of-stream flag of the copied first page.
    page.bytes[5] = char(continued ? 1 : 0);
    for (int i = 0; i < 8; ++i)
        page.bytes[6 + i] = char(0xFF);
    page.bytes[26] = char(17);
    // A segment of 255 bytes means the packet goes on, and a shorter one would end it. With 17
    // full ones, no packet is completed here.
    page.bytes += std::string(17, char(255));
    page.bytes += std::string(17 * 255, char(0x5A));
    return page;
}

TEST(SoundReaderOGG, AStreamThatKeepsFailingEndsTheRead)
{
    // A run of pages each announced after a gap in the page numbers, and
    // each holding only part of a packet: every one makes the decoder report
    // a hole and deliver nothing. Sound follows them. A read takes a run of
    // up to MaxReadErrorsInRow such failures in its stride, and gives up on
    // a longer one, reporting the end.
    const auto tone = tools::audio::MakeTone(330, 0.5, 22050, 1);
    const std::vector<OggPage> pages = SplitPages(tools::audio::EncodeOggVorbis(tone, 1, 22050));
    std::size_t headers = 0;
    // The Vorbis header pages carry granule position 0, so the leading run of them is taken as the
    // headers and the sound starts at the first other page.
    while (headers < pages.size() && pages[headers].Granule() == 0)
        ++headers;
    ASSERT_GE(headers, 1u);
    ASSERT_LT(headers, pages.size());

    // The runs lie eight below and eight above the limit, so the test does not hang on the exact
    // count at which the reader gives up.
    const struct {
        int gaps;
        bool sound;
    } cases[] = {{SoundFileReaderOGG::MaxReadErrorsInRow - 8, true}, {SoundFileReaderOGG::MaxReadErrorsInRow + 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gaps);
        std::string file;
        uint32_t sequence = 0;
        // Takes the page by value, leaving the originals intact for the second case. The number
        // has to be set before sealing, since the checksum covers it.
        auto add = [&](OggPage page) {
            page.SetSequence(sequence);
            page.Seal();
            file += page.bytes;
        };
        for (std::size_t i = 0; i < headers; ++i, ++sequence)
            add(pages[i]);
        // With two header pages numbered 0 and 1, the fragments get 4, 6, 8 and so on. The first
        // starts a packet and the others claim to continue it.
        for (int i = 0; i < c.gaps; ++i) {
            sequence += 2; // one page number skipped before each
            add(FragmentPage(pages[0], i > 0));
        }
        // One step past the last fragment, so the sound pages follow without a further gap.
        ++sequence;
        for (std::size_t i = headers; i < pages.size(); ++i, ++sequence)
            add(pages[i]);

        SoundFileReaderOGG reader("gaps.ogg", Memory(file));
        ASSERT_GT(reader.dataSize, 0u);
        std::string out(reader.dataSize, '\0');
        uint32_t got = 0;
        bool ended = false;
        // Asks for the whole size at once, so the run of failures falls inside a single read,
        // where the limit has to hold.
        reader.Read(out.data(), reader.dataSize, got, ended);
        if (c.sound) {
            EXPECT_EQ(got, reader.dataSize); // every sample behind the holes
        } else {
            EXPECT_TRUE(ended);
            // The fragments stand before the first sound page, so giving up among them leaves
            // nothing delivered.
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST(SoundBufferReaders, UnreadableFilesBecomeSilenceWithAnErrorLine)
{
    soundtest::Services services;
    services.folder.Write("data/a.wav", tools::audio::MakeWav16(tools::audio::MakeRamp(100, 1), 1, 44100));
    services.folder.Write("data/b.WAV", tools::audio::MakeWav16(tools::audio::MakeRamp(100, 1), 1, 44100));
    services.folder.Write("data/c.wav", "not a wave file at all");
    struct Case {
        const char* name;
        uint32_t dataSize;
        const char* logged;
    };
    // The 200 bytes are 100 mono samples of 16 bits; the 8 bytes elsewhere are the silent
    // reader's. b.WAV holds a good file but is refused because the extension is matched by case.
    // An empty name means silence on purpose and logs nothing.
    const Case cases[] = {
        {"data\\a.wav", 200, ""},
        {"data\\b.WAV", 8, "Failed to load 'data\\b.WAV' sound file - unknown type"},
        {"data\\noextension", 8, "Failed to load 'data\\noextension' sound file - unknown type"},
        {"data\\c.wav", 8, "Failed to load 'data\\c.wav' sound file - no RIFF header"},
        {"data\\missing.ogg", 8, "Failed to open '"},
        {"", 8, ""},
    };
    std::vector<uint8_t> scratch(SoundBuffer::ScratchSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a line logged for the case before could satisfy the search below.
        services.log.ClearNewMessages();
        // The buffer works in memory the caller provides, which therefore has to outlive it.
        SoundBuffer_BASS buffer(c.name, scratch.data(), 0);
        buffer.Prepare(false);
        EXPECT_EQ(buffer.dataSize, c.dataSize);
        if (*c.logged != '\0')
            EXPECT_NE(services.Log().find(c.logged), std::string::npos) << services.Log();
        else
            EXPECT_EQ(services.Log(), "");
    }
}

TEST(SoundBufferReaders, DerivedValuesAndChunks)
{
    soundtest::Services services;
    // 16-bit stereo 44100 Hz: 176400 bytes a second, a chunk about 0.2786 s.
    services.folder.Write("s.wav", tools::audio::MakeWav16(tools::audio::MakeRamp(44100, 2), 2, 44100));
    std::vector<uint8_t> scratch(SoundBuffer::ScratchSize);
    SoundBuffer_BASS buffer("s.wav", scratch.data(), 1);
    buffer.Prepare(false);
    EXPECT_FLOAT_EQ(buffer.bytesPerSecond, 176400.0f);
    EXPECT_NEAR(SoundBuffer::ChunkSize / buffer.bytesPerSecond, 0.2786f, 0.0001f);
    EXPECT_FLOAT_EQ(buffer.duration, 1.0f);
    EXPECT_EQ(buffer.streaming, 0);
    // The flag is the constructor's last argument, kept as given.
    EXPECT_EQ(buffer.creationFlag, 1);

    // A chunk past the data end is padded with silence and reported as short.
    buffer.reader->Rewind();
    // Three chunks cover about 0.836 of the one second, so chunks 0 to 2 are full. The fourth has
    // about 0.164 seconds of data left and must be filled up with zeros, the silence of 16-bit
    // sound.
    EXPECT_TRUE(buffer.FillChunk(SoundBuffer::ChunkSize, 0));
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(buffer.FillChunk(SoundBuffer::ChunkSize, uint32_t(i)));
    EXPECT_FALSE(buffer.FillChunk(SoundBuffer::ChunkSize, 3));
    EXPECT_EQ(buffer.Chunk(3)[SoundBuffer::ChunkSize - 1], 0);
}

} // namespace
