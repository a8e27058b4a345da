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
//   beside the measured time.
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"
#include "particles/Jp2Encoder.h"
#include "particles/Jp2Writer.h"
#include "support/BenchCheck.h"
#include "support/PairTimer.h"

#include <benchmark/benchmark.h>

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
    p.width = p.height = 2048;
    files.push_back({"passes_2048x2048", p});
    p = jp2test::Jp2Picture{};
    p.width = p.height = 2048;
    p.components = 4;
    p.packetBytes = 60000;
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
    p.width = p.height = 1024;
    p.style.blockWidthExp = p.style.blockHeightExp = 2;
    p.packetBytes = 100;
    files.push_back({"blocks_4x4_1024x1024", p});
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

std::string Encode(const Genuine& g)
{
    std::vector<uint8_t> samples(std::size_t(g.side) * g.side * g.components);
    for (uint32_t y = 0; y < g.side; ++y)
        for (uint32_t x = 0; x < g.side; ++x)
            for (uint32_t c = 0; c < g.components; ++c) {
                const std::size_t i = (std::size_t(y) * g.side + x) * g.components + c;
                samples[i] = uint8_t(((x / 16 + y / 24) % 3) * 70 + c * 20 + ((x * x + y * y) >> 11) +
                                     (uint32_t(i * 2654435761u) >> 28));
            }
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

const bool kRegistered = [] {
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
