// What an effect file's pictures cost, in fresh processes (page faults and
// all), against the budget of the file's size (0.3 s and 64 MB under 1 KB,
// else 2 s and 512 MB for each 64 KB it holds, at least one 64 KB's):
// - `every_picture_*`: every picture the file holds decoded through the
//   reader one after the other, each kept, as the loader did when each was
//   weighed against its own size alone;
// - `load_*`: the file loaded through the library and its textures made,
//   as the loader does now (`refused`: 1 when the file is refused on
//   loading; `estimate_s`, `estimate_mb`: the pictures' estimates, as the
//   loader sums them);
// - a flat TGA of 4096 x 4096 pixels in 256 KB, decoded alone: what a pixel
//   of a format other than JPEG 2000 costs (`ns_per_pixel`, `bytes_per_pixel`).
// The crafted files cost more than their pixels: JPEGs whose scans are
// repeated (arithmetic or Huffman coded, with 20 bytes of noise each or no
// data, MCUs of ten blocks padding a picture one pixel tall), pictures one
// pixel wide (Adam7 PNGs, progressive JPEGs), progressive AC scans with
// no data, or decoding again a band an earlier scan filled; `_fitting` ones
// are as large as the estimate lets through. Pictures of the JPEG library's encoder in
// its usual progression are the genuine kind.
// Each figure is the least (`_s`) and the most (`_s_most`) of three runs.
#include "particles/CraftedPictures.h"
#include "particles/GenuineJpegs.h"
#include "particles/Jp2Writer.h"
#include "particles/images/BitmapDecode.h"
#include "particles/images/PictureCost.h"
#include "particles/library/EmberFile.h"
#include "particles/library/Library.h"
#include "PeakMemory.h"
#include "BytesFile.h"
#include "support/BenchCheck.h"
#include "support/RecordingEmberDevice.h"
#include "tools/ember/EmberWriter.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using BenchSupport::Fresh;

// `work` run once in a child process, with the heap's thresholds the
// decoders' large buffers are measured with.
Fresh InFreshProcess(const std::function<bool()>& work)
{
    return BenchSupport::InFreshProcess([&work] {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        return work();
    });
}

struct Range {
    bool ok = true;
    double least = 1e9, most = 0, megabytes = 0;
};

Range ThreeRuns(const std::function<bool()>& work)
{
    Range range;
    for (int i = 0; i < 3; ++i) {
        const Fresh f = InFreshProcess(work);
        range.ok = range.ok && f.ok;
        range.least = std::min(range.least, f.seconds);
        range.most = std::max(range.most, f.seconds);
        range.megabytes = std::max(range.megabytes, f.megabytes);
    }
    return range;
}

std::string Sampled(uint32_t side, uint8_t sampling)
{
    jp2test::Jp2Picture p;
    p.width = p.height = side;
    p.sampling = sampling;
    p.packetBytes = 1;
    return jp2test::Jp2File(p);
}

std::string Grey4096()
{
    jp2test::Jp2Picture p;
    p.width = p.height = 4096;
    p.packetBytes = 900;
    return jp2test::Jp2File(p);
}

struct EffectCase {
    const char* name;
    std::string picture;
    std::size_t copies;
};

using crafted::kTenBlocksTall;
using crafted::kTenBlocksWide;
using crafted::Shape;
const std::vector<crafted::JpegScan> kDcScan = {{0, 0, 0, 0, 0}};
const std::vector<crafted::JpegScan> kAcScan = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 0}};

// The picture with its scan `which` repeated, each with `data` bytes of
// noise, up to `bytes` bytes.
std::string Repeated(const crafted::JpegShape& shape, const std::vector<crafted::JpegScan>& scans, std::size_t which,
                     std::size_t data, std::size_t bytes)
{
    return crafted::RepeatedScans(crafted::EncodeJpeg(shape, scans), which, which, data, bytes);
}

CBitmapIO::PictureCost Estimate(const std::string& picture)
{
    return CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
}

// The picture with the most repeated scans whose estimate fits in what a
// file of its size (and `more` bytes) may cost, up to `bytes` bytes.
std::string Fitting(const crafted::JpegShape& shape, const std::vector<crafted::JpegScan>& scans, std::size_t which,
                    std::size_t data, std::size_t bytes, std::size_t more)
{
    const std::string jpeg = crafted::EncodeJpeg(shape, scans);
    std::string best;
    for (std::size_t size = 0; size <= bytes; size += 32) {
        const std::string picture = crafted::RepeatedScans(jpeg, which, which, data, size);
        const CBitmapIO::PictureCost cost = Estimate(picture);
        if (cost.decoded && cost.seconds <= CBitmapIO::PictureSecondsAllowed(picture.size() + more) &&
            cost.memory <= CBitmapIO::PictureMemoryAllowed(picture.size() + more))
            best = picture;
    }
    return best;
}

// The estimate as a file of the picture's size and `more` bytes weighs the
// picture alone: at its worst case where that fits the file's allowance,
// else at what its count gives (an arithmetic-coded JPEG's).
CBitmapIO::PictureCost Counted(const std::string& picture, std::size_t more = 60)
{
    const auto* data = reinterpret_cast<const uint8_t*>(picture.data());
    const double allowed = CBitmapIO::PictureSecondsAllowed(picture.size() + more);
    CBitmapIO::PictureCost cost = CBitmapIO::EstimatePictureCost(data, picture.size());
    if (!cost.decoded || cost.worstSeconds <= allowed)
        return cost;
    return CBitmapIO::EstimatePictureCost(data, picture.size(), allowed,
                                          CBitmapIO::PictureMemoryAllowed(picture.size() + more));
}

// The picture with scan `which` of `jpeg` repeated whole as often as its
// counted estimate lets through in `bytes` bytes (at least once).
std::string CountedFitting(const std::string& jpeg, std::size_t which, std::size_t bytes)
{
    std::size_t low = 1, high = 1;
    while (crafted::RepeatScan(jpeg, which, high * 2).size() <= bytes)
        high *= 2;
    high = std::max<std::size_t>(high * 2, 2);
    auto fits = [&](std::size_t times) {
        const std::string picture = crafted::RepeatScan(jpeg, which, times);
        const CBitmapIO::PictureCost cost = Counted(picture);
        return picture.size() <= bytes && cost.decoded &&
               cost.seconds <= CBitmapIO::PictureSecondsAllowed(picture.size() + 60);
    };
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return crafted::RepeatScan(jpeg, which, low);
}

// The picture under the largest square frame (a multiple of 8 px) whose
// counted estimate fits, its file padded to `bytes` with bytes after its end.
std::string CountedFittingFrame(const std::string& picture, std::size_t bytes)
{
    auto framed = [&](uint32_t side) {
        std::string framedPicture = crafted::WithFrameSize(picture, side, side);
        if (framedPicture.size() < bytes)
            framedPicture.append(bytes - framedPicture.size(), '\0');
        return framedPicture;
    };
    auto fits = [&](uint32_t side) {
        const std::string framedPicture = framed(side);
        const CBitmapIO::PictureCost cost = Counted(framedPicture);
        return cost.decoded && cost.seconds <= CBitmapIO::PictureSecondsAllowed(framedPicture.size() + 60);
    };
    uint32_t low = 32, high = 4096;
    while (high - low > 8) {
        const uint32_t middle = (low + high) / 16 * 8;
        (fits(middle) ? low : high) = middle;
    }
    return framed(low);
}

// As many copies of the picture as fit in the allowances of a 64 KB file.
std::size_t FittingCopies(const std::string& picture)
{
    const CBitmapIO::PictureCost cost = Estimate(picture);
    return std::min(std::size_t(CBitmapIO::PictureSecondsAllowed(65000) / cost.seconds),
                    std::size_t(CBitmapIO::PictureMemoryAllowed(65000) / cost.memory));
}

std::vector<EffectCase> Cases()
{
    const auto arithmeticPadded = Shape(32768, 1, kTenBlocksTall, true, true);
    const auto arithmetic444 = Shape(512, 512, {1, 1, 1, 1, 1, 1}, true, true);
    const auto arithmeticGrey = Shape(512, 512, {1, 1}, true, true);
    const std::string tallPng = crafted::Png(1, 32768, 1, 0, true);
    const std::string tallJpeg = Repeated(Shape(1, 32768, kTenBlocksWide, false, true), kDcScan, 0, 0, 0);
    auto genuine = Shape(1024, 1024, {2, 2, 1, 1, 1, 1}, true, true);
    genuine.gradient = true;
    const std::string arithmeticGenuine = crafted::EncodeJpeg(genuine);
    genuine.arithmetic = false;
    const std::string huffmanGenuine = crafted::EncodeJpeg(genuine);
    // Every coefficient the largest, from the data of a 32 x 32 picture.
    const auto largest = [](int, uint32_t x, uint32_t y, int k) {
        return k == 0 ? crafted::LargestDc(x, y) : crafted::kLargestAc;
    };
    const std::vector<crafted::JpegScan> acFirst = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 0}};
    const std::string zeroFedAc = crafted::WithFrameSize(
        crafted::EncodeCoefficients(Shape(32, 32, {1, 1}, true, true), acFirst, largest), 512, 512);
    const std::string zeroFedSequential =
        crafted::EncodeCoefficients(Shape(32, 32, {1, 1}, true, false), {}, largest);
    // Progressive AC scans with no data (every block empty, a decision
    // each): first scans and refinements, and first scans of one
    // coefficient over blocks whose every other one is the largest.
    const auto zeros = [](int, uint32_t, uint32_t, int) { return 0; };
    const std::vector<crafted::JpegScan> acRefined = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 1}, {1, 1, 63, 1, 0}};
    const std::vector<crafted::JpegScan> oneAfterDense = {{0, 0, 0, 0, 0}, {1, 2, 63, 0, 0}, {1, 1, 1, 0, 0}};
    const std::string emptyAc = crafted::EncodeCoefficients(Shape(1024, 1024, {1, 1}, true, true), acFirst, zeros);
    const std::string emptyRefinement =
        crafted::EncodeCoefficients(Shape(1024, 1024, {1, 1}, true, true), acRefined, zeros);
    const std::string oneOverDense = crafted::EncodeCoefficients(
        Shape(512, 512, {1, 1}, true, true), oneAfterDense, [](int, uint32_t, uint32_t, int k) {
            return k == 0 || k == 1 ? 0 : crafted::kLargestAc;
        });
    // First scans with no data decoding again a band an earlier scan left
    // full of values (the library takes them, with a warning).
    const std::vector<crafted::JpegScan> upperBand = {{0, 0, 0, 0, 0}, {1, 2, 63, 0, 0}};
    const crafted::JpegParts fullBand = crafted::SplitJpeg(crafted::EncodeCoefficients(
        Shape(512, 512, {1, 1}, true, true), upperBand, [](int, uint32_t, uint32_t, int k) { return k < 2 ? 0 : 1; }));
    const crafted::JpegParts emptyBand =
        crafted::SplitJpeg(crafted::EncodeCoefficients(Shape(512, 512, {1, 1}, true, true), upperBand, zeros));
    const std::string bandAgain =
        fullBand.head + fullBand.scans.at(0) + fullBand.scans.at(1) + emptyBand.scans.at(1) + fullBand.tail;
    // Ten copies of a genuine 4096 x 4096 picture, each padded so that the
    // file holds 2 MB: their memory is what the load holds at its peak.
    std::string tenCopies = genuine::Encode({"", 4096, genuine::Content::Soft, 50, genuine::Sampling::S420, true});
    tenCopies.resize(std::max<std::size_t>(tenCopies.size(), 200000), '\0');
    std::string zeroFed4096 = crafted::WithFrameSize(zeroFedSequential, 4096, 4096);
    // Bytes after the end, so that the file holds what the picture's pixels
    // need.
    zeroFed4096.append(16500, '\0');
    return {
        {"four_2708x2708_sampled_255_under_1KB", Sampled(2708, 255), 4},
        {"three_2600x2600_sampled_255_under_1KB", Sampled(2600, 255), 3},
        {"sixteen_4096x4096_grey_under_64KB", Grey4096(), 16},
        {"fifty_six_4096x4096_grey_under_64KB", Grey4096(), 56},
        {"arithmetic_padded_dc_scans_under_1KB", Repeated(arithmeticPadded, kDcScan, 0, 20, 900), 1},
        {"arithmetic_padded_dc_scans_16KB", Repeated(arithmeticPadded, kDcScan, 0, 20, 16000), 1},
        {"arithmetic_padded_dc_scans_64KB", Repeated(arithmeticPadded, kDcScan, 0, 20, 64000), 1},
        {"arithmetic_padded_empty_dc_scans_64KB", Repeated(arithmeticPadded, kDcScan, 0, 0, 64000), 1},
        {"arithmetic_512x512_colour_dc_scans_36KB", Repeated(arithmetic444, kDcScan, 0, 20, 36000), 1},
        {"arithmetic_512x512_grey_ac_scans_16KB", Repeated(arithmeticGrey, kAcScan, 1, 20, 16000), 1},
        {"huffman_padded_dc_scans_64KB", Repeated(Shape(32768, 1, kTenBlocksTall, false, true), kDcScan, 0, 20, 64000),
         1},
        {"adam7_png_1x32768_64KB", tallPng, 64000 / (tallPng.size() + 24)},
        {"progressive_jpeg_1x32768_64KB", tallJpeg, 64000 / (tallJpeg.size() + 24)},
        {"arithmetic_padded_dc_scans_fitting_under_1KB", Fitting(arithmeticPadded, kDcScan, 0, 20, 950, 60), 1},
        {"arithmetic_padded_dc_scans_fitting_64KB", Fitting(arithmeticPadded, kDcScan, 0, 20, 64000, 60), 1},
        {"arithmetic_256x256_grey_ac_scans_fitting_under_1KB",
         Fitting(Shape(256, 256, {1, 1}, true, true), kAcScan, 1, 20, 950, 60), 1},
        {"arithmetic_256x256_grey_ac_scans_fitting_64KB",
         Fitting(Shape(256, 256, {1, 1}, true, true), kAcScan, 1, 20, 64000, 60), 1},
        {"adam7_png_1x32768_fitting_64KB", tallPng, FittingCopies(tallPng)},
        {"progressive_jpeg_1x32768_fitting_64KB", tallJpeg, FittingCopies(tallJpeg)},
        {"arithmetic_zero_fed_sequential_4096x4096_grey_17KB", zeroFed4096, 1},
        {"arithmetic_zero_fed_sequential_grey_counted_fitting_17KB", CountedFittingFrame(zeroFedSequential, 17000), 1},
        {"arithmetic_zero_fed_sequential_grey_counted_fitting_under_1KB", CountedFittingFrame(zeroFedSequential, 900),
         1},
        {"arithmetic_zero_fed_ac_scans_512x512_grey_40KB", crafted::RepeatScan(zeroFedAc, 1, 80), 1},
        {"arithmetic_zero_fed_ac_scans_512x512_grey_counted_fitting_64KB", CountedFitting(zeroFedAc, 1, 64000), 1},
        {"arithmetic_zero_fed_ac_scans_512x512_grey_counted_fitting_under_1KB", CountedFitting(zeroFedAc, 1, 950), 1},
        {"arithmetic_empty_ac_scans_1024x1024_grey_counted_fitting_64KB", CountedFitting(emptyAc, 1, 64000), 1},
        {"arithmetic_empty_ac_refinements_1024x1024_grey_counted_fitting_64KB", CountedFitting(emptyRefinement, 2, 64000),
         1},
        {"arithmetic_one_coefficient_scans_over_dense_512x512_grey_counted_fitting_64KB",
         CountedFitting(oneOverDense, 2, 64000), 1},
        {"arithmetic_band_decoded_again_over_its_values_512x512_grey_counted_fitting_64KB",
         CountedFitting(bandAgain, 2, 64000), 1},
        {"arithmetic_progressive_1024x1024_genuine", arithmeticGenuine, 1},
        {"arithmetic_genuine_soft_4096_q50_420_progressive_ten_copies_in_2MB", tenCopies, 10},
        {"huffman_progressive_1024x1024_genuine", huffmanGenuine, 1},
    };
}

// Genuine arithmetic-coded pictures of the JPEG library's encoder
// (tests/particles/GenuineJpegs.h), each alone in an effect file.
std::vector<EffectCase> GenuineCases()
{
    static std::vector<std::string> names;
    std::vector<EffectCase> cases;
    for (const genuine::Jpeg& g : genuine::Pictures()) {
        std::string name = std::string("arithmetic_genuine_") + g.name;
        for (char& c : name)
            if (c == ' ' || c == ',' || c == ':')
                c = '_';
        names.push_back(name);
        cases.push_back({nullptr, genuine::Encode(g), 1});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].name = names[names.size() - cases.size() + i].c_str();
    return cases;
}

std::string Effect(const EffectCase& c)
{
    tools::ember::EmberDocument document;
    for (std::size_t i = 0; i < c.copies; ++i) {
        auto image = std::make_unique<EmberParticles::CEmberAse::Image>();
        image->id = uint32_t(i + 1);
        image->name = "i";
        image->bytes.assign(c.picture.begin(), c.picture.end());
        document.meshes.images.push_back(std::move(image));
    }
    return tools::ember::WriteEmber(document);
}

void EffectPictures(benchmark::State& state, const EffectCase& c)
{
    const std::string bytes = Effect(c);
    // The copies are weighed as their file weighs them: at their worst
    // cases where those fit together, else each at what its count gives.
    const CBitmapIO::PictureCost cost =
        CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(c.picture.data()), c.picture.size());
    if (!cost.decoded) {
        BenchSupport::Fail(state, "a picture is refused on its own");
        return;
    }
    CBitmapIO::PicturesCost sum;
    for (std::size_t i = 0; i < c.copies; ++i)
        sum.Add(cost, cost.worstSeconds);
    double seconds = sum.seconds;
    if (seconds > CBitmapIO::PictureSecondsAllowed(bytes.size()) && cost.countable)
        seconds = double(c.copies) *
                  CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(c.picture.data()), c.picture.size(),
                                                 CBitmapIO::PictureSecondsAllowed(bytes.size()),
                                                 CBitmapIO::PictureMemoryAllowed(bytes.size()))
                      .seconds;
    const double memory = double(sum.Memory()) / 1048576;
    bool refused = false;
    auto everyPicture = [&] {
        std::vector<CBitmapIO::DecodedImage> kept(c.copies);
        for (auto& image : kept) {
            CBitmapIO::CMemoryInput input(c.picture.data(), c.picture.size());
            if (!CBitmapIO::DecodeBitmap(input, 255, false, 0, image))
                return false;
        }
        return true;
    };
    auto load = [&] {
        testsupport::RecordingEmberDevice device;
        device.logCalls = false;
        std::unique_ptr<EmberParticles::IEmberParticleLibrary> library(
            EmberParticles::NewParticleLibrary(EmberParticles::kEmberLibraryVersion, 0));
        library->Init(&device, nullptr);
        BenchSupport::BytesFile io(bytes);
        try {
            std::unique_ptr<EmberParticles::IEmberFile> file(library->LoadFile(&io));
            file->CreateTextures();
        } catch (const EmberParticles::CEmberException&) {
            return false;
        }
        return true;
    };
    // The decisions' count alone, as the estimate runs it on an
    // arithmetic-coded picture whose worst case does not fit.
    auto count = [&] {
        CBitmapIO::ArithmeticDecisions decisions;
        return CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(c.picture.data()),
                                                   c.picture.size(), uint64_t(1) << 60, decisions);
    };
    Range before, after, counting;
    for (auto _ : state) {
        counting = ThreeRuns(count);
        before = ThreeRuns(everyPicture);
        after = ThreeRuns(load);
        refused = !after.ok;
        if (!before.ok) {
            BenchSupport::Fail(state, "a picture did not decode");
            return;
        }
    }
    const bool small = bytes.size() < 1024;
    state.counters["bytes"] = double(bytes.size());
    state.counters["estimate_s"] = seconds;
    state.counters["estimate_mb"] = memory;
    state.counters["refused"] = refused ? 1 : 0;
    if (counting.ok) {
        state.counters["count_s"] = counting.least;
        state.counters["count_s_most"] = counting.most;
    }
    state.counters["every_picture_s"] = before.least;
    state.counters["every_picture_s_most"] = before.most;
    state.counters["every_picture_mb"] = before.megabytes;
    state.counters["load_s"] = after.least;
    state.counters["load_s_most"] = after.most;
    state.counters["load_mb"] = after.megabytes;
    // 0.3 s and 64 MB under 1 KB, else 2 s and 512 MB for each 64 KB (at
    // least one 64 KB's), 2 GB at most.
    const double steps = std::max(1.0, double(bytes.size()) / 65536);
    state.counters["load_within_budget"] =
        after.most <= (small ? 0.3 : 2.0 * steps) && after.megabytes <= (small ? 64 : std::min(512 * steps, 2048.0))
            ? 1
            : 0;
}

void FlatTgaPixels(benchmark::State& state)
{
    constexpr uint32_t kSide = 4096;
    const std::vector<uint8_t> indices(std::size_t(kSide) * kSide, 0);
    const std::string tga = tools::ember::EncodeTgaMapped(indices.data(), kSide, kSide, {10, 20, 30}, true);
    Range range;
    for (auto _ : state) {
        range = ThreeRuns([&] {
            CBitmapIO::CMemoryInput input(tga.data(), tga.size());
            CBitmapIO::DecodedImage image;
            return CBitmapIO::DecodeBitmap(input, 255, false, 0, image) && image.width == kSide;
        });
        if (!range.ok) {
            BenchSupport::Fail(state, "the TGA did not decode");
            return;
        }
    }
    const CBitmapIO::PictureCost cost =
        CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(tga.data()), tga.size());
    const double pixels = double(kSide) * kSide;
    state.counters["bytes"] = double(tga.size());
    state.counters["ns_per_pixel"] = range.least / pixels * 1e9;
    state.counters["ns_per_pixel_most"] = range.most / pixels * 1e9;
    state.counters["bytes_per_pixel"] = range.megabytes * 1048576 / pixels;
    state.counters["estimate_s"] = cost.seconds;
}

// --- Arithmetic-coded scans at their worst --------------------------------
//
// Each picture repeats one kind of scan (a scan's whole data repeated, so
// that each copy decodes the same), its coefficients chosen so that every
// one takes the most decisions its coding allows: DC differences from one
// end of the range to the other, AC coefficients of the largest magnitude.
// `_zero_fed` pictures hold the data of a small picture (32 x 32, or one
// MCU row of 2048 pixels) under a frame header that says a larger one: the
// decoder is fed zeros past the data's end and goes on decoding the largest
// values from the statistics the data left, a few hundred bytes for the
// whole scan. `_without_data` ones hold zeros (the shortest codes);
// `_restart_1` ones a restart marker after every MCU, which resets the
// statistics. `padded` pictures are 32768 x 1 in MCUs of ten blocks, nine
// of them padding. `units` are the blocks (DC scans) or the coefficients
// (AC scans) the repeated scans decode; `ns_per_unit` the least and
// `ns_per_unit_most` the most of three fresh processes over them (the
// whole decode through the reader, its pixels included);
// `counted_ns_per_block` the same for the count through the picture's own
// decode, its pixels included, over every block the scans visit.
struct ScanCostCase {
    const char* name;
    std::string picture;
    double units;
    // The fewest nonzero coefficients the library's decode must find: the
    // check that the scans decoded what they were made for.
    uint64_t nonzero;
};

uint64_t LibraryNonzero(const std::string& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr manager;
    info.err = jpeg_std_error(&manager);
    manager.emit_message = [](j_common_ptr, int) {};
    uint64_t nonzero = 0;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            JBLOCKARRAY row =
                info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, FALSE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
                for (int k = 0; k < 64; ++k)
                    nonzero += row[0][x][k] != 0;
        }
    }
    jpeg_destroy_decompress(&info);
    return nonzero;
}

std::vector<ScanCostCase> ScanCostCases()
{
    using crafted::EncodeCoefficients;
    using crafted::JpegScan;
    using crafted::kLargestAc;
    using crafted::LargestDc;
    using crafted::RepeatScan;
    using crafted::WithFrameSize;
    const std::vector<JpegScan> dcFirst = {{0, 0, 0, 0, 0}};
    const std::vector<JpegScan> dcRefined = {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}};
    const std::vector<JpegScan> acFirst = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 0}};
    const std::vector<JpegScan> acRefined = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 1}, {1, 1, 63, 1, 0}};
    auto padded = [](unsigned restart, uint32_t width = 32768) {
        auto shape = Shape(width, 1, kTenBlocksTall, true, true);
        shape.restart = restart;
        return shape;
    };
    auto grey = [](uint32_t side, bool progressive, unsigned restart = 0) {
        auto shape = Shape(side, side, {1, 1}, true, progressive);
        shape.restart = restart;
        return shape;
    };
    const auto largestDc = [](int, uint32_t x, uint32_t y, int k) { return k == 0 ? LargestDc(x, y) : 0; };
    const auto largest = [](int, uint32_t x, uint32_t y, int k) { return k == 0 ? LargestDc(x, y) : kLargestAc; };
    const auto largestAc = [](int, uint32_t, uint32_t, int k) { return k == 0 ? 0 : kLargestAc; };
    const auto zeros = [](int, uint32_t, uint32_t, int) { return 0; };
    const auto dcOdd = [](int, uint32_t x, uint32_t, int k) { return k == 0 ? int(x % 2) : 0; };
    const auto acOnes = [](int, uint32_t, uint32_t, int k) { return k == 0 ? 0 : 1; };
    const auto acThrees = [](int, uint32_t, uint32_t, int k) { return k == 0 ? 0 : 3; };
    const double paddedBlocks = 4096.0 * 10;
    const double grey512 = 4096.0 * 63;
    const std::size_t dcTimes = 40, acTimes = 6;
    // Every DC of the pictures's 4096 x 3 blocks is nonzero.
    const uint64_t paddedDcs = 4096 * 3;
    return {
        {"dc_first_largest_padded", RepeatScan(EncodeCoefficients(padded(0), dcFirst, largestDc), 0, dcTimes),
         paddedBlocks * dcTimes, paddedDcs},
        {"dc_first_largest_padded_restart_1",
         RepeatScan(EncodeCoefficients(padded(1), dcFirst, largestDc), 0, dcTimes), paddedBlocks * dcTimes, paddedDcs},
        {"dc_first_without_data_padded_restart_1",
         RepeatScan(EncodeCoefficients(padded(1), dcFirst, zeros), 0, dcTimes), paddedBlocks * dcTimes, 0},
        {"dc_refinement_padded", RepeatScan(EncodeCoefficients(padded(0), dcRefined, dcOdd), 1, dcTimes),
         paddedBlocks * dcTimes, 0},
        {"dc_refinement_padded_restart_1", RepeatScan(EncodeCoefficients(padded(1), dcRefined, dcOdd), 1, dcTimes),
         paddedBlocks * dcTimes, 0},
        {"dc_refinement_padded_zero_fed",
         RepeatScan(WithFrameSize(EncodeCoefficients(padded(0, 2048), dcRefined, dcOdd), 32768, 1), 1, dcTimes),
         paddedBlocks * dcTimes, 0},
        {"ac_first_largest_512", RepeatScan(EncodeCoefficients(grey(512, true), acFirst, largestAc), 1, acTimes),
         grey512 * acTimes, 4096 * 63},
        {"ac_first_largest_512_restart_1",
         RepeatScan(EncodeCoefficients(grey(512, true, 1), acFirst, largestAc), 1, acTimes), grey512 * acTimes,
         4096 * 63},
        {"ac_first_largest_512_zero_fed",
         RepeatScan(WithFrameSize(EncodeCoefficients(grey(32, true), acFirst, largestAc), 512, 512), 1, acTimes),
         grey512 * acTimes, 4000 * 63},
        {"ac_first_without_data_512", RepeatScan(EncodeCoefficients(grey(512, true), acFirst, zeros), 1, 200),
         grey512 * 200, 0},
        {"ac_first_without_data_512_restart_1",
         RepeatScan(EncodeCoefficients(grey(512, true, 1), acFirst, zeros), 1, 20), grey512 * 20, 0},
        {"ac_refinement_without_data_512", RepeatScan(EncodeCoefficients(grey(512, true), acRefined, zeros), 2, 200),
         grey512 * 200, 0},
        {"ac_refinement_newly_nonzero_512",
         RepeatScan(EncodeCoefficients(grey(512, true), acRefined, acOnes), 2, acTimes), grey512 * acTimes, 4096 * 63},
        {"ac_refinement_previously_nonzero_512",
         RepeatScan(EncodeCoefficients(grey(512, true), acRefined, acThrees), 2, acTimes), grey512 * acTimes,
         4096 * 63},
        {"ac_refinement_newly_nonzero_512_zero_fed",
         RepeatScan(WithFrameSize(EncodeCoefficients(grey(32, true), acRefined, acOnes), 512, 512), 2, acTimes),
         grey512 * acTimes, 0},
        {"ac_refinement_previously_nonzero_512_restart_1",
         RepeatScan(EncodeCoefficients(grey(512, true, 1), acRefined, acThrees), 2, acTimes), grey512 * acTimes,
         4096 * 63},
        {"sequential_largest_512_zero_fed",
         WithFrameSize(EncodeCoefficients(grey(32, false), {}, largest), 512, 512), 4096.0 * 64, 4000 * 63},
        {"sequential_largest_420_512_zero_fed",
         WithFrameSize(EncodeCoefficients(Shape(32, 32, {2, 2, 1, 1, 1, 1}, true, false), {}, largest), 512, 512),
         6144.0 * 64, 0},
    };
}

void ArithmeticScanCost(benchmark::State& state, const ScanCostCase& c)
{
    Range range, counted;
    uint64_t nonzero = 0;
    for (auto _ : state) {
        nonzero = LibraryNonzero(c.picture);
        if (nonzero < c.nonzero) {
            BenchSupport::Fail(state, "the scans did not decode the values they were made for");
            return;
        }
        range = ThreeRuns([&] {
            CBitmapIO::CMemoryInput input(c.picture.data(), c.picture.size());
            CBitmapIO::DecodedImage image;
            return CBitmapIO::DecodeBitmap(input, 255, false, 0, image);
        });
        if (!range.ok) {
            BenchSupport::Fail(state, "the picture did not decode");
            return;
        }
        // A picture read in several passes, counted through its own decode
        // and decoded by the count, as the estimate does when its worst
        // case does not fit.
        counted = ThreeRuns([&] {
            CBitmapIO::ArithmeticDecisions decisions;
            CBitmapIO::DecodedImage image;
            return CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(c.picture.data()),
                                                       c.picture.size(), uint64_t(1) << 60, decisions, &image) &&
                   decisions.decoded && image.pixels != nullptr;
        });
    }
    const CBitmapIO::PictureCost cost = Estimate(c.picture);
    state.counters["bytes"] = double(c.picture.size());
    state.counters["units"] = c.units;
    state.counters["nonzero"] = double(nonzero);
    state.counters["decode_s"] = range.least;
    state.counters["decode_s_most"] = range.most;
    state.counters["ns_per_unit"] = range.least / c.units * 1e9;
    state.counters["ns_per_unit_most"] = range.most / c.units * 1e9;
    if (counted.ok) {
        state.counters["counted_decode_s"] = counted.least;
        state.counters["counted_decode_s_most"] = counted.most;
        // Over every block the scans visit, the first scan's included.
        state.counters["counted_ns_per_block"] = counted.least / double(cost.blockVisits) * 1e9;
        state.counters["counted_ns_per_block_most"] = counted.most / double(cost.blockVisits) * 1e9;
    }
    state.counters["estimate_s"] = cost.decoded ? cost.seconds : -1;
    state.counters["allowed_s"] = CBitmapIO::PictureSecondsAllowed(c.picture.size());
}

// --- What a JPEG's pixels cost --------------------------------------------
//
// Genuine arithmetic-coded pictures of 4096 x 4096 (a soft photograph at
// qualities 5 and 75, every sampling, sequential and progressive), decoded
// through the reader in fresh processes: the least and the most of three
// over the pixels (`ns_per_pixel`), the whole decode with its scans; at
// quality 5 a fraction of a bit a block (`bits_per_block`), so that the
// decode is nearly all the work every pixel and block costs whatever the
// scans hold. `count_s` is the count of a picture read in one pass, apart
// from its decode, and `count_ns_per_block` the same over the frame's
// blocks.
struct PixelCostCase {
    std::string name;
    genuine::Jpeg jpeg;
};

std::vector<PixelCostCase> PixelCostCases()
{
    using S = genuine::Sampling;
    const std::pair<S, const char*> samplings[] = {
        {S::Grey, "grey"}, {S::S420, "420"}, {S::S422, "422"}, {S::S440, "440"}, {S::S444, "444"}};
    std::vector<PixelCostCase> cases;
    for (const int quality : {5, 75})
        for (const auto& [sampling, name] : samplings)
            for (const bool progressive : {false, true})
                cases.push_back({std::string("soft_4096_q") + std::to_string(quality) + "_" + name +
                                     (progressive ? "_progressive" : "_sequential"),
                                 genuine::Jpeg{"", 4096, genuine::Content::Soft, quality, sampling, progressive}});
    return cases;
}

void JpegPixelCost(benchmark::State& state, const PixelCostCase& c)
{
    const std::string encoded = genuine::Encode(c.jpeg);
    if (encoded.empty()) {
        BenchSupport::Fail(state, "the picture did not encode");
        return;
    }
    const double pixels = double(c.jpeg.side) * c.jpeg.side;
    // Bytes after its end up to the pixels-per-byte floor, as a file that
    // holds the picture among others would give it.
    std::string picture = encoded;
    picture.resize(std::max(picture.size(), std::size_t(pixels / 1024)), '\0');
    Range range, counting;
    for (auto _ : state) {
        range = ThreeRuns([&] {
            CBitmapIO::CMemoryInput input(picture.data(), picture.size());
            CBitmapIO::DecodedImage image;
            return CBitmapIO::DecodeBitmap(input, 255, false, 0, image) && image.width == c.jpeg.side &&
                   image.height == c.jpeg.side;
        });
        if (!range.ok) {
            BenchSupport::Fail(state, "the picture did not decode");
            return;
        }
        counting = ThreeRuns([&] {
            CBitmapIO::ArithmeticDecisions decisions;
            return CBitmapIO::CountArithmeticDecisions(reinterpret_cast<const uint8_t*>(picture.data()),
                                                       picture.size(), uint64_t(1) << 60, decisions) &&
                   !decisions.decoded;
        });
    }
    const CBitmapIO::PictureCost cost = Counted(picture);
    CBitmapIO::PictureHeader header;
    CBitmapIO::ReadJpegHeader(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), header);
    const double frameBlocks = double(std::max<uint64_t>(header.frameBlocks, 1));
    state.counters["bytes"] = double(picture.size());
    state.counters["bits_per_block"] = double(encoded.size()) * 8 / frameBlocks;
    state.counters["decode_s"] = range.least;
    state.counters["decode_s_most"] = range.most;
    state.counters["decode_mb"] = range.megabytes;
    state.counters["ns_per_pixel"] = range.least / pixels * 1e9;
    state.counters["ns_per_pixel_most"] = range.most / pixels * 1e9;
    if (counting.ok) {
        state.counters["count_s"] = counting.least;
        state.counters["count_s_most"] = counting.most;
        state.counters["count_ns_per_block"] = counting.least / frameBlocks * 1e9;
        state.counters["count_ns_per_block_most"] = counting.most / frameBlocks * 1e9;
    }
    state.counters["estimate_s"] = cost.decoded ? cost.seconds : -1;
    state.counters["estimate_mb"] = double(cost.memory) / 1048576;
    state.counters["allowed_s"] = CBitmapIO::PictureSecondsAllowed(picture.size());
}

const bool kRegistered = [] {
    for (const EffectCase& c : Cases())
        benchmark::RegisterBenchmark((std::string("EffectPictures/") + c.name).c_str(), EffectPictures, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const EffectCase& c : GenuineCases())
        benchmark::RegisterBenchmark((std::string("EffectPictures/") + c.name).c_str(), EffectPictures, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const ScanCostCase& c : ScanCostCases())
        benchmark::RegisterBenchmark((std::string("ArithmeticScanCost/") + c.name).c_str(), ArithmeticScanCost, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const PixelCostCase& c : PixelCostCases())
        benchmark::RegisterBenchmark((std::string("JpegPixelCost/") + c.name).c_str(), JpegPixelCost, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("EffectPictures/flat_tga_4096x4096", FlatTgaPixels)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

} // namespace

VELKOR_BENCHMARK_MAIN();
