// What an effect file's pictures cost, in fresh processes (page faults and
// all), against the budget of the file's size (0.3 s and 64 MB under 1 KB,
// else 2 s and 512 MB for each 64 KB it holds, at least one 64 KB's):
// - `every_picture_*`: every picture the file holds decoded through the
//   reader one after the other, each kept, as the loader did when each was
//   weighed against its own size alone;
// - `load_*`: the file loaded through the library and its textures made,
//   as the loader does now (`refused`: 1 when the file is refused on
//   loading; `estimate_s`, `estimate_mb`: the pictures' summed estimates);
// - a flat TGA of 4096 x 4096 pixels in 256 KB, decoded alone: what a pixel
//   of a format other than JPEG 2000 costs (`ns_per_pixel`, `bytes_per_pixel`).
// Each figure is the least (`_s`) and the most (`_s_most`) of three runs.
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

std::vector<EffectCase> Cases()
{
    return {
        {"four_2708x2708_sampled_255_under_1KB", Sampled(2708, 255), 4},
        {"three_2600x2600_sampled_255_under_1KB", Sampled(2600, 255), 3},
        {"sixteen_4096x4096_grey_under_64KB", Grey4096(), 16},
        {"fifty_six_4096x4096_grey_under_64KB", Grey4096(), 56},
    };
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
    double seconds = 0, memory = 0;
    for (std::size_t i = 0; i < c.copies; ++i) {
        const CBitmapIO::PictureCost cost =
            CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(c.picture.data()), c.picture.size());
        if (!cost.decoded) {
            BenchSupport::Fail(state, "a picture is refused on its own");
            return;
        }
        seconds += cost.seconds;
        memory += double(cost.memory) / 1048576;
    }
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
    Range before, after;
    for (auto _ : state) {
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
    state.counters["every_picture_s"] = before.least;
    state.counters["every_picture_s_most"] = before.most;
    state.counters["every_picture_mb"] = before.megabytes;
    state.counters["load_s"] = after.least;
    state.counters["load_s_most"] = after.most;
    state.counters["load_mb"] = after.megabytes;
    state.counters["load_within_budget"] =
        after.most <= (small ? 0.3 : 2.0) && after.megabytes <= (small ? 64 : 512) ? 1 : 0;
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

const bool kRegistered = [] {
    for (const EffectCase& c : Cases())
        benchmark::RegisterBenchmark((std::string("EffectPictures/") + c.name).c_str(), EffectPictures, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("EffectPictures/flat_tga_4096x4096", FlatTgaPixels)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

} // namespace

VELKOR_BENCHMARK_MAIN();
