// Staged loading of a resources list of 500 entries (250 materials with a
// texture each, 250 texture packs with a material and texture each),
// generated in a temporary folder at start and loaded through the recording
// render device.
//
// BM_StagedLoading runs the per-frame loading calls with the 0.1 s budget
// (argument 0: one percent stage per call; 1: the continue flag on, so a call
// goes on through the stages until the budget is spent) and reports the
// longest single call, the slowest single resource made during that same run
// and the worst overshoot of the budget (goal: a call never exceeds the
// budget by more than one resource). It fails unless every resource was made. BM_WholeList loads the list at once through the catalogue
// and BM_DirectLoading makes the same shaders and packs without it (the
// floor); at the end the ratio is printed (goal: at most 1.2 times).
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "support/RecordingStack.h"
#include "support/TempFolder.h"
#include "tools/images/ImageWriters.h"
#include "tools/materials/MaterialWriter.h"
#include "tools/texture_pack/TexturePackWriter.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace VelkorEngine;

namespace {

constexpr int kMaterials = 250;
constexpr int kPacks = 250;
constexpr uint32_t kTextureSize = 128;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The engine services and the generated data, alive for the whole run.
struct Fixture {
    Fixture()
    {
        Generate();
        stack.Start({folder.Path()});
    }

    void Generate()
    {
        std::vector<uint8_t> pixels(std::size_t(kTextureSize) * kTextureSize * 4);
        std::string xml = "<resources><menu>";
        for (int i = 0; i < kMaterials + kPacks; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = uint8_t((p * 7 + std::size_t(i) * 13) & 0xFF);
            const std::string index = std::to_string(i);
            folder.Write("data/res/t" + index + ".png", tools::images::EncodePng(pixels.data(), kTextureSize,
                                                                                 kTextureSize, 4));
            if (i < kMaterials) {
                xml += "<shader name=\"m" + index + "\" texture_name=\"t" + index +
                       "\" alpha_blend=\"1\" temporary_textures=\"0\"/>";
                shaderTextures.push_back("data\\res\\t" + index);
                continue;
            }
            tools::materials::MaterialRecord material;
            tools::materials::LayerRecord layer;
            layer.textureName = "t" + index;
            material.layers.push_back(layer);
            folder.Write("data/res/p" + index + ".srf", tools::materials::EncodeMaterial(material));
            tools::texture_pack::PackRecord pack;
            pack.layers.push_back({"idle", 10.0f, {tools::texture_pack::FrameRecord{}}});
            folder.Write("data/res/p" + index + ".pak", tools::texture_pack::EncodeTexturePack(pack));
            xml += "<texture_pack name=\"p" + index + "\" file_name=\"p" + index + ".pak\" temporary_textures=\"0\"/>";
            packPaths.push_back("data\\res\\p" + index + ".pak");
        }
        xml += "</menu></resources>";
        folder.Write("data/res/list.xml", xml);
    }

    testsupport::TempFolder folder;
    testsupport::RecordingStack stack;
    std::vector<std::string> shaderTextures;
    std::vector<std::string> packPaths;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

double wholeListSeconds = 0.0;
double directSeconds = 0.0;

void BM_StagedLoading(benchmark::State& state)
{
    Data();
    double worstStep = 0.0;
    double slowestResource = 0.0;
    std::size_t made = 0;
    for (auto _ : state) {
        GameTools::DataKeeper keeper;
        keeper.continueLoading = state.range(0) != 0;
        keeper.Load("data\\res\\list.xml", false);
        while (keeper.step < keeper.extraSteps + 101) {
            const auto start = Clock::now();
            keeper.LoadStep();
            worstStep = std::max(worstStep, Seconds(Clock::now() - start));
        }
        // The slowest single resource, as timed by the catalogue during
        // this very run.
        slowestResource = std::max(slowestResource, keeper.slowestResourceSeconds);
        made = keeper.doneCount == keeper.queue.size() ? keeper.queue.size() : 0;
        if (made != std::size_t(kMaterials + kPacks)) {
            BenchSupport::Fail(state, "staged loading did not make every resource");
            return;
        }
    }
    const double budget = GameTools::DataKeeper::kDefaultTimeBudget;
    state.counters["worst_step_s"] = worstStep;
    state.counters["slowest_resource_s"] = slowestResource;
    state.counters["worst_overshoot_s"] = std::max(0.0, worstStep - budget);
    state.counters["within_budget_plus_one"] = worstStep <= budget + slowestResource ? 1.0 : 0.0;
}

void BM_WholeList(benchmark::State& state)
{
    Data();
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            GameTools::DataKeeper keeper;
            keeper.Load("data\\res\\list.xml", false);
            keeper.LoadQueued(-1, 0.0);
            keeper.LoadExtraStep(-1);
        }
        state.SetIterationTime(Seconds(Clock::now() - start));
        wholeListSeconds = Seconds(Clock::now() - start);
    }
}

void BM_DirectLoading(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            std::vector<Shader*> made;
            std::vector<std::unique_ptr<GameTools::TexturePack>> packs;
            for (const std::string& texture : data.shaderTextures) {
                ShaderDescriptor descriptor;
                descriptor.alphaBlend = true;
                descriptor.blendSource = 4;
                descriptor.blendDestination = 5;
                descriptor.AddTexture(texture, false, true);
                made.push_back(data.stack.shaders->GetShader(descriptor, ShaderSharedStatic, true, false));
            }
            for (const std::string& path : data.packPaths)
                packs.push_back(std::make_unique<GameTools::TexturePack>(path, false));
            for (Shader* shader : made)
                data.stack.shaders->ReleaseShader(shader);
        }
        state.SetIterationTime(Seconds(Clock::now() - start));
        directSeconds = Seconds(Clock::now() - start);
    }
}

BENCHMARK(BM_StagedLoading)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DirectLoading)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WholeList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (directSeconds > 0.0)
        std::printf("whole list through the catalogue / direct loading: %.3f (goal: at most 1.2)\n",
                    wholeListSeconds / directSeconds);
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
