// The JPEG 2000 reader's bounds, in time:
// - files crafted to cost the library seconds and hundreds of megabytes
//   (every code-block claiming 88 passes in a few header bits, half a
//   million code-blocks through a component's own style, layers of packets
//   walking over 4 x 4 code-blocks, the smallest precincts) are refused, and
//   what refusing them costs (goal: well under the 0.3 s a file under 1 KB
//   may cost; `estimate_s` is the library's estimated time when the reader
//   stopped, `allowed_s` what the file's size allows);
// - pictures made by the library's encoder decode through the reader
//   against the bare library decode of the same bytes, timed in turn in
//   every iteration (`ratio_cpu`: what reading the headers and walking the
//   packet headers first adds; goal: at most 1.2 times), with the estimate
//   beside the measured time;
// - the library's unit costs, from crafted files that each ask mostly for
//   one kind of work (samples, code-blocks, the pixels of a picture of
//   sub-sampled samples through the reader, coding passes in every
//   code-block style over large and over 4 x 4 code-blocks) and a tiny file
//   for what any decode costs, each decoded in fresh processes (page faults
//   and all): solved for the cost of a sample, a code-block, a pixel, a
//   pass over a sample and a pass of a 4 x 4 code-block, from the least and
//   from the most of the runs (`*_most`), with the dearest code-block
//   style named, and the memory each takes;
// - files crafted to the allowance: each kind of work made as large as the
//   estimate lets through under 1 KB and under 64 KB, decoded through the
//   reader in fresh processes (`real_s`, `real_s_median`, `real_s_most`,
//   `real_mb`: the least, median and most of 20 runs under 1 KB, 10 under
//   64 KB) against
//   the budget of its size (`within_budget`: 0.3 s and 64 MB, 2 s and
//   512 MB);
// - crafted files whose JP2 palette has up to 255 columns over a large
//   picture, decoded through the reader in fresh processes against their
//   budget (the reader builds only the shown channels);
// - large encoder-made pictures near the allowance (4096 x 4096 grey at
//   1:400 to 1:1000, 2896 x 2896 colour, four components with and without
//   the transform, 4096 x 4096 grey in 8 x 8 code-blocks) and small ones in
//   4 x 4 code-blocks: the bare library's whole decode and the reader's in
//   fresh processes beside the estimate and the verdict;
// - a sweep of small encoder-made pictures at the dearest settings (1:1000,
//   4 x 4 code-blocks): the bare library's time on each (`bare_s`) beside
//   the estimate and the allowance, and `refused` (1 when the reader refuses
//   it; each one that is read must decode as the library makes it).
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"
#include "particles/images/PictureCost.h"
#include "particles/Jp2Encoder.h"
#include "particles/Jp2Genuine.h"
#include "particles/Jp2Writer.h"
#include "PeakMemory.h"
#include "support/BenchCheck.h"
#include "support/PairTimer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

using namespace CBitmapIO;

namespace {

struct Crafted {
    const char* name;
    jp2test::Jp2Picture picture;
};

std::vector<Crafted> CraftedFiles()
{
    std::vector<Crafted> files;
    jp2test::Jp2Picture p;
    p.width = p.height = 4096;
    p.components = 3;
    p.packetBytes = 0;
    p.claimedPasses = 88;
    p.claimedBytes = 1;
    p.exponent = 24;
    files.push_back({"passes_4096x4096x3", p});
    p.components = 1;
    files.push_back({"passes_4096x4096", p});
    // As the library reads them in the position-driven orders: every
    // resolution but the five lowest, which its walk never visits.
    p.style.levels = 20;
    p.style.order = 2;
    files.push_back({"passes_20_levels_resolution_position_4096x4096", p});
    p.style.order = 3;
    files.push_back({"passes_20_levels_position_component_4096x4096", p});
    p = jp2test::Jp2Picture{};
    p.width = p.height = 2048;
    p.components = 4;
    p.packetBytes = 800;
    p.mainComponentStyle = true;
    p.mainComponent.blockWidthExp = p.mainComponent.blockHeightExp = 2;
    files.push_back({"component_style_4x4_2048x2048x4", p});
    p = jp2test::Jp2Picture{};
    p.width = p.height = 512;
    p.style.levels = 0;
    p.style.layers = 700;
    p.style.blockWidthExp = p.style.blockHeightExp = 2;
    p.packetBytes = 0;
    p.visitingPackets = true;
    files.push_back({"visiting_layers_512x512", p});
    p = jp2test::Jp2Picture{};
    p.width = p.height = 2048;
    p.style.blockWidthExp = p.style.blockHeightExp = 2;
    p.packetBytes = 100;
    files.push_back({"blocks_4x4_2048x2048", p});
    p = jp2test::Jp2Picture{};
    p.width = p.height = 960;
    p.style.precincts = jp2test::CodingStyle::Smallest(p.style.levels);
    p.packetBytes = 800;
    files.push_back({"smallest_precincts_960x960", p});
    return files;
}

void Refused(benchmark::State& state, const jp2test::Jp2Picture& picture)
{
    const std::string bytes = jp2test::Jp2File(picture);
    Jpeg2000Work work;
    if (MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work)) {
        BenchSupport::Fail(state, "the crafted file fits");
        return;
    }
    for (auto _ : state) {
        CMemoryInput input(bytes.data(), bytes.size());
        DecodedImage image;
        if (DecodeJpeg2000(input, 255, image)) {
            BenchSupport::Fail(state, "the crafted file was decoded");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["estimate_s"] = work.seconds;
    state.counters["allowed_s"] = PictureSecondsAllowed(bytes.size());
}

struct Genuine {
    const char* name;
    uint32_t side, components;
    float ratio;
    int block, layers;
};

const Genuine kGenuine[] = {
    {"lossless_1024x1024x3", 1024, 3, 1, 64, 1},
    {"1:40_1024x1024x3_5_layers", 1024, 3, 40, 32, 5},
    {"1:1000_1024x1024x3", 1024, 3, 1000, 64, 1},
    {"1:200_256x256x3_4x4", 256, 3, 200, 4, 1},
    {"1:1000_256x256x3_4x4", 256, 3, 1000, 4, 1},
};

// Interleaved samples of a picture with flat patches, slow gradients and a
// little noise, so that the encoder's output is neither trivial nor random.
std::vector<uint8_t> Samples(uint32_t width, uint32_t height, uint32_t components)
{
    std::vector<uint8_t> samples(std::size_t(width) * height * components);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < components; ++c) {
                const std::size_t i = (std::size_t(y) * width + x) * components + c;
                samples[i] = uint8_t(((x / 16 + y / 24) % 3) * 70 + c * 20 + ((x * x + y * y) >> 11) +
                                     (uint32_t(i * 2654435761u) >> 28));
            }
    return samples;
}

std::string Encode(const Genuine& g)
{
    const std::vector<uint8_t> samples = Samples(g.side, g.side, g.components);
    return jp2test::EncodeJp2(samples, g.side, g.side, g.components, 0, [&](opj_cparameters_t& s) {
        s.tcp_numlayers = g.layers;
        for (int i = 0; i < g.layers; ++i)
            s.tcp_rates[i] = g.ratio == 1 && i == g.layers - 1 ? 0 : g.ratio * float(1 << (g.layers - 1 - i));
        s.numresolution = 6;
        s.cblockw_init = s.cblockh_init = g.block;
    });
}

void Decoded(benchmark::State& state, const Genuine& g)
{
    const std::string bytes = Encode(g);
    const std::vector<uint8_t> expected = jp2test::LibraryDecode(bytes);
    {
        // The picture must decode whole, as the library alone makes it,
        // before any time counts.
        CMemoryInput input(bytes.data(), bytes.size());
        DecodedImage image;
        if (bytes.empty() || expected.empty() || !DecodeJpeg2000(input, 255, image) ||
            !std::equal(expected.begin(), expected.end(), image.pixels.get())) {
            BenchSupport::Fail(state, "the picture did not decode as the library makes it");
            return;
        }
    }
    BenchSupport::Sample subject, floor;
    uint64_t round = 0;
    for (auto _ : state) {
        BenchSupport::TimeInTurn(
            subject, floor,
            [&] {
                CMemoryInput input(bytes.data(), bytes.size());
                DecodedImage image;
                if (!DecodeJpeg2000(input, 255, image))
                    BenchSupport::Fail(state, "the picture did not decode");
                benchmark::DoNotOptimize(image.pixels.get());
            },
            [&] { benchmark::DoNotOptimize(jp2test::LibraryDecode(bytes).data()); }, round++);
    }
    BenchSupport::ReportRatio(state, subject, floor);
    Jpeg2000Work work;
    MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work);
    state.counters["bytes"] = double(bytes.size());
    state.counters["estimate_s"] = work.seconds;
    state.counters["allowed_s"] = PictureSecondsAllowed(bytes.size());
    state.counters["decode_s"] = round > 0 ? subject.cpu / double(round) : 0;
}

// --- Unit costs, in fresh processes -------------------------------------------

using BenchSupport::Fresh;

// The bytes decoded once in a child process (through the reader, or the
// whole picture by the bare library), everything freed.
Fresh InFreshProcess(const std::string& bytes, bool reader)
{
    return BenchSupport::InFreshProcess([&bytes, reader] {
        if (reader) {
            CMemoryInput input(bytes.data(), bytes.size());
            DecodedImage image;
            return DecodeJpeg2000(input, 255, image);
        }
        return jp2test::WithLibraryImage(bytes, [](const opj_image_t&) {});
    });
}

// The least, the median and the most of `runs` fresh decodes.
struct FreshRange {
    bool ok = true;
    double least = 1e9, median = 0, most = 0, megabytes = 0;
};

FreshRange FreshRuns(const std::string& bytes, bool reader, int runs)
{
    FreshRange range;
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const Fresh f = InFreshProcess(bytes, reader);
        range.ok = range.ok && f.ok;
        seconds.push_back(f.seconds);
        range.megabytes = std::max(range.megabytes, f.megabytes);
    }
    std::sort(seconds.begin(), seconds.end());
    if (!seconds.empty()) {
        range.least = seconds.front();
        range.most = seconds.back();
        range.median = seconds[seconds.size() / 2];
    }
    return range;
}

struct UnitFile {
    const char* name;
    std::string bytes;
    Jpeg2000Work work; // as the estimate counts it, whether it fits or not
};

UnitFile MakeUnitFile(const char* name, const jp2test::Jp2Picture& picture)
{
    UnitFile file{name, jp2test::Jp2File(picture), {}};
    MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), file.work);
    return file;
}

// Every code-block of 1024 x 1024 (64 x 64 code-blocks) or of 512 x 512 in
// one resolution (4 x 4 code-blocks) claiming `passes` passes of a byte each
// segment in the code-block style `style`.
jp2test::Jp2Picture PassesPicture(uint8_t style, bool smallBlocks, uint8_t passes)
{
    jp2test::Jp2Picture p;
    p.width = p.height = smallBlocks ? 512 : 1024;
    if (smallBlocks) {
        p.style.levels = 0;
        p.style.blockWidthExp = p.style.blockHeightExp = 2;
    }
    p.style.blockStyle = style;
    p.packetBytes = 0;
    p.claimedPasses = passes;
    p.claimedBytes = 1;
    p.exponent = 24;
    return p;
}

// The bare library's (and for pixels the reader's) processor time in fresh
// processes on crafted files that each ask mostly for one kind of work,
// solved for the cost of each kind; the least of five runs a file, the
// unit costs from the least and (`_most`) from the most. Then every
// code-block style's passes, the dearest named by `slowest_style`.
void UnitCosts(benchmark::State& state)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    constexpr int kRuns = 5;
    jp2test::Jp2Picture p;
    p.width = p.height = 16;
    const UnitFile base = MakeUnitFile("base", p);
    // Samples: 2048 x 2048 grey in 64 x 64 code-blocks, every packet empty.
    p.width = p.height = 2048;
    p.packetBytes = 4096;
    const UnitFile samples = MakeUnitFile("samples", p);
    // Code-blocks: 1024 x 1024 in 4 x 4 code-blocks, no decomposition.
    p.width = p.height = 1024;
    p.style.levels = 0;
    p.style.blockWidthExp = p.style.blockHeightExp = 2;
    const UnitFile blocks = MakeUnitFile("code_blocks", p);
    // Pixels: 4096 x 4096 grey of samples each covering 4 x 4 pixels,
    // through the reader (the conversion to RGBA and its page faults).
    p = jp2test::Jp2Picture{};
    p.width = p.height = 4096;
    p.sampling = 4;
    p.packetBytes = 32768;
    const UnitFile pixels = MakeUnitFile("pixels", p);
    for (auto _ : state) {
        FreshRange r[4];
        const UnitFile* files[] = {&base, &samples, &blocks, &pixels};
        for (int i = 0; i < 4; ++i) {
            r[i] = FreshRuns(files[i]->bytes, i == 3, kRuns);
            if (!r[i].ok) {
                BenchSupport::Fail(state, std::string("a unit-cost file did not decode: ") + files[i]->name);
                return;
            }
        }
        const FreshRange pixelsBare = FreshRuns(pixels.bytes, false, kRuns);
        // Samples and code-blocks: two files, two unknowns, over the tiny
        // file's time.
        auto solve = [&](double FreshRange::*which, double& perSample, double& perBlock) {
            const double t1 = r[1].*which - r[0].*which, t2 = r[2].*which - r[0].*which;
            const double s1 = double(samples.work.samples), b1 = double(samples.work.codeBlocks);
            const double s2 = double(blocks.work.samples), b2 = double(blocks.work.codeBlocks);
            const double determinant = s1 * b2 - s2 * b1;
            perSample = (t1 * b2 - t2 * b1) / determinant;
            perBlock = (s1 * t2 - s2 * t1) / determinant;
        };
        double perSample = 0, perBlock = 0, perSampleMost = 0, perBlockMost = 0;
        solve(&FreshRange::least, perSample, perBlock);
        solve(&FreshRange::most, perSampleMost, perBlockMost);
        state.counters["ns_per_sample"] = perSample * 1e9;
        state.counters["ns_per_sample_most"] = perSampleMost * 1e9;
        state.counters["us_per_code_block"] = perBlock * 1e6;
        state.counters["us_per_code_block_most"] = perBlockMost * 1e6;
        state.counters["bytes_per_sample"] = (r[1].megabytes - r[0].megabytes) * 1048576 / double(samples.work.samples);
        state.counters["bytes_per_code_block"] =
            (r[2].megabytes - r[0].megabytes) * 1048576 / double(blocks.work.codeBlocks);
        // Pixels: the reader over the bare library, per pixel.
        state.counters["ns_per_pixel"] = (r[3].least - pixelsBare.least) / double(pixels.work.pixels) * 1e9;
        state.counters["ns_per_pixel_most"] = (r[3].most - pixelsBare.least) / double(pixels.work.pixels) * 1e9;
        state.counters["bytes_per_pixel"] =
            (r[3].megabytes - pixelsBare.megabytes) * 1048576 / double(pixels.work.pixels);
        for (int i = 0; i < 4; ++i) {
            const UnitFile* f = files[i];
            state.counters[std::string("real_s_") + f->name] = r[i].least;
            state.counters[std::string("real_s_most_") + f->name] = r[i].most;
            state.counters[std::string("estimate_over_real_") + f->name] = f->work.seconds / r[i].most;
            state.counters[std::string("real_mb_") + f->name] = r[i].megabytes;
        }
        // Passes: in every code-block style the library reads as the walk
        // does, over large code-blocks (per sample) and over 4 x 4 ones (per
        // pass, what a pass costs over its samples' share).
        double slowest = 0, slowestSmall = 0;
        int slowestStyle = 0, slowestSmallStyle = 0;
        for (int style = 0; style < 0x40; ++style) {
            const UnitFile large = MakeUnitFile("passes", PassesPicture(uint8_t(style), false, 88));
            const UnitFile small = MakeUnitFile("passes_4x4", PassesPicture(uint8_t(style), true, 70));
            const FreshRange l = FreshRuns(large.bytes, false, 3), s = FreshRuns(small.bytes, false, 3);
            if (!l.ok || !s.ok) {
                BenchSupport::Fail(state, "a passes file did not decode");
                return;
            }
            const double perPassSample =
                (l.most - r[0].least - perSample * double(large.work.samples) -
                 perBlock * double(large.work.codeBlocks)) /
                double(large.work.passSamples);
            const double perPass = (s.most - r[0].least - perSample * double(small.work.samples) -
                                    perBlock * double(small.work.codeBlocks)) /
                                   double(small.work.passes);
            if (perPassSample > slowest) {
                slowest = perPassSample;
                slowestStyle = style;
            }
            if (perPass > slowestSmall) {
                slowestSmall = perPass;
                slowestSmallStyle = style;
            }
            if (style == 0) {
                state.counters["ns_per_pass_sample_style_0"] = perPassSample * 1e9;
                state.counters["ns_per_pass_4x4_style_0"] = perPass * 1e9;
            }
        }
        state.counters["ns_per_pass_sample_slowest"] = slowest * 1e9;
        state.counters["slowest_style"] = slowestStyle;
        state.counters["ns_per_pass_4x4_slowest"] = slowestSmall * 1e9;
        state.counters["slowest_style_4x4"] = slowestSmallStyle;
    }
}

// --- Crafted to the allowance ------------------------------------------------

// Files that each ask mostly for one kind of work, made as large as the
// estimate lets through in a file under 1 KB or under 64 KB: what they cost
// through the reader in fresh processes (the least, the median and the most
// of 20 runs under 1 KB, of 10 under 64 KB)
// against the budget of their size (0.3 s and 64 MB under 1 KB, 2 s and
// 512 MB under 64 KB).
struct AtAllowance {
    const char* name;
    // The picture at a side, padded with zero bytes toward `padTo`.
    std::function<jp2test::Jp2Picture(uint32_t side)> make;
};

jp2test::Jp2Picture Plain(uint32_t side)
{
    jp2test::Jp2Picture p;
    p.width = p.height = side;
    p.packetBytes = 0;
    return p;
}

const AtAllowance kAtAllowance[] = {
    {"samples", [](uint32_t side) { return Plain(side); }},
    {"colour_samples",
     [](uint32_t side) {
         jp2test::Jp2Picture p = Plain(side);
         p.components = 3;
         return p;
     }},
    {"pixels_of_4x4_samples",
     [](uint32_t side) {
         jp2test::Jp2Picture p = Plain(side);
         p.sampling = 4;
         return p;
     }},
    {"code_blocks_4x4",
     [](uint32_t side) {
         jp2test::Jp2Picture p = Plain(side);
         p.style.levels = 0;
         p.style.blockWidthExp = p.style.blockHeightExp = 2;
         return p;
     }},
    {"passes_88_style_0x32",
     [](uint32_t side) {
         jp2test::Jp2Picture p = PassesPicture(0x32, false, 88);
         p.width = p.height = side;
         return p;
     }},
    {"passes_70_in_4x4_style_0x04",
     [](uint32_t side) {
         jp2test::Jp2Picture p = PassesPicture(0x04, true, 70);
         p.width = p.height = side;
         return p;
     }},
    {"passes_70_in_4x4_style_0",
     [](uint32_t side) {
         jp2test::Jp2Picture p = PassesPicture(0, true, 70);
         p.width = p.height = side;
         return p;
     }},
    {"smallest_precincts",
     [](uint32_t side) {
         jp2test::Jp2Picture p = Plain(side);
         p.style.precincts = jp2test::CodingStyle::Smallest(p.style.levels);
         return p;
     }},
    {"layers_visiting_4x4",
     [](uint32_t side) {
         jp2test::Jp2Picture p = Plain(side);
         p.style.levels = 0;
         p.style.layers = 300;
         p.style.blockWidthExp = p.style.blockHeightExp = 2;
         p.visitingPackets = true;
         return p;
     }},
    {"tiles_16x16",
     [](uint32_t side) {
         jp2test::Jp2Picture p = Plain(side);
         p.tileSide = 16;
         p.style.levels = 2;
         return p;
     }},
};

// The largest side (a multiple of 8) whose file, padded toward `padTo`
// bytes, stays under `limit` bytes and is let through; empty when none is.
std::string LargestLetThrough(const AtAllowance& kind, std::size_t padTo, std::size_t limit, uint32_t& side)
{
    auto file = [&](uint32_t s) {
        jp2test::Jp2Picture p = kind.make(s);
        std::string bytes = jp2test::Jp2File(p);
        if (bytes.size() < padTo) {
            p.packetBytes += padTo - bytes.size();
            bytes = jp2test::Jp2File(p);
        }
        // Let through by the estimate.
        Jpeg2000Work work;
        return bytes.size() < limit &&
                       MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work)
                   ? bytes
                   : std::string();
    };
    uint32_t low = 1, high = 4096; // in eighths
    if (file(8).empty())
        return {};
    while (low < high) {
        const uint32_t middle = (low + high + 1) / 2;
        if (file(middle * 8).empty())
            high = middle - 1;
        else
            low = middle;
    }
    side = low * 8;
    return file(side);
}

void CraftedToAllowance(benchmark::State& state, const AtAllowance& kind, bool small)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    uint32_t side = 0;
    const std::string bytes = small ? LargestLetThrough(kind, 900, 1024, side)
                                    : LargestLetThrough(kind, 60000, 65536, side);
    if (bytes.empty()) {
        BenchSupport::Fail(state, "no such file is let through");
        return;
    }
    Jpeg2000Work work;
    MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work);
    FreshRange range;
    for (auto _ : state) {
        range = FreshRuns(bytes, true, small ? 20 : 10);
        if (!range.ok) {
            BenchSupport::Fail(state, "the reader did not decode the file it let through");
            return;
        }
    }
    const double budget = small ? 0.3 : 2.0, budgetMb = small ? 64 : 512;
    state.counters["side"] = side;
    state.counters["bytes"] = double(bytes.size());
    state.counters["estimate_s"] = work.seconds;
    state.counters["estimate_mb"] = double(work.memory) / 1048576;
    state.counters["real_s"] = range.least;
    state.counters["real_s_median"] = range.median;
    state.counters["real_s_most"] = range.most;
    state.counters["real_mb"] = range.megabytes;
    state.counters["within_budget"] = range.most <= budget && range.megabytes <= budgetMb ? 1 : 0;
}

// --- Small genuine pictures at the dearest settings --------------------------

struct Sweep {
    const char* name;
    uint32_t width, height, components;
    float ratio;
    int block, order;
};

const Sweep kSweep[] = {
    {"517x333x3_4x4_1:1000", 517, 333, 3, 1000, 4, 0},
    {"517x333x3_4x4_1:1000_position", 517, 333, 3, 1000, 4, 3},
    {"400x400x3_4x4_1:1000", 400, 400, 3, 1000, 4, 0},
    {"640x480x3_4x4_1:1000", 640, 480, 3, 1000, 4, 0},
    {"800x600x3_4x4_1:1000", 800, 600, 3, 1000, 4, 2},
    {"1024x768x3_4x4_1:1000", 1024, 768, 3, 1000, 4, 0},
    {"1024x1024x1_4x4_1:1000", 1024, 1024, 1, 1000, 4, 0},
    {"1024x1024x3_8x8_1:1000", 1024, 1024, 3, 1000, 8, 4},
    {"2048x2048x3_64x64_1:1000", 2048, 2048, 3, 1000, 64, 0},
    {"517x333x3_4x4_1:200", 517, 333, 3, 200, 4, 1},
};

void SweepPicture(benchmark::State& state, const Sweep& g)
{
    const std::vector<uint8_t> samples = Samples(g.width, g.height, g.components);
    const std::string bytes =
        jp2test::EncodeJp2(samples, g.width, g.height, g.components, 0, [&](opj_cparameters_t& s) {
            s.tcp_numlayers = 1;
            s.tcp_rates[0] = g.ratio;
            s.numresolution = 6;
            s.cblockw_init = s.cblockh_init = g.block;
            s.prog_order = OPJ_PROG_ORDER(g.order);
        });
    const std::vector<uint8_t> expected = jp2test::LibraryDecode(bytes);
    if (bytes.empty() || expected.empty()) {
        BenchSupport::Fail(state, "the encoder or the library failed");
        return;
    }
    Jpeg2000Work work;
    const bool read = MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work);
    {
        CMemoryInput input(bytes.data(), bytes.size());
        DecodedImage image;
        const bool decoded = DecodeJpeg2000(input, 255, image);
        if (decoded != read ||
            (decoded && !std::equal(expected.begin(), expected.end(), image.pixels.get()))) {
            BenchSupport::Fail(state, "the reader did not decode the picture as the library makes it");
            return;
        }
    }
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    double seconds = 0;
    uint64_t rounds = 0;
    for (auto _ : state) {
        const double start = BenchSupport::ThreadCpuSeconds();
        benchmark::DoNotOptimize(jp2test::LibraryDecode(bytes).data());
        seconds += BenchSupport::ThreadCpuSeconds() - start;
        ++rounds;
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["refused"] = read ? 0 : 1;
    state.counters["bare_s"] = rounds > 0 ? seconds / double(rounds) : 0;
    state.counters["estimate_s"] = work.seconds;
    state.counters["allowed_s"] = PictureSecondsAllowed(bytes.size());
}

// --- Large genuine pictures near the allowance -----------------------------

// Encoder-made pictures that cost a large share of what their size allows:
// the bare library's whole decode in fresh processes (`bare_s`,
// `bare_s_median`, `bare_s_most`, `bare_mb`: the least, median and most of
// three runs, of 20 for the small pictures in 4 x 4 code-blocks) beside the
// estimate, the allowance and the reader's verdict (`read`), and, where
// read, the reader's own decode (`real_s`, `real_s_median`, `real_s_most`,
// `real_mb`).
void LargeGenuine(benchmark::State& state, const jp2test::GenuinePicture& g, int runs)
{
    const std::string bytes = jp2test::EncodeGenuine(g);
    if (bytes.empty()) {
        BenchSupport::Fail(state, "the encoder failed");
        return;
    }
    Jpeg2000Work work;
    const bool read = MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    FreshRange bare, reader;
    for (auto _ : state) {
        bare = FreshRuns(bytes, false, runs);
        reader = read ? FreshRuns(bytes, true, runs) : FreshRange{};
        if (!bare.ok || (read && !reader.ok)) {
            BenchSupport::Fail(state, "the picture did not decode");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["read"] = read ? 1 : 0;
    state.counters["expected_read"] = g.read ? 1 : 0;
    state.counters["estimate_s"] = work.seconds;
    state.counters["estimate_mb"] = double(work.memory) / 1048576;
    state.counters["allowed_s"] = PictureSecondsAllowed(bytes.size());
    state.counters["bare_s"] = bare.least;
    state.counters["bare_s_median"] = bare.median;
    state.counters["bare_s_most"] = bare.most;
    state.counters["bare_mb"] = bare.megabytes;
    if (read) {
        state.counters["real_s"] = reader.least;
        state.counters["real_s_median"] = reader.median;
        state.counters["real_s_most"] = reader.most;
        state.counters["real_mb"] = reader.megabytes;
    }
}

// --- Palettes of many columns --------------------------------------------------

// Crafted files whose JP2 palette has many columns over a large picture (one
// entry, every sample index 0): the library's whole decode would write every
// column out. Decoded through the reader in fresh processes (`real_s`,
// `real_s_most`, `real_mb`) against the budget of their size
// (`within_budget`).
struct PaletteCrafted {
    const char* name;
    uint32_t side, columns;
    std::size_t packetBytes;
};

const PaletteCrafted kPaletteCrafted[] = {
    {"1000x1000_136_columns", 1000, 136, 6},
    {"1448x1448_255_columns", 1448, 255, 8},
    {"3840x3840_40_columns", 3840, 40, 14000},
    {"2896x2896_255_columns_15KB", 2896, 255, 14000},
};

void PaletteFile(benchmark::State& state, const PaletteCrafted& c)
{
    jp2test::Jp2Picture p;
    p.width = p.height = c.side;
    p.packetBytes = c.packetBytes;
    std::vector<jp2test::Mapping> map;
    for (uint32_t k = 0; k < c.columns; ++k)
        map.push_back({0, 1, uint8_t(k)});
    const std::string bytes = jp2test::WithHeaderBoxes(
        jp2test::Jp2File(p),
        jp2test::PaletteBox({std::vector<uint32_t>(c.columns, 200)}) + jp2test::MappingBox(map));
    Jpeg2000Work work;
    const bool read = MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    FreshRange range;
    for (auto _ : state) {
        range = FreshRuns(bytes, true, 3);
        if (range.ok != read) {
            BenchSupport::Fail(state, "the reader's decode and its estimate disagree");
            return;
        }
    }
    const bool small = bytes.size() < 1024;
    state.counters["bytes"] = double(bytes.size());
    state.counters["read"] = read ? 1 : 0;
    state.counters["estimate_s"] = work.seconds;
    state.counters["estimate_mb"] = double(work.memory) / 1048576;
    state.counters["real_s"] = range.least;
    state.counters["real_s_most"] = range.most;
    state.counters["real_mb"] = range.megabytes;
    state.counters["within_budget"] =
        range.most <= (small ? 0.3 : 2.0) && range.megabytes <= (small ? 64 : 512) ? 1 : 0;
}

const bool kRegistered = [] {
    for (const PaletteCrafted& c : kPaletteCrafted)
        benchmark::RegisterBenchmark((std::string("Jpeg2000PaletteCrafted/") + c.name).c_str(), PaletteFile, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const jp2test::GenuinePicture& g : jp2test::GenuinePictures())
        benchmark::RegisterBenchmark((std::string("Jpeg2000LargeGenuine/") + g.name).c_str(), LargeGenuine, g, 3)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const jp2test::GenuinePicture& g : jp2test::SmallBlockPictures())
        benchmark::RegisterBenchmark((std::string("Jpeg2000SmallBlocks/") + g.name).c_str(), LargeGenuine, g, 20)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("Jpeg2000UnitCosts", UnitCosts)->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const AtAllowance& k : kAtAllowance)
        for (const bool small : {true, false})
            benchmark::RegisterBenchmark(
                (std::string("Jpeg2000AtAllowance/") + k.name + (small ? "_under_1KB" : "_under_64KB")).c_str(),
                CraftedToAllowance, k, small)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    for (const Sweep& g : kSweep)
        benchmark::RegisterBenchmark((std::string("Jpeg2000Sweep/") + g.name).c_str(), SweepPicture, g)
            ->Unit(benchmark::kMillisecond);
    for (const Crafted& c : CraftedFiles())
        benchmark::RegisterBenchmark((std::string("Jpeg2000Refused/") + c.name).c_str(), Refused, c.picture)
            ->Unit(benchmark::kMillisecond);
    for (const Genuine& g : kGenuine)
        benchmark::RegisterBenchmark((std::string("Jpeg2000Genuine/") + g.name).c_str(), Decoded, g)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

VELKOR_BENCHMARK_MAIN();
