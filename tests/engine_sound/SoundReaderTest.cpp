// The engine's WAV and Ogg Vorbis readers and the silent stand-in, on files
// made by the sound writers.
#include "engine/sound/SoundBuffer.h"
#include "engine/sound/SoundSystem_BASS.h"
#include "SoundTestSupport.h"
#include "tools/audio/SoundWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace VelkorEngine;
using tools::audio::WavBuilder;

namespace {

std::unique_ptr<FileBinary> Memory(const std::string& bytes)
{
    return FileBinary::FromMemory(L"mem", bytes.data(), bytes.size());
}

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
    const std::string pcm = Pcm16(tools::audio::MakeRamp(30, 2, 5));
    struct Case {
        const char* what;
        std::string file;
        std::string error; // empty: reads `pcm`
    };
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
        EXPECT_EQ(ReadAll(reader, 7), pcm);
        reader.Rewind();
        EXPECT_EQ(ReadAll(reader), pcm) << "after a rewind";
    }
}

TEST(SoundReaderWAV, DataLongerThanTheFileIsCutAndAShortHeaderIsAReadError)
{
    std::string file = WavBuilder().Format(1, 1, 22050, 8).Data("abcd").Build();
    file[40] = char(0x40); // the data chunk claims 0x40 bytes
    SoundFileReaderWAV reader("x.wav", Memory(file));
    EXPECT_EQ(reader.dataSize, 4u);
    EXPECT_EQ(ReadAll(reader), "abcd");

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
    reader.Read(block, 5, got, ended);
    EXPECT_EQ(got, 3u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(block[2], 0x80);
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
    EXPECT_EQ(reader.dataSize, tone.size() * 2);
    EXPECT_FALSE(reader.IsDecoderOpen()) << "closed again after reading the format";
    EXPECT_EQ(ReadAll(reader, 4096).size(), reader.dataSize);
    EXPECT_TRUE(reader.SeekTime(0.5f));
    EXPECT_NEAR(reader.GetTime(), 0.5f, 0.01f);
    EXPECT_FALSE(reader.SeekTime(5.0f));

    for (const std::string& bad : {std::string("OggS not really"), ogg.substr(0, 60), std::string()}) {
        try {
            SoundFileReaderOGG broken("bad.ogg", Memory(bad));
            ADD_FAILURE() << "read without error";
        } catch (const FileError& e) {
            EXPECT_EQ(ToNarrow(e.message), "Failed to load 'bad.ogg' sound file - incorrect format");
        }
    }
}

TEST(SoundReaderOGG, ADecoderThatKeepsFailingEndsTheRead)
{
    // The file is read from the disk through its handle. Once some sound is
    // out, the handle is made to fail every read (a folder behind the same
    // descriptor), so the decoder reports an error on every further call;
    // the read gives up and reports the end instead of asking forever.
    testsupport::TempFolder folder;
    // Noise, long enough that the decoder cannot hold the whole file at once.
    std::vector<int16_t> noise(22050 * 2 * 32);
    uint32_t seed = 12345;
    for (int16_t& sample : noise) {
        seed = seed * 1664525u + 1013904223u;
        sample = int16_t(seed >> 16);
    }
    const std::string ogg = tools::audio::EncodeOggVorbis(noise, 2, 22050);
    ASSERT_GT(ogg.size(), 4u * 65536);
    folder.Write("music.ogg", ogg);
    auto file = std::make_unique<FileBinary>(Utf8ToWide(folder.File("music.ogg")), false, 0, false);
    FileBinary* raw = file.get();
    SoundFileReaderOGG reader("music.ogg", std::move(file));
    std::string block(4096, '\0');
    uint32_t got = 0;
    bool ended = false;
    reader.Read(block.data(), uint32_t(block.size()), got, ended);
    ASSERT_EQ(got, block.size());
    ASSERT_FALSE(ended);
    ASSERT_NE(raw->GetHandle(), nullptr);

    const int broken = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(broken, 0);
    ASSERT_GE(::dup2(broken, raw->GetHandle()->handle), 0);
    ::close(broken);
    std::string rest(reader.dataSize, '\0');
    reader.Read(rest.data(), reader.dataSize, got, ended);
    EXPECT_TRUE(ended);
    EXPECT_LT(got, reader.dataSize - block.size());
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
        services.log.ClearNewMessages();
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
    EXPECT_EQ(buffer.creationFlag, 1);

    // A chunk past the data end is padded with silence and reported as short.
    buffer.reader->Rewind();
    EXPECT_TRUE(buffer.FillChunk(SoundBuffer::ChunkSize, 0));
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(buffer.FillChunk(SoundBuffer::ChunkSize, uint32_t(i)));
    EXPECT_FALSE(buffer.FillChunk(SoundBuffer::ChunkSize, 3));
    EXPECT_EQ(buffer.Chunk(3)[SoundBuffer::ChunkSize - 1], 0);
}

} // namespace
