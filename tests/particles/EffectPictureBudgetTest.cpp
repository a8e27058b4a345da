// The pictures of an effect file are paid for by the file: what decoding
// every one of them is estimated to cost adds up against what the file's
// size allows, and a file whose pictures cost more is refused when it is
// loaded, before any of them is decoded, with the estimates in its message.
// Genuine pictures in small code-blocks, most of which hold no data, are
// charged what their empty code-blocks cost.
#include "EmberTestSupport.h"
#include "Jp2Encoder.h"
#include "Jp2Genuine.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"
#include "particles/images/PictureCost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace CEmberAse = EmberParticles::CEmberAse;
using tools::ember::EmberDocument;
using tools::ember::WriteEmber;

// A grey picture of `side` x `side` pixels whose one component has a sample
// for every `sampling` x `sampling` of them: a few hundred bytes that cost
// a pixel's conversion for every pixel.
std::string SampledPicture(uint32_t side, uint8_t sampling)
{
    jp2test::Jp2Picture p;
    p.width = p.height = side;
    p.sampling = sampling;
    p.packetBytes = 1;
    return jp2test::Jp2File(p);
}

// 4096 x 4096 grey in about 1,100 bytes: each alone within its allowance.
std::string LargeGreyPicture()
{
    jp2test::Jp2Picture p;
    p.width = p.height = 4096;
    p.packetBytes = 900;
    return jp2test::Jp2File(p);
}

// A colour-mapped TGA of `width` x `height` pixels of one index in runs of
// 128: 64 pixels a byte.
std::string FlatTga(uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> indices(std::size_t(width) * height, 0);
    return tools::ember::EncodeTgaMapped(indices.data(), width, height, {10, 20, 30}, true);
}

// A 3300 x 3300 colour picture of about 1,100 bytes (estimated at about
// 1.55 s, under the 1.75 s a file under 64 KB may cost) and flat 2048 x 512
// TGAs: as many as fit beside it in the allowance of a 60,000-byte file,
// and `more` besides.
std::vector<std::string> WithTgas(std::size_t more)
{
    jp2test::Jp2Picture p;
    p.width = p.height = 3300;
    p.components = 3;
    p.packetBytes = 900;
    std::vector<std::string> pictures{jp2test::Jp2File(p)};
    const std::string tga = FlatTga(2048, 512);
    auto seconds = [](const std::string& bytes) {
        return CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).seconds;
    };
    const double allowed = CBitmapIO::PictureSecondsAllowed(60000);
    const std::size_t fit = std::size_t((allowed - seconds(pictures[0])) / seconds(tga));
    EXPECT_GT(fit, 0u);
    pictures.insert(pictures.end(), fit + more, tga);
    return pictures;
}

std::string EffectWithMeshImages(const std::vector<std::string>& pictures)
{
    EmberDocument document;
    uint32_t id = 1;
    for (const std::string& picture : pictures) {
        auto image = std::make_unique<CEmberAse::Image>();
        image->id = id++;
        image->name = "i";
        image->bytes.assign(picture.begin(), picture.end());
        document.meshes.images.push_back(std::move(image));
    }
    return WriteEmber(document);
}

struct BudgetCase {
    const char* name;
    std::function<std::vector<std::string>()> pictures;
    std::size_t under; // the effect file's size is below this
    bool refused;
};

std::vector<std::string> Copies(const std::string& picture, std::size_t count)
{
    return std::vector<std::string>(count, picture);
}

TEST(EmberEffectPictureBudget, TheFileIsRefusedWhenItsPicturesCostMoreThanItsSizeAllows)
{
    const BudgetCase cases[] = {
        {"one 2708 x 2708 picture sampled 255 x 255", [] { return Copies(SampledPicture(2708, 255), 1); }, CBitmapIO::kSmallFileBytes,
         false},
        {"four of them", [] { return Copies(SampledPicture(2708, 255), 4); }, CBitmapIO::kSmallFileBytes, true},
        {"two of them", [] { return Copies(SampledPicture(2708, 255), 2); }, CBitmapIO::kSmallFileBytes, true},
        {"three 2600 x 2600 pictures", [] { return Copies(SampledPicture(2600, 255), 3); }, CBitmapIO::kSmallFileBytes, true},
        {"one 4096 x 4096 grey picture", [] { return Copies(LargeGreyPicture(), 1); }, CBitmapIO::kAllowanceStepBytes, false},
        {"sixteen of them", [] { return Copies(LargeGreyPicture(), 16); }, CBitmapIO::kAllowanceStepBytes, true},
        {"fifty-six of them", [] { return Copies(LargeGreyPicture(), 56); }, CBitmapIO::kAllowanceStepBytes, true},
        // Other kinds of picture add to the sum: a colour picture near the
        // allowance with as many flat TGAs as fit beside it, and with one
        // more.
        {"a 3300 x 3300 colour picture and TGAs that fit", [] { return WithTgas(0); }, CBitmapIO::kAllowanceStepBytes, false},
        {"a 3300 x 3300 colour picture and one TGA more", [] { return WithTgas(1); }, CBitmapIO::kAllowanceStepBytes, true},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> pictures = c.pictures();
        const std::string bytes = EffectWithMeshImages(pictures);
        ASSERT_LT(bytes.size(), c.under);
        // Every picture on its own is within what its own size allows.
        for (const std::string& picture : pictures)
            ASSERT_TRUE(CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(picture.data()),
                                                       picture.size())
                            .decoded);
        particletest::LibraryFixture fixture;
        const std::string error = fixture.LoadError(bytes);
        if (!c.refused) {
            ASSERT_EQ(error, "");
            fixture.file->CreateTextures();
            for (const auto& image : fixture.file->meshes.images)
                EXPECT_TRUE(image->bitmap);
            continue;
        }
        EXPECT_NE(error.find(std::to_string(bytes.size()) + "-byte .ember file cost more than its size allows: " +
                             std::to_string(pictures.size()) + " pictures estimated at "),
                  std::string::npos)
            << error;
        // Refused before any picture was decoded.
        EXPECT_FALSE(fixture.file);
        EXPECT_TRUE(std::none_of(fixture.device.calls.begin(), fixture.device.calls.end(),
                                 [](const std::string& call) { return call.rfind("CreateBitmap", 0) == 0; }));
    }
}

// Pictures are decoded one after the other and each is kept: the file is
// charged what every decoded picture holds, and on top of that the most
// one decode holds besides (its decoder's buffers), not every decode's
// most summed.
TEST(EmberEffectPictureBudget, MemoryIsChargedAsTheLoadHoldsIt)
{
    const std::string tga = FlatTga(4096, 4096);
    const CBitmapIO::PictureCost cost =
        CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(tga.data()), tga.size());
    ASSERT_TRUE(cost.decoded);
    // The picture handed out, four bytes a pixel, and its own bytes.
    EXPECT_EQ(cost.heldMemory, uint64_t(4096) * 4096 * 4 + tga.size());
    ASSERT_GT(cost.memory, cost.heldMemory);
    // Files large enough for the ceiling on memory, their time well within.
    const uint64_t allowed = CBitmapIO::PictureMemoryAllowed(uint64_t(1) << 30);
    const std::size_t fit = std::size_t((allowed - (cost.memory - cost.heldMemory)) / cost.heldMemory);
    ASSERT_GT(fit * cost.memory, allowed);
    for (const std::size_t copies : {fit, fit + 1}) {
        SCOPED_TRACE(std::to_string(copies) + " copies");
        const std::string bytes = EffectWithMeshImages(Copies(tga, copies));
        ASSERT_GE(CBitmapIO::PictureMemoryAllowed(bytes.size()), allowed);
        ASSERT_LT(double(copies) * cost.seconds, CBitmapIO::PictureSecondsAllowed(bytes.size()));
        particletest::LibraryFixture fixture;
        const std::string error = fixture.LoadError(bytes);
        if (copies == fit)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(std::to_string(copies) + " pictures estimated at "), std::string::npos) << error;
    }
}

// Encoded pictures go to the device as they are: the library decodes none
// of them, and the sum does not hold them.
TEST(EmberEffectPictureBudget, EncodedPicturesAreNotCounted)
{
    const std::string bytes = EffectWithMeshImages(Copies(SampledPicture(2708, 255), 5));
    particletest::LibraryFixture fixture(EmberParticles::EmberHandEncodedImages);
    EXPECT_EQ(fixture.LoadError(bytes), "");
}

// The packet walk tells the code-blocks a packet includes from those that
// stay empty; a tile whose packets are not walked counts them all as
// included.
TEST(EmberEffectPictureBudget, TheWalkCountsIncludedCodeBlocks)
{
    struct WalkCase {
        const char* name;
        bool claimed, irregular;
        bool all; // every code-block included, or none
    };
    const WalkCase cases[] = {
        {"empty packets", false, false, false},
        {"every code-block claiming a pass", true, false, true},
        {"packets not walked", false, true, true},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        jp2test::Jp2Picture p;
        p.width = p.height = 64;
        p.style.levels = 0;
        p.style.blockWidthExp = p.style.blockHeightExp = 2;
        if (c.claimed) {
            p.packetBytes = 0;
            p.claimedPasses = 1;
            p.claimedBytes = 1;
            p.exponent = 24;
        }
        std::string bytes = jp2test::Jp2File(p);
        if (c.irregular) {
            // A progression order change in the main header, just before
            // the first tile-part, and the code stream box grown by it.
            const std::string poc = std::string("\xFF\x5F\x00\x09\x00\x00\x00\x01\x01\x01\x00", 11);
            const std::size_t sot = bytes.find(std::string("\xFF\x90", 2));
            const std::size_t box = bytes.find("jp2c");
            ASSERT_NE(sot, std::string::npos);
            ASSERT_NE(box, std::string::npos);
            bytes.insert(sot, poc);
            bytes[box - 1] = char(uint8_t(bytes[box - 1]) + poc.size());
        }
        CBitmapIO::Jpeg2000Work work;
        ASSERT_TRUE(readertest::Measure(bytes, work));
        EXPECT_EQ(work.codeBlocks, 256u);
        EXPECT_EQ(work.includedBlocks, c.all ? 256u : 0u);
    }
}

// Small genuine pictures in 4 x 4 code-blocks at high ratios, most of which
// hold nothing, get their verdicts; those read decode as the library
// alone makes them, the others are refused.
TEST(EmberEffectPictureBudget, GenuinePicturesInSmallCodeBlocks)
{
    for (const jp2test::GenuinePicture& g : jp2test::SmallBlockPictures()) {
        SCOPED_TRACE(g.name);
        const std::string bytes = jp2test::EncodeGenuine(g);
        ASSERT_FALSE(bytes.empty());
        CBitmapIO::Jpeg2000Work work;
        EXPECT_EQ(readertest::Measure(bytes, work), g.read) << work.seconds << " s of " << bytes.size() << " bytes";
        const readertest::Decoded decoded = readertest::Decode(bytes);
        ASSERT_EQ(decoded.ok, g.read);
        if (g.read) {
            EXPECT_EQ(decoded.rgba, jp2test::LibraryDecode(bytes));
        }
    }
}

} // namespace
