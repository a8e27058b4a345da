// Saving and loading the state of a 300-layer scene whose layers all run a
// fade, a movement and a rotation, against writing and reading the same
// bytes with the file layer alone (goal: "ratio" at most 2). The saved file
// is checked for its size and a load for success before time counts.
#include "game_tools_sprites/SpriteTestSupport.h"
#include "scene_tools/player/ScenePlayer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

using namespace SceneTools;

namespace {

// Builds one scene in memory, then times a full save and load of its state against a plain write
// and read of an equally long buffer. The fixture constructor brings the scene into motion, and an
// untimed first save supplies the bytes for the plain side. Each iteration then runs both sides
// back to back and adds to two running totals, whose quotient becomes the reported ratio. The
// layer count drives both the generated XML and the minimum file size.
constexpr int kLayers = 300;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct StateScene : spritetest::SpriteServices {
    StateScene()
    {
        std::string text = "<room><layers>";
        // Layers fill a grid of 20 per row, 40 apart across and 30 down: layer 45 lands at 5 * 40
        // = 200 and 2 * 30 = 60.
        for (int i = 0; i < kLayers; ++i)
            text += "<l" + std::to_string(i) + " shader='quad' size='10 10' position='" + std::to_string(i % 20 * 40) +
                    " " + std::to_string(i / 20 * 30) + "'/>";
        text += "</layers><animations><go><fade time='3' alpha='0 1' loop='1'/><movement speed='10'><points>"
                "<p>0 0</p><p>40 0</p><p>40 30</p></points></movement><rotate angle='0 3' speed='1' loop='1'/>"
                "</go></animations></room>";
        GameTools::XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"room.xml", root);
        layers = std::make_unique<SceneLayerContainer>(nullptr, root.get(), keeper.get(), &variables, nullptr);
        layers->FinishLoading();
        animations = std::make_unique<SceneAnimationContainer>(root.get());
        // The name must match the `go` element in the text above, since the result of the lookup
        // is dereferenced unchecked.
        for (const auto& layer : layers->GetLayers())
            layer->GetAnimation()->Change(*animations->FindAnimation("go"), 0.0f, 0.0f, 0.0f, false);
        // The frame time is set before the single Advance, so that this step is given a quarter
        // second rather than whatever the timers held.
        timers.frameTime = 0.25f;
        layers->Advance();
        statePath = VelkorEngine::Utf8ToWide(folder.Path() + "/room.state");
        plainPath = VelkorEngine::Utf8ToWide(folder.Path() + "/plain.bin");
    }

    // Save and Load both start from this same set of parts. The layer part comes from the live
    // container as a raw pointer, which the state then owns; the timer and sound parts stay as
    // constructed when saving.
    std::unique_ptr<SceneState> NewState()
    {
        auto state = std::make_unique<SceneState>();
        state->sceneName = "room";
        state->layers.reset(layers->CreateState());
        state->timers = std::make_unique<SceneTimerManagerState>();
        state->variables = std::make_unique<SceneVariableManagerState>();
        state->sounds = std::make_unique<SceneSoundManagerState>();
        return state;
    }

    void Save()
    {
        std::unique_ptr<SceneState> state = NewState();
        layers->SaveState(*state->layers);
        variables.SaveState(*state->variables);
        if (!state->SaveToFile(statePath))
            std::abort();
    }

    // Only the layer part is applied back to the scene; the other parts are read from the file and
    // dropped with the state.
    void Load()
    {
        std::unique_ptr<SceneState> state = NewState();
        if (!state->LoadFromFile(statePath))
            std::abort();
        layers->LoadState(*state->layers);
    }

    std::unique_ptr<XMLNodeA> root;
    // The layer container is given raw pointers to the root and to this manager, so both are
    // declared before it and outlive it.
    SceneVariableManager variables;
    std::unique_ptr<SceneLayerContainer> layers;
    std::unique_ptr<SceneAnimationContainer> animations;
    std::wstring statePath;
    std::wstring plainPath;
};

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which the caller's size check then
    // rejects.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_SaveAndLoadState(benchmark::State& run)
{
    StateScene scene;
    scene.Save();
    const std::string bytes = ReadAll(VelkorEngine::WideToUtf8(scene.statePath));
    // Every layer wrote its own record and its animation records.
    if (bytes.size() < static_cast<std::size_t>(kLayers) * 400)
        std::abort();
    double own = 0;
    double plain = 0;
    for (auto _ : run) {
        const double t0 = Now();
        scene.Save();
        scene.Load();
        const double t1 = Now();
        {
            // The inner scopes destroy each file object before the next step, so closing is timed
            // and the writer is gone before the reader opens.
            VelkorEngine::FileBinary out(scene.plainPath, true, 0x400000, false);
            out.Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()));
            out.Commit();
        }
        {
            VelkorEngine::FileBinary in(scene.plainPath, false, 0x400000, false);
            std::string back(bytes.size(), '\0');
            in.Read(1, back.data(), static_cast<uint32_t>(back.size()));
            benchmark::DoNotOptimize(back.data());
        }
        const double t2 = Now();
        own += t1 - t0;
        plain += t2 - t1;
    }
    run.counters["bytes"] = static_cast<double>(bytes.size());
    // Both totals cover the same iterations, so their count cancels out: 0.3 s against 0.2 s gives
    // 1.5.
    run.counters["ratio"] = plain > 0 ? own / plain : 0.0;
}
BENCHMARK(BM_SaveAndLoadState)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VELKOR_BENCHMARK_MAIN();
