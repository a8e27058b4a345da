// Arithmetic-coded JPEGs are charged what their scans make the decoder do:
// genuine pictures of the JPEG library's own encoder load alone in an
// effect file and decode to the library's own pixels, while scans crafted
// so that every coefficient takes the most decisions its coding allows
// (from the data of a far smaller picture, the decoder fed zeros past its
// end) are refused.
#include "CraftedPictures.h"
#include "EmberTestSupport.h"
#include "GenuineJpegs.h"
#include "particles/images/BitmapDecode.h"
#include "particles/images/PictureCost.h"
#include "tools/ember/EmberWriter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string EffectHolding(const std::string& picture, std::size_t padding = 0)
{
    tools::ember::EmberDocument document;
    auto image = std::make_unique<EmberParticles::CEmberAse::Image>();
    image->id = 1;
    image->name = "i";
    image->bytes.assign(picture.begin(), picture.end());
    image->bytes.resize(picture.size() + padding);
    document.meshes.images.push_back(std::move(image));
    return tools::ember::WriteEmber(document);
}

struct LibraryError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Decodes `bytes` into `rgba`, grey or colour rows widened to four bytes
// a pixel as they are read, alpha 255.
bool LibraryRgbaRun(jpeg_decompress_struct& info, LibraryError& error, const std::string& bytes,
                    std::vector<uint8_t>& row, std::vector<uint8_t>& rgba)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    if (components != 1 && components != 3) {
        jpeg_abort_decompress(&info);
        return false;
    }
    const std::size_t width = info.output_width;
    row.resize(width * std::size_t(components));
    rgba.resize(width * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* out = rgba.data() + width * 4 * info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        const uint8_t* in = row.data();
        if (components == 3) {
            for (std::size_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        } else {
            for (std::size_t x = 0; x < width; ++x, ++in, out += 4) {
                out[0] = out[1] = out[2] = *in;
                out[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The library's own decode, as RGBA with alpha 255.
std::vector<uint8_t> LibraryRgba(const std::string& bytes)
{
    jpeg_decompress_struct info{};
    LibraryError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<LibraryError*>(common->err)->jump, 1);
    };
    error.manager.emit_message = [](j_common_ptr, int) {};
    std::vector<uint8_t> row, rgba;
    const bool ok = LibraryRgbaRun(info, error, bytes, row, rgba);
    jpeg_destroy_decompress(&info);
    if (!ok)
        rgba.clear();
    return rgba;
}

// Under the sanitizers one 4096 x 4096 picture stands for the rest, which
// the optimised build and the benchmark go through.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(EmberArithmeticJpeg, GenuinePicturesLoadAloneWithTheLibrarysPixels)
{
    int large = 0;
    // Pictures read in several passes whose count was their decode: the
    // loader takes the pixels the count went on to.
    int decodedByCount = 0;
    genuine::Painted painted;
    for (const genuine::Jpeg& g : genuine::Pictures()) {
        if (kSanitized && g.side > 2048 && large++ > 0)
            continue;
        SCOPED_TRACE(g.name);
        const std::string bytes = genuine::Encode(g, &painted);
        ASSERT_FALSE(bytes.empty());
        const double allowed = CBitmapIO::PictureSecondsAllowed(bytes.size());
        const CBitmapIO::PictureCost cost =
            CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), allowed,
                                           CBitmapIO::PictureMemoryAllowed(bytes.size()));
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes, estimated at " + std::to_string(cost.seconds) +
                     " s, at worst " + std::to_string(cost.worstSeconds) + " s");
        // A picture whose worst case fits is not counted.
        const bool counted = cost.worstSeconds > allowed;
        decodedByCount += counted && cost.picture != nullptr;
        particletest::LibraryFixture fixture;
        ASSERT_EQ(fixture.LoadError(EffectHolding(bytes)), "");
        EXPECT_EQ(fixture.file->meshes.images[0]->decoded != nullptr, counted && cost.picture != nullptr);
        fixture.file->CreateTextures();
        EXPECT_EQ(fixture.file->meshes.images[0]->decoded, nullptr);
        const auto& bitmap = fixture.file->meshes.images[0]->bitmap;
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(bitmap->width, g.side);
        ASSERT_EQ(bitmap->height, g.side);
        const std::vector<uint8_t> library = LibraryRgba(bytes);
        ASSERT_EQ(library.size(), std::size_t(g.side) * g.side * 4);
        EXPECT_TRUE(std::equal(library.begin(), library.end(), bitmap->pixels));
    }
    EXPECT_GT(decodedByCount, 0);
}

// An effect file of the pictures in their order, `padding` bytes after the
// last one's end.
std::string EffectOf(const std::vector<std::string>& pictures, std::size_t padding)
{
    tools::ember::EmberDocument document;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto image = std::make_unique<EmberParticles::CEmberAse::Image>();
        image->id = uint32_t(i + 1);
        image->name = "i";
        image->bytes.assign(pictures[i].begin(), pictures[i].end());
        if (i + 1 == pictures.size())
            image->bytes.resize(image->bytes.size() + padding);
        document.meshes.images.push_back(std::move(image));
    }
    return tools::ember::WriteEmber(document);
}

TEST(EmberArithmeticJpeg, MoreRoomOrAnotherOrderNeverRefusesWhatLoads)
{
    // Copies of a genuine progressive picture whose worst case alone fits
    // the file's allowance but not all of them together, with a flat TGA
    // before or after them. From the smallest file up to one whose
    // allowance holds every worst case, they load in either order: no
    // copy is charged its worst case where that leaves too little for
    // another's count.
    EXPECT_TRUE(CBitmapIO::ArithmeticCountAvailable());
    const std::string picture = genuine::Encode({"", 2048, genuine::Content::Soft, 30, genuine::Sampling::S420, true});
    ASSERT_FALSE(picture.empty());
    const auto* data = reinterpret_cast<const uint8_t*>(picture.data());
    const CBitmapIO::PictureCost worst = CBitmapIO::EstimatePictureCost(data, picture.size());
    const CBitmapIO::PictureCost counted = CBitmapIO::EstimatePictureCost(data, picture.size(), 1e9, uint64_t(1) << 40);
    ASSERT_TRUE(counted.decisionsCounted);
    ASSERT_LT(counted.seconds * 4, worst.worstSeconds);
    const std::vector<uint8_t> indices(std::size_t(512) * 512, 0);
    const std::string tga = tools::ember::EncodeTgaMapped(indices.data(), 512, 512, {10, 20, 30}, true);
    const double tgaSeconds =
        CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(tga.data()), tga.size()).seconds;
    // Enough copies that their worst cases fill twice the allowance.
    std::size_t copies = 2;
    while (copies < 12 && copies * worst.worstSeconds < 2 * CBitmapIO::PictureSecondsAllowed(copies * picture.size()))
        ++copies;
    ASSERT_GE(copies * worst.worstSeconds, 2 * CBitmapIO::PictureSecondsAllowed(copies * picture.size()))
        << picture.size() << " bytes at worst " << worst.worstSeconds << " s";
    SCOPED_TRACE(std::to_string(copies) + " copies of " + std::to_string(picture.size()) + " bytes, at worst " +
                 std::to_string(worst.worstSeconds) + " s, counted " + std::to_string(counted.seconds) + " s");
    for (const bool tgaFirst : {true, false}) {
        std::vector<std::string> pictures(copies, picture);
        pictures.insert(tgaFirst ? pictures.begin() : pictures.end(), tga);
        const std::size_t bare = EffectOf(pictures, 0).size();
        // Allowances from the bare file's to past the sum of the worst cases,
        // among them each that holds some copies at their worst and leaves
        // less than a count for the next (where charging a copy its worst
        // case because it fits would refuse the file).
        std::vector<double> allowances = {CBitmapIO::PictureSecondsAllowed(bare),
                                          tgaSeconds + double(copies) * worst.worstSeconds + 1};
        ASSERT_LE(tgaSeconds + double(copies) * counted.seconds, allowances[0]);
        for (std::size_t atWorst = 1; atWorst < copies; ++atWorst)
            allowances.push_back(tgaSeconds + double(atWorst) * worst.worstSeconds + counted.seconds / 2);
        for (const double allowed : allowances) {
            if (allowed < allowances[0])
                continue;
            const std::size_t bytes =
                std::max(bare, std::size_t(allowed / CBitmapIO::PictureSecondsAllowed(CBitmapIO::kAllowanceStepBytes) *
                                           double(CBitmapIO::kAllowanceStepBytes)));
            const std::string effect = EffectOf(pictures, bytes - bare);
            SCOPED_TRACE(std::string(tgaFirst ? "TGA first, " : "TGA last, ") + std::to_string(effect.size()) +
                         " bytes");
            particletest::LibraryFixture fixture;
            EXPECT_EQ(fixture.LoadError(effect), "");
        }
    }
}

using crafted::EncodeCoefficients;
using crafted::JpegScan;
using crafted::kLargestAc;
using crafted::LargestDc;
using crafted::Shape;
using crafted::WithFrameSize;

const auto kLargest = [](int, uint32_t x, uint32_t y, int k) { return k == 0 ? LargestDc(x, y) : kLargestAc; };

// The data of a 32 x 32 grey picture whose every coefficient is the
// largest, under a frame header of `side` x `side`: decoded, every block
// takes the most decisions. `scans` as EncodeCoefficients takes them.
std::string ZeroFed(uint32_t side, const std::vector<JpegScan>& scans)
{
    const std::string small = EncodeCoefficients(Shape(32, 32, {1, 1}, true, !scans.empty()), scans, kLargest);
    EXPECT_FALSE(small.empty());
    return WithFrameSize(small, side, side);
}

TEST(EmberArithmeticJpeg, EveryDecisionOfTheLargestValuesIsCounted)
{
    // AC coefficients of the largest magnitude (32768) take 33 decisions
    // each; written in a scan shifted by two bits (8192), 29, and the
    // decoder stores them shifted back, out of the coefficients' range.
    struct Case {
        const char* name;
        std::vector<JpegScan> scans;
        uint64_t decisions;
    };
    const Case cases[] = {
        {"sequential", {}, 33},
        {"progressive", {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 0}}, 33},
        {"progressive, shifted by two bits", {{0, 0, 0, 0, 2}, {1, 1, 63, 0, 2}}, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = ZeroFed(512, c.scans);
        CBitmapIO::ArithmeticDecisions decisions;
        ASSERT_TRUE(CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(picture.data()),
                                                        picture.size(), uint64_t(1) << 40, decisions));
        // Nearly all 4,096 blocks, 63 coefficients each.
        EXPECT_GE(decisions.first, c.decisions * 63 * 4000);
        // A progressive picture is counted through its own decode, its
        // decisions paid once; a sequential one apart from it, twice.
        EXPECT_EQ(decisions.decoded, !c.scans.empty());
        const uint64_t paid = decisions.decoded ? 1 : 2;
        // The count stops before a row that could pass the most it may
        // reach.
        const uint64_t most = decisions.first;
        EXPECT_FALSE(CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(picture.data()),
                                                         picture.size(), most, decisions));
        EXPECT_LE(paid * decisions.first, most);
        EXPECT_GE(paid * decisions.first, most - paid * 64 * 63 * 37);
    }
}

// The count through a picture's own decode, its rows included.
std::vector<uint8_t> CountedPixels(const std::string& picture, CBitmapIO::ArithmeticDecisions& decisions)
{
    CBitmapIO::DecodedImage image;
    EXPECT_TRUE(CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(),
                                                    uint64_t(1) << 50, decisions, &image));
    if (!image.pixels)
        return {};
    return std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + std::size_t(image.width) * image.height * 4);
}

TEST(EmberArithmeticJpeg, CountThroughTheDecodeGivesTheLibrarysPixels)
{
    // The count has the decoder store a first scan's values unshifted and
    // shifts them itself; the decoder writes only the nonzero values a
    // first scan decodes. Values shifted out of the coefficients' range,
    // and a band decoded a second time over values an earlier scan left
    // (the library takes such a scan, with a warning), give the library's
    // own pixels.
    const auto odd = [](int, uint32_t x, uint32_t y, int k) { return k % 2 == 1 ? int((x + y + unsigned(k)) % 7) - 3 : 0; };
    const auto even = [](int, uint32_t x, uint32_t, int k) { return k != 0 && k % 2 == 0 && x % 3 != 0 ? 2 : 0; };
    const std::vector<JpegScan> shifted = {{0, 0, 0, 0, 1}, {1, 1, 63, 0, 2}, {1, 1, 63, 2, 1}, {0, 0, 0, 1, 0}, {1, 1, 63, 1, 0}};
    const std::vector<JpegScan> once = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 1}};
    const std::string first = EncodeCoefficients(Shape(64, 64, {1, 1}, true, true), once, odd);
    const std::string second = EncodeCoefficients(Shape(64, 64, {1, 1}, true, true), once, even);
    const crafted::JpegParts a = crafted::SplitJpeg(first), b = crafted::SplitJpeg(second);
    ASSERT_EQ(a.scans.size(), 2u);
    ASSERT_EQ(b.scans.size(), 2u);
    // A second band of values 16, written as 8 under the shift of one bit,
    // read under a shift of 13 bits: each is stored as 8 << 13, zero in the
    // coefficient's 16 bits, over the earlier value.
    const auto sixteens = [](int, uint32_t x, uint32_t, int k) { return k != 0 && x % 3 != 0 ? 16 : 0; };
    std::string outOfRange =
        crafted::SplitJpeg(EncodeCoefficients(Shape(64, 64, {1, 1}, true, true), once, sixteens)).scans.at(1);
    const std::size_t sos = outOfRange.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    outOfRange[sos + 9] = char(0x0D);
    const struct {
        const char* name;
        std::string picture;
    } cases[] = {
        {"the largest values, shifted by two bits", ZeroFed(512, {{0, 0, 0, 0, 2}, {1, 1, 63, 0, 2}})},
        {"values shifted and refined", EncodeCoefficients(Shape(64, 64, {1, 1}, true, true), shifted, odd)},
        {"a band decoded twice", a.head + a.scans[0] + a.scans[1] + b.scans[1] + a.tail},
        {"a band decoded twice, shifted out of the range", a.head + a.scans[0] + a.scans[1] + outOfRange + a.tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapIO::ArithmeticDecisions decisions;
        const std::vector<uint8_t> counted = CountedPixels(c.picture, decisions);
        EXPECT_TRUE(decisions.decoded);
        const std::vector<uint8_t> library = LibraryRgba(c.picture);
        ASSERT_FALSE(library.empty());
        EXPECT_TRUE(counted == library);
    }
}

TEST(EmberArithmeticJpeg, OnePassCountsWhatTheFrameBufferHolds)
{
    // The same coefficients written in one scan of every component (counted
    // an MCU at a time, as the decoder reads such a picture) and in a scan
    // for each (counted from the decoder's buffer of the whole frame): the
    // counts differ only by what each scan is allowed for a block the
    // decoder gives up on.
    constexpr uint64_t kGivenUp = 63 + 40;
    genuine::Painted painted;
    for (const genuine::Sampling sampling : {genuine::Sampling::S420, genuine::Sampling::S444}) {
        SCOPED_TRACE(sampling == genuine::Sampling::S420 ? "4:2:0" : "4:4:4");
        genuine::Jpeg picture{"", 1024, genuine::Content::Photograph, 85, sampling, false};
        uint64_t counted[2] = {};
        for (const bool scanPerComponent : {false, true}) {
            picture.scanPerComponent = scanPerComponent;
            const std::string bytes = genuine::Encode(picture, &painted);
            CBitmapIO::ArithmeticDecisions decisions;
            ASSERT_TRUE(CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                            bytes.size(), uint64_t(1) << 50, decisions));
            counted[scanPerComponent] = decisions.first;
        }
        // More than one decision a block: the values themselves are counted.
        EXPECT_GT(counted[0], uint64_t(1024 / 8) * (1024 / 8) * 3);
        EXPECT_EQ(counted[0] + 2 * kGivenUp, counted[1]);
    }
}

TEST(EmberArithmeticJpeg, ScansAtTheirWorstAreRefused)
{
    const std::vector<JpegScan> acFirst = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 0}};
    const std::vector<JpegScan> acShifted = {{0, 0, 0, 0, 2}, {1, 1, 63, 0, 2}};
    struct Case {
        const char* name;
        std::string picture;
        std::size_t padding; // to hold the bytes the picture's pixels need
    };
    const Case cases[] = {
        {"sequential, 4096 x 4096 grey in 16 KB", ZeroFed(4096, {}), 16500},
        {"progressive AC scan, 4096 x 4096 grey in 16 KB", ZeroFed(4096, acFirst), 16500},
        {"progressive AC scan shifted by two bits, 4096 x 4096 grey in 16 KB", ZeroFed(4096, acShifted), 16500},
        {"eighty progressive AC scans, 512 x 512 grey, in 40 KB",
         crafted::RepeatScan(ZeroFed(512, acFirst), 1, 80), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        particletest::LibraryFixture fixture;
        const std::string effect = EffectHolding(c.picture, c.padding);
        const std::string error = fixture.LoadError(effect);
        EXPECT_NE(error.find("cost more than its size allows"), std::string::npos) << error << " " << effect.size();
    }
}

} // namespace
