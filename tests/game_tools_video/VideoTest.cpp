// Video files and their seek tables over generated Theora videos, the picture
// conversions on hand-made planes, and the player's saved-state record.
#include "engine/core/Helpers.h"
#include "game_tools/video/VideoConversion.h"
#include "game_tools/video/VideoFile.h"
#include "game_tools/video/VideoPlayerState.h"
#include "support/TempUserFolder.h"
#include "tools/audio/SoundWriter.h"
#include "tools/video/VideoWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace GameTools;
using VelkorEngine::FileBinary;
using VelkorEngine::FileError;
using VelkorEngine::FatalError;

namespace {

// A temporary data folder with the log and the file manager over it.
struct Services : testsupport::TempUserFolder {
    std::vector<std::string> Messages(int32_t kind) const
    {
        std::vector<std::string> out;
        for (const std::wstring& text : log.Texts(kind))
            out.push_back(VelkorEngine::ToNarrow(text));
        return out;
    }
};

// 6 s of flat frames at 8 frames per second, key frames every 2 s.
const tools::video::EncodedVideo& FlatVideo()
{
    static const tools::video::EncodedVideo video = [] {
        tools::video::VideoOptions options;
        options.width = 32;
        options.height = 32;
        options.fpsNumerator = 8;
        options.frames = 48;
        options.keyFrameInterval = 16;
        return tools::video::EncodeTheora(options, tools::video::FlatFrame);
    }();
    return video;
}

int LeftLuma(const VideoFile& video)
{
    const VideoPicture& p = video.picture;
    return p.y[std::size_t(p.yHeight / 2) * std::size_t(p.yStride) + std::size_t(p.yWidth / 4)];
}

// The decoded picture shows frame `frame` of the flat video (Theora keeps
// flat frames within a step or two; neighbouring frames differ by 7).
void ExpectFrame(const VideoFile& video, uint32_t frame)
{
    ASSERT_TRUE(video.picture.HasRows());
    EXPECT_NEAR(LeftLuma(video), tools::video::FlatLuma(frame), 3) << "frame " << frame;
}

std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// ---- colour conversion -------------------------------------------------

// Planes of a picture whose rows and chroma are given; chroma at half size.
struct Picture {
    std::vector<uint8_t> y, cb, cr;
    VideoPicture view;
    Picture(int width, int height, std::vector<uint8_t> luma, std::vector<uint8_t> blue, std::vector<uint8_t> red)
        : y(std::move(luma)), cb(std::move(blue)), cr(std::move(red))
    {
        view = VideoPicture{width, height, width, width / 2, height / 2, width / 2, y.data(), cb.data(), cr.data()};
    }
};

TEST(VideoConversion, IntegerColourMatchesHandComputedPixels)
{
    // Each case is one 2 x 2 picture of a single colour; the values were
    // worked out by hand from the integer formulas (note the flooring shifts
    // of negative terms).
    struct Case {
        uint8_t y, cb, cr;
        uint32_t pixel;
    };
    const Case cases[] = {
        {16, 128, 128, 0xFF000000u},  // black
        {235, 128, 128, 0xFFFEFEFEu}, // studio white is 254
        {81, 90, 240, 0xFFFD0000u},   // red: G and B clamp at 0
        {0, 0, 255, 0xFFB70000u},     // Y term -19, B term -259
        {255, 255, 0, 0xFF49FFFFu},   // R term -205, G and B clamp at 255
        {128, 64, 200, 0xFFF56000u},  // G term -59, B term -130
    };
    for (const Case& c : cases) {
        Picture p(2, 2, {c.y, c.y, c.y, c.y}, {c.cb}, {c.cr});
        uint32_t out[4] = {};
        ASSERT_TRUE(ConvertOpaque(p.view, 2, 2, VideoTarget{out, 2, 2, 2}));
        for (uint32_t pixel : out)
            EXPECT_EQ(pixel, c.pixel) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
    }
}

TEST(VideoConversion, RowsBottomUpChromaSharedByPairsAndRestOfRowUntouched)
{
    // 4 x 2 picture: top row grey, bottom row white; left pair neutral chroma,
    // right pair red chroma.
    Picture p(4, 2, {128, 128, 128, 128, 235, 235, 235, 235}, {128, 128}, {128, 240});
    std::vector<uint32_t> out(6 * 3, 0x12345678u); // texture 6 wide, 3 rows
    ASSERT_TRUE(ConvertOpaque(p.view, 4, 2, VideoTarget{out.data(), 6, 3, 6}));
    const YCbCrTables& t = YCbCrTables::Get();
    EXPECT_EQ(out[0], 0xFFFEFEFEu); // first texture row = last video row
    EXPECT_EQ(out[1], 0xFFFEFEFEu);
    EXPECT_EQ(out[2], t.Pixel(235, 128, 240, 255));
    EXPECT_EQ(out[3], t.Pixel(235, 128, 240, 255));
    EXPECT_EQ(out[6], t.Pixel(128, 128, 128, 255));
    EXPECT_EQ(out[4], 0x12345678u);  // beyond the video width
    EXPECT_EQ(out[12], 0x12345678u); // beyond the video height
}

TEST(VideoConversion, EveryPixelFollowsItsSourceForOddAndEvenSizes)
{
    // Varied planes; each output pixel must be the table pixel of the picture
    // row counted from the bottom and its shared chroma sample.
    const YCbCrTables& t = YCbCrTables::Get();
    for (uint32_t height : {1u, 2u, 3u, 4u, 7u}) {
        for (uint32_t width : {1u, 5u, 6u, 8u, 13u, 22u, 33u}) {
            const uint32_t cw = (width + 1) / 2;
            const uint32_t ch = (height + 1) / 2;
            std::vector<uint8_t> y(width * height), cb(cw * ch), cr(cw * ch);
            for (std::size_t i = 0; i < y.size(); ++i)
                y[i] = uint8_t(i * 37 + 11);
            for (std::size_t i = 0; i < cb.size(); ++i) {
                cb[i] = uint8_t(i * 53 + 7);
                cr[i] = uint8_t(255 - i * 29);
            }
            const VideoPicture p{int32_t(width), int32_t(height), int32_t(width), int32_t(cw), int32_t(ch),
                                 int32_t(cw), y.data(), cb.data(), cr.data()};
            std::vector<uint32_t> out(width * height);
            ASSERT_TRUE(ConvertOpaque(p, width, height, VideoTarget{out.data(), width, height, width}));
            for (uint32_t row = 0; row < height; ++row)
                for (uint32_t x = 0; x < width; ++x) {
                    const uint32_t source = height - 1 - row;
                    const std::size_t c = (source / 2) * cw + x / 2;
                    ASSERT_EQ(out[row * width + x], t.Pixel(y[source * width + x], cb[c], cr[c], 255))
                        << width << "x" << height << " at " << x << "," << row;
                }
        }
    }
}

// The vectorised path against the plain one and the tables for every
// (Y, Cb, Cr): 4:4:4 pictures of 256 x 256 pixels, Y along the row, Cb down
// the rows, one picture per Cr.
TEST(VideoConversion, VectorAndPlainPathsAgreeForEveryInput)
{
    if (!VectorConversionAvailable())
        GTEST_SKIP() << "no vectorised path on this processor";
    const YCbCrTables& t = YCbCrTables::Get();
    std::vector<uint8_t> y(256 * 256), cb(256 * 256), cr(256 * 256);
    for (uint32_t i = 0; i < y.size(); ++i) {
        y[i] = uint8_t(i);
        cb[i] = uint8_t(i >> 8);
    }
    std::vector<uint32_t> vector(256 * 256), plain(256 * 256);
    const VideoPicture p{256, 256, 256, 256, 256, 256, y.data(), cb.data(), cr.data()};
    const VideoTarget vectorTarget{vector.data(), 256, 256, 256}, plainTarget{plain.data(), 256, 256, 256};
    for (uint32_t red = 0; red < 256; ++red) {
        std::fill(cr.begin(), cr.end(), uint8_t(red));
        SetVectorConversion(true);
        ASSERT_TRUE(ConvertOpaque(p, 256, 256, vectorTarget));
        SetVectorConversion(false);
        ASSERT_TRUE(ConvertOpaque(p, 256, 256, plainTarget));
        ASSERT_EQ(vector, plain) << "Cr " << red;
        for (uint32_t row = 0; row < 256; ++row)
            for (uint32_t x = 0; x < 256; x += 51)
                ASSERT_EQ(plain[row * 256 + x], t.Pixel(uint8_t(x), uint8_t(255 - row), uint8_t(red), 255));
    }
    SetVectorConversion(true);
}

TEST(VideoConversion, AlphaFromSecondVideoMaskAndRightHalf)
{
    const YCbCrTables& t = YCbCrTables::Get();
    const uint32_t grey = t.Pixel(128, 128, 128, 0) & 0x00FFFFFFu;
    Picture colour(4, 2, std::vector<uint8_t>(8, 128), {128, 128}, {128, 128});

    // Alpha video: Y 17 -> red 1, 18 -> 2, 19 -> 3, 188 -> 200 (Cr neutral).
    Picture alpha(4, 2, {17, 18, 19, 188, 0, 0, 0, 0}, {128, 128}, {128, 128});
    uint32_t out[8] = {};
    ASSERT_TRUE(ConvertAlphaVideo(colour.view, alpha.view, 0, 4, 2, VideoTarget{out, 4, 2, 4}));
    // The alpha video's top row lands in the texture's top (second) row.
    EXPECT_EQ(out[4], 0u);
    EXPECT_EQ(out[5], 0u);
    EXPECT_EQ(out[6], 3u << 24 | grey);
    EXPECT_EQ(out[7], 200u << 24 | grey);

    // Mask bytes in output order: 255 -> 254, 4 -> 3, 3 -> transparent black.
    const uint8_t mask[8] = {255, 4, 3, 0, 128, 128, 128, 128};
    ASSERT_TRUE(ConvertAlphaMask(colour.view, mask, sizeof(mask), 4, 2, VideoTarget{out, 4, 2, 4}));
    EXPECT_EQ(out[0], 254u << 24 | grey);
    EXPECT_EQ(out[1], 3u << 24 | grey);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[4], 127u << 24 | grey);
    EXPECT_FALSE(ConvertAlphaMask(colour.view, mask, 7, 4, 2, VideoTarget{out, 4, 2, 4}));

    // Right half: the red of x = 2 and 3 becomes the alpha of x = 0 and 1.
    Picture packed(4, 2, {128, 128, 188, 19, 128, 128, 188, 19}, {128, 128}, {128, 128});
    ASSERT_TRUE(ConvertAlphaRightHalf(packed.view, 4, 2, VideoTarget{out, 4, 2, 4}));
    EXPECT_EQ(out[0], 200u << 24 | grey);
    EXPECT_EQ(out[1], 3u << 24 | grey);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 0u);
}

TEST(VideoConversion, RefusesPlanesOrTargetsTooSmall)
{
    Picture colour(4, 2, std::vector<uint8_t>(8, 128), {128, 128}, {128, 128});
    Picture shortAlpha(4, 1, std::vector<uint8_t>(4, 188), {128, 128}, {128, 128});
    shortAlpha.view.uvHeight = 1;
    std::vector<uint32_t> out(8, 7u);
    EXPECT_FALSE(ConvertAlphaVideo(colour.view, shortAlpha.view, 0, 4, 2, VideoTarget{out.data(), 4, 2, 4}));
    EXPECT_FALSE(ConvertAlphaVideo(colour.view, colour.view, 4, 4, 2, VideoTarget{out.data(), 4, 2, 4}));
    EXPECT_FALSE(ConvertOpaque(colour.view, 6, 2, VideoTarget{out.data(), 8, 2, 8}));    // wider than the picture
    EXPECT_FALSE(ConvertOpaque(colour.view, 4, 2, VideoTarget{out.data(), 4, 1, 4}));    // target too short
    EXPECT_FALSE(ConvertOpaque(VideoPicture{}, 4, 2, VideoTarget{out.data(), 4, 2, 4})); // no picture yet
    EXPECT_EQ(out, std::vector<uint32_t>(8, 7u));
    // An alpha picture with an offset gives what its row holds; the rest is
    // transparent.
    Picture wideAlpha(4, 2, {0, 0, 188, 188, 0, 0, 188, 188}, {128, 128}, {128, 128});
    ASSERT_TRUE(ConvertAlphaVideo(colour.view, wideAlpha.view, 2, 4, 2, VideoTarget{out.data(), 4, 2, 4}));
    EXPECT_EQ(out[0] >> 24, 200u);
    EXPECT_EQ(out[1] >> 24, 200u);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 0u);
}

TEST(VideoConversion, TextureSizesArePowersOfTwoWithTheirCoordinates)
{
    struct Case {
        uint32_t w, h, tw, th;
        float u, v;
    };
    const Case cases[] = {
        {640, 360, 1024, 512, 0.625f, 0.703125f},
        {1280, 720, 2048, 1024, 0.625f, 0.703125f},
        {1024, 1, 1024, 1, 1.0f, 1.0f},
        {1025, 3, 2048, 4, 1025.0f / 2048.0f, 0.75f},
        {40000, 32768, 32768, 32768, 40000.0f / 32768.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const VideoTextureSize s = ComputeVideoTextureSize(c.w, c.h);
        EXPECT_EQ(s.width, c.tw) << c.w;
        EXPECT_EQ(s.height, c.th) << c.h;
        EXPECT_FLOAT_EQ(s.uMax, c.u) << c.w;
        EXPECT_FLOAT_EQ(s.vMax, c.v) << c.h;
    }
}

// ---- names and seek files ----------------------------------------------

TEST(VideoNames, SeekFileAndExtension)
{
    const struct {
        const char* video;
        const char* seek;
        const char* extension;
    } cases[] = {
        {"intro.ogv", "intro.vkf", "ogv"},
        {"data\\videos\\intro.ogv", "data\\videos\\intro.vkf", "ogv"},
        {"data\\v1.0\\intro", "data\\v1.0\\intro.vkf", ""}, // a dot in a folder name only
        {"intro", "intro.vkf", ""},
        {"a.b", "a.vkf", "b"},
        {"clip.OGV", "clip.vkf", "OGV"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoFile::SeekFileName(c.video), c.seek);
        EXPECT_EQ(VideoFile::Extension(c.video), c.extension);
    }
}

TEST(VideoSeekFile, AcceptsOnlyFilesWhoseHeaderAndCountFitTheirSize)
{
    std::vector<tools::video::KeyFrame> keys = {{100, 0, 0.0}, {2000, 16, 2.0}};
    const std::string good = tools::video::MakeSeekFile(keys);
    ASSERT_EQ(good.size(), 17u + 40u);
    auto with = [&](std::size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"good", good, true},
        {"version 99", with(9, U32(99)), false},
        {"size word one off", with(0, U32(uint32_t(good.size() + 1))), false},
        {"wrong magic", with(4, "VEVKG"), false},
        {"count larger than the entries", with(13, U32(3)), false},
        {"count smaller than the entries", with(13, U32(1)), false},
        {"count that overflows", with(13, U32(0xFFFFFFFFu)), false},
        {"no entries", tools::video::MakeSeekFile({}), false},
        {"cut header", good.substr(0, 12), false},
    };
    for (const auto& c : cases) {
        auto file = FileBinary::FromMemory(L"t.vkf", c.bytes.data(), c.bytes.size());
        std::vector<VideoSeekEntry> entries;
        EXPECT_EQ(VideoFile::ReadSeekTable(*file, entries), c.accepted) << c.what;
        EXPECT_EQ(entries.size(), c.accepted ? 2u : 0u) << c.what;
    }
    auto file = FileBinary::FromMemory(L"t.vkf", good.data(), good.size());
    std::vector<VideoSeekEntry> entries;
    ASSERT_TRUE(VideoFile::ReadSeekTable(*file, entries));
    EXPECT_EQ(entries[1].offset, 2000u);
    EXPECT_EQ(entries[1].second, 16u);
    EXPECT_EQ(entries[1].third, 2.0);
    EXPECT_EQ(entries[1].time, 2.0f);
}

// ---- opening and decoding ----------------------------------------------

TEST(VideoFileOpen, MissingIsFatalAndBrokenFilesAreFormatErrors)
{
    Services s;
    EXPECT_THROW(VideoFile("videos\\none.ogv"), FatalError);
    ASSERT_FALSE(s.Messages(4).empty());

    const std::string video = FlatVideo().bytes;
    const std::string vorbisOnly =
        tools::audio::EncodeOggVorbis(tools::audio::MakeTone(440, 0.2, 22050, 1), 1, 22050);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not Ogg", std::string(40000, 'x')},
        {"first page only", video.substr(0, 100)},
        {"headers cut", video.substr(0, video.size() > 3000 ? 3000 : video.size() / 2)},
        {"other stream only", vorbisOnly},
    };
    for (const auto& c : cases) {
        s.temp.Write("videos/bad.ogv", c.bytes);
        try {
            VideoFile file("videos\\bad.ogv");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(VelkorEngine::ToNarrow(e.message), "Incorrect file 'videos\\bad.ogv' format") << c.what;
        }
    }
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected.
uint32_t OggCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (char ch : page) {
        crc ^= uint32_t(uint8_t(ch)) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The video with the coded size in its identification header (the first
// page) set to `width` x `height` macroblocks, and the page's checksum made
// again.
std::string WithCodedMacroblocks(std::string video, uint16_t width, uint16_t height)
{
    const std::size_t segments = uint8_t(video[26]);
    std::size_t pageSize = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        pageSize += uint8_t(video[27 + i]);
    const std::size_t packet = 27 + segments;
    EXPECT_EQ(video.substr(packet + 1, 6), "theora");
    video[packet + 10] = char(width >> 8);
    video[packet + 11] = char(width);
    video[packet + 12] = char(height >> 8);
    video[packet + 13] = char(height);
    for (std::size_t i = 22; i < 26; ++i)
        video[i] = 0;
    const uint32_t crc = OggCrc(video.substr(0, pageSize));
    for (int k = 0; k < 4; ++k)
        video[22 + k] = char(crc >> (8 * k));
    return video;
}

// A small file claiming a huge coded picture is refused before the decoder
// makes its frame buffers; one that its bytes can hold opens.
TEST(VideoFileOpen, TheCodedSizeIsBoundedByWhatTheFileCanHold)
{
    const std::string video = FlatVideo().bytes;
    const struct {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"as encoded", video, true},
        {"the checksum made again", WithCodedMacroblocks(video, 2, 2), true},
        {"4096 x 4096", WithCodedMacroblocks(video, 256, 256), false},
        {"8192 x 2048", WithCodedMacroblocks(video, 512, 128), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.bytes.size(), 16384u);
        try {
            VideoFile file("bad.ogv", FileBinary::FromMemory(L"bad.ogv", c.bytes.data(), c.bytes.size()), nullptr);
            EXPECT_TRUE(c.opens);
            EXPECT_LE(uint64_t(file.codedWidth) * file.codedHeight,
                      c.bytes.size() * VideoFile::CodedPixelsPerByte);
        } catch (const FileError& e) {
            EXPECT_FALSE(c.opens);
            EXPECT_EQ(VelkorEngine::ToNarrow(e.message), "Incorrect file 'bad.ogv' format");
        }
    }
}

// One call, and one seek, decodes no more frames than its budget of coded
// pixels allows; the next calls go on catching up.
TEST(VideoFileDecode, OneCallDecodesAtMostItsFrameBudget)
{
    tools::video::VideoOptions options;
    options.width = 1024;
    options.height = 1024;
    options.fpsNumerator = 8;
    options.frames = 18;
    options.keyFrameInterval = 18;
    const tools::video::EncodedVideo encoded = tools::video::EncodeTheora(options, tools::video::FlatFrame);
    const std::string& bytes = encoded.bytes;
    VideoFile video("big.ogv", FileBinary::FromMemory(L"big.ogv", bytes.data(), bytes.size()), nullptr);
    ASSERT_EQ(video.FramesPerDecodeCall(), 16u);
    video.Start();
    ASSERT_TRUE(video.DecodeFrame(false, 100.0));
    EXPECT_EQ(video.highestFrame, 15u);
    EXPECT_DOUBLE_EQ(video.frameTime, 2.0);
    ASSERT_TRUE(video.DecodeFrame(false, 100.0));
    EXPECT_EQ(video.highestFrame, 17u);
    EXPECT_FALSE(video.DecodeFrame(false, 100.0));
    EXPECT_EQ(video.streamState, VideoFile::Ended);

    const std::string seek = tools::video::MakeSeekFile(encoded.keyFrames);
    VideoFile seeking("big.ogv", FileBinary::FromMemory(L"big.ogv", bytes.data(), bytes.size()),
                      FileBinary::FromMemory(L"big.vkf", seek.data(), seek.size()));
    ASSERT_TRUE(seeking.hasSeekTable);
    seeking.Start();
    seeking.Seek(2.2); // frame 17 ends at 2.25 s, 18 frames after the key frame
    EXPECT_EQ(seeking.highestFrame, 15u);
    ASSERT_TRUE(seeking.DecodeFrame(false, 2.2)); // the frame the seek reached
    ASSERT_TRUE(seeking.DecodeFrame(false, 2.2));
    EXPECT_EQ(seeking.highestFrame, 17u);
}

TEST(VideoFileDecode, WithoutSeekFilePlaysFromTheStartToTheEnd)
{
    Services s;
    s.temp.Write("videos/clip.ogv", FlatVideo().bytes);
    VideoFile video("videos\\clip.ogv");
    EXPECT_EQ(s.Messages(3), std::vector<std::string>{"\n(VideoFile::LoadSeekFile): File 'videos\\clip.vkf' not found!"});
    EXPECT_EQ(video.codedWidth, 32u);
    EXPECT_EQ(video.pictureHeight, 32u);
    EXPECT_EQ(video.streamState, VideoFile::Ready);
    EXPECT_EQ(video.seekState, VideoFile::SeekIdle);

    video.Seek(3.0); // nothing without a table
    video.Start();
    EXPECT_EQ(video.streamState, VideoFile::Running);
    ASSERT_TRUE(video.DecodeFrame(false, 0.0));
    ExpectFrame(video, 0);
    EXPECT_DOUBLE_EQ(video.frameTime, 0.125);
    EXPECT_FALSE(video.DecodeFrame(false, 0.1)); // its end time is not reached yet

    // Speed 2 at player time 1.0 decodes up to the frame that ends after 2 s.
    video.speed = 2.0f;
    ASSERT_TRUE(video.DecodeFrame(false, 1.0));
    EXPECT_DOUBLE_EQ(video.frameTime, 2.125);
    EXPECT_EQ(video.highestFrame, 16u);
    ExpectFrame(video, 16);

    // Forced: exactly one more frame.
    ASSERT_TRUE(video.DecodeFrame(true, 0.0));
    EXPECT_DOUBLE_EQ(video.frameTime, 2.25);

    // Past the end: the last picture, then the end of the stream.
    ASSERT_TRUE(video.DecodeFrame(false, 100.0));
    ExpectFrame(video, 47);
    EXPECT_EQ(video.highestFrame, 47u);
    EXPECT_FALSE(video.DecodeFrame(false, 100.0));
    EXPECT_EQ(video.streamState, VideoFile::Ended);
    EXPECT_EQ(video.frameTime, 0.0);
    video.Start();
    EXPECT_EQ(video.streamState, VideoFile::Running);
}

TEST(VideoFileDecode, SkipsAnInterleavedAudioStream)
{
    Services s;
    tools::video::VideoOptions options;
    options.width = 32;
    options.height = 32;
    options.fpsNumerator = 8;
    options.frames = 24;
    options.keyFrameInterval = 8;
    options.audio = true;
    const tools::video::EncodedVideo encoded = tools::video::EncodeTheora(options, tools::video::FlatFrame);
    s.temp.Write("v.ogv", encoded.bytes);
    s.temp.Write("v.vkf", tools::video::MakeSeekFile(encoded.keyFrames));
    VideoFile video("v.ogv");
    ASSERT_TRUE(video.hasSeekTable);
    EXPECT_EQ(video.seekTable.size(), 3u);
    video.Seek(1.3);
    ASSERT_TRUE(video.DecodeFrame(false, 1.3));
    ExpectFrame(video, 10);
    ASSERT_TRUE(video.DecodeFrame(false, 100.0));
    ExpectFrame(video, 23);
}

// A seek table with restart points at 0, 2 and 4 s.
struct SeekFixture : ::testing::Test {
    void SetUp() override
    {
        std::vector<tools::video::KeyFrame> keys;
        for (const tools::video::KeyFrame& k : FlatVideo().keyFrames)
            if (k.time == 0.0 || k.time == 2.0 || k.time == 4.0)
                keys.push_back(k);
        ASSERT_EQ(keys.size(), 3u);
        ASSERT_EQ(FlatVideo().keyFrames.size(), 3u); // frames between are inter frames
        s.temp.Write("clip.ogv", FlatVideo().bytes);
        s.temp.Write("clip.vkf", tools::video::MakeSeekFile(keys));
        video = std::make_unique<VideoFile>("clip.ogv");
    }
    Services s;
    std::unique_ptr<VideoFile> video;
};

TEST_F(SeekFixture, SeekRestartsAtTheEntryBeforeAndStopsAtTheFrameReachingTheTime)
{
    ASSERT_TRUE(video->hasSeekTable);
    EXPECT_TRUE(s.Messages(3).empty());
    EXPECT_EQ(video->seekState, VideoFile::SeekLoaded);
    EXPECT_FALSE(video->DecodeFrame(false, 1.0)); // nothing before the first seek

    video->Seek(3.1);
    EXPECT_EQ(video->currentEntry.time, 2.0f);
    EXPECT_EQ(video->timeOffset, 2.0f);
    EXPECT_EQ(video->seekState, VideoFile::SeekIdle);
    EXPECT_EQ(video->streamState, VideoFile::Ready);
    EXPECT_DOUBLE_EQ(video->frameTime, 3.125); // frame 24 ends at 3.125 >= 3.1
    video->Start();
    ASSERT_TRUE(video->DecodeFrame(false, 3.1)); // the pending picture, at once
    ExpectFrame(*video, 24);
    ASSERT_TRUE(video->DecodeFrame(false, 3.3));
    ExpectFrame(*video, 26);

    video->Seek(-1.0); // before the first entry: the first entry
    EXPECT_EQ(video->currentEntry.time, 0.0f);
    ASSERT_TRUE(video->DecodeFrame(false, 0.0));
    ExpectFrame(*video, 0);

    video->Seek(4.0);
    EXPECT_EQ(video->currentEntry.time, 4.0f);
    ASSERT_TRUE(video->DecodeFrame(false, 4.0));
    // Frame 31 ends at exactly 4.0 but lies before the 4.0 s restart point:
    // the first frame from there is shown.
    ExpectFrame(*video, 32);
}

TEST_F(SeekFixture, SeekPastTheEndEndsTheVideoInsteadOfFreezingIt)
{
    video->Start();
    video->Seek(30.0);
    EXPECT_EQ(video->streamState, VideoFile::Ended);
    EXPECT_EQ(video->seekState, VideoFile::SeekIdle);
    EXPECT_EQ(video->frameTime, 0.0);
    EXPECT_FALSE(video->picture.HasRows());
    EXPECT_FALSE(video->DecodeFrame(false, 30.0));
    // Rewinding plays again.
    video->Seek(0.0);
    video->Start();
    ASSERT_TRUE(video->DecodeFrame(false, 0.0));
    ExpectFrame(*video, 0);
}

TEST(VideoFileAlpha, VideosOfDifferentSizesAreRefusedAsAlphaSource)
{
    Services s;
    tools::video::VideoOptions options;
    options.frames = 2;
    options.width = 64;
    s.temp.Write("a.ogv", tools::video::EncodeTheora(options, tools::video::FlatFrame).bytes);
    options.width = 48;
    s.temp.Write("b.ogv", tools::video::EncodeTheora(options, tools::video::FlatFrame).bytes);
    VideoFile colour("a.ogv");
    VideoFile alpha("b.ogv");
    VideoFile same("a.ogv");
    s.log.Clear();
    EXPECT_TRUE(AlphaVideoMatches(colour, same));
    EXPECT_FALSE(AlphaVideoMatches(colour, alpha));
    EXPECT_EQ(s.Messages(3),
              std::vector<std::string>{"\nVideoPlayer: Alpha video 'b.ogv' size (48 48) is not equal to video size (64 48)!"});
}

// ---- saved state -------------------------------------------------------

TEST(VideoPlayerStateRecord, RoundTripsThrough36Bytes)
{
    testsupport::TempFolder folder;
    VideoPlayerState state;
    EXPECT_FALSE(state.loop);
    EXPECT_EQ(state.speed, 0.0f);
    EXPECT_EQ(state.playState, 0);
    state.loop = true;
    state.speed = 1.5f;
    state.diffuseTime = 12.5;
    state.alphaTime = 3.25;
    state.hasDiffuse = true;
    state.hasAlpha = false;
    state.playState = 4;
    const std::wstring path = VelkorEngine::Utf8ToWide(folder.File("state.bin"));
    {
        FileBinary file(path, true, 0, false);
        state.Write(file);
    }
    const std::string bytes = folder.Read("state.bin");
    ASSERT_EQ(bytes.size(), 36u);
    const std::string expected = std::string("\x01\x00", 2) + U32(0) + U32(0) + std::string("\x00\x00\xc0\x3f", 4) +
                                 std::string("\x00\x00\x00\x00\x00\x00\x29\x40", 8) +
                                 std::string("\x00\x00\x00\x00\x00\x00\x0a\x40", 8) + std::string("\x01\x00", 2) +
                                 U32(4);
    EXPECT_EQ(bytes, expected);

    // Reserved fields are skipped on reading, whatever they hold.
    std::string odd = bytes;
    odd[1] = 7;
    odd[2] = 9;
    auto file = FileBinary::FromMemory(L"state", odd.data(), odd.size());
    VideoPlayerState read;
    read.Read(*file);
    EXPECT_TRUE(read.loop);
    EXPECT_EQ(read.speed, 1.5f);
    EXPECT_EQ(read.diffuseTime, 12.5);
    EXPECT_EQ(read.alphaTime, 3.25);
    EXPECT_TRUE(read.hasDiffuse);
    EXPECT_FALSE(read.hasAlpha);
    EXPECT_EQ(read.playState, 4);

    auto cut = FileBinary::FromMemory(L"state", bytes.data(), 35);
    EXPECT_THROW(read.Read(*cut), FileError);
}

} // namespace
