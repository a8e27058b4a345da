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
//   one kind of work (samples, code-blocks, coding passes) and a tiny file
//   for what any decode costs: the bare library's processor time on each,
//   solved for the cost of a sample, a code-block and a pass over a sample
//   (`ns_per_sample`, `us_per_code_block`, `ns_per_pass_sample`), with what
//   the estimate makes of each file against its measured time beside them
//   (`estimate_over_real_*`: at least 1 keeps the bound); large blocks come
//   fresh from the system in every decode (as in a new process, where the
//   first touch of new memory is much of the time);
// - a sweep of small encoder-made pictures at the dearest settings (1:1000,
//   4 x 4 code-blocks): the bare library's time on each (`bare_s`) beside
//   the estimate and the allowance, and `refused` (1 when the reader refuses
//   it; each one that is read must decode as the library makes it).
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"
#include "particles/Jp2Encoder.h"
#include "particles/Jp2Writer.h"
#include "support/BenchCheck.h"
#include "support/PairTimer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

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
    state.counters["allowed_s"] = Jpeg2000SecondsAllowed(bytes.size());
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
    state.counters["allowed_s"] = Jpeg2000SecondsAllowed(bytes.size());
    state.counters["decode_s"] = round > 0 ? subject.cpu / double(round) : 0;
}

// --- Unit costs ------------------------------------------------------------

struct UnitFile {
    std::string bytes;
    Jpeg2000Work work;
};

UnitFile MakeUnitFile(const jp2test::Jp2Picture& picture)
{
    UnitFile file{jp2test::Jp2File(picture), {}};
    if (!MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), file.work))
        file.bytes.clear();
    return file;
}

void UnitCosts(benchmark::State& state)
{
    // Blocks of 128 KB and more from the system in every decode, and back
    // to it at once: what a new process pays for them.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    jp2test::Jp2Picture p;
    p.width = p.height = 16;
    const UnitFile base = MakeUnitFile(p);
    // Samples: 2048 x 2048 in 64 x 64 code-blocks, every packet empty (the
    // zero bytes pad the file to an allowance the work fits).
    p.width = p.height = 2048;
    p.packetBytes = 4096;
    const UnitFile samples = MakeUnitFile(p);
    // Code-blocks: 1024 x 1024 in 4 x 4 code-blocks, no decomposition.
    p.width = p.height = 1024;
    p.style.levels = 0;
    p.style.blockWidthExp = p.style.blockHeightExp = 2;
    const UnitFile blocks = MakeUnitFile(p);
    // Passes: 1024 x 1024 in 64 x 64 code-blocks, each claiming 88 passes.
    p = jp2test::Jp2Picture{};
    p.width = p.height = 1024;
    p.packetBytes = 4096;
    p.claimedPasses = 88;
    p.claimedBytes = 1;
    p.exponent = 24;
    const UnitFile passes = MakeUnitFile(p);
    const UnitFile* files[] = {&base, &samples, &blocks, &passes};
    for (const UnitFile* f : files)
        if (f->bytes.empty() || jp2test::LibraryDecode(f->bytes).empty()) {
            BenchSupport::Fail(state, "a unit-cost file is refused by the estimate or by the library");
            return;
        }
    double seconds[4] = {};
    uint64_t rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const double start = BenchSupport::ThreadCpuSeconds();
            if (jp2test::LibraryDecode(files[i]->bytes).empty())
                BenchSupport::Fail(state, "the library did not decode a unit-cost file");
            seconds[i] += BenchSupport::ThreadCpuSeconds() - start;
        }
        ++rounds;
    }
    if (rounds == 0)
        return;
    for (double& s : seconds)
        s /= double(rounds);
    // Each file's time over the tiny file's, in samples and code-blocks (two
    // equations, two unknowns), then the passes' file's rest over its
    // passes.
    const double t1 = seconds[1] - seconds[0], t2 = seconds[2] - seconds[0];
    const double s1 = double(samples.work.samples), b1 = double(samples.work.codeBlocks);
    const double s2 = double(blocks.work.samples), b2 = double(blocks.work.codeBlocks);
    const double determinant = s1 * b2 - s2 * b1;
    const double perSample = (t1 * b2 - t2 * b1) / determinant;
    const double perBlock = (s1 * t2 - s2 * t1) / determinant;
    const double perPass = (seconds[3] - seconds[0] - perSample * double(passes.work.samples) -
                            perBlock * double(passes.work.codeBlocks)) /
                           double(passes.work.passSamples);
    state.counters["ns_per_sample"] = perSample * 1e9;
    state.counters["us_per_code_block"] = perBlock * 1e6;
    state.counters["ns_per_pass_sample"] = perPass * 1e9;
    const char* names[] = {"base", "samples", "code_blocks", "passes"};
    for (int i = 0; i < 4; ++i) {
        state.counters[std::string("real_s_") + names[i]] = seconds[i];
        state.counters[std::string("estimate_over_real_") + names[i]] = files[i]->work.seconds / seconds[i];
    }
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
    state.counters["allowed_s"] = Jpeg2000SecondsAllowed(bytes.size());
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Jpeg2000UnitCosts", UnitCosts)->Unit(benchmark::kMillisecond);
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
