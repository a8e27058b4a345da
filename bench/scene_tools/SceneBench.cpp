// Two costs of the scene player, over the recording render device, each
// against the floor set by the services it builds on ("ratio" counters, wall
// and single-thread CPU time):
// - loading and starting a 300-layer scene with an include list, a section
//   include and a template on every own layer, against parsing the same
//   files and creating the same 300 sprites directly (goal: at most 1.3);
// - one frame of that scene at rest (layer clocks, snapping, hover pass)
//   against the GUI refresh of the same 300 windows (goal: at most 1.5).
#include "game_tools_sprites/SpriteTestSupport.h"
#include "scene_tools/player/ScenePlayer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

using namespace SceneTools;

namespace {

constexpr int kOwnLayers = 200;
constexpr int kIncludedLayers = 100;

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <class F>
void Measure(Timing& timing, F&& work)
{
    const double w0 = WallSeconds();
    const double c0 = ThreadSeconds();
    work();
    timing.cpu += ThreadSeconds() - c0;
    timing.wall += WallSeconds() - w0;
}

std::string Layer(const std::string& name, int i, const std::string& extra)
{
    return "<" + name + " position='" + std::to_string((i % 20) * 40) + " " + std::to_string((i / 20) * 30) +
           "' " + extra + "/>";
}

// The scene files, and the flat file holding the same 300 layers as the
// loader leaves them.
struct SceneFiles {
    explicit SceneFiles(spritetest::SpriteServices& s)
    {
        write(s, "scenes/inc.xml", "<l><lib file_name='lib.xml'/><parts file_name='parts.xml'/></l>");
        write(s, "scenes/lib.xml",
              "<lib><layers><box shader='quad' size='30 20' color='0.5 0.5 0.5 1' cursor='hand'/></layers></lib>");
        std::string parts = "<parts><layers>";
        std::string flat = "<flat><layers>";
        for (int i = 0; i < kIncludedLayers; ++i)
            parts += Layer("p" + std::to_string(i), i, "shader='quad' size='30 20'");
        parts += "</layers></parts>";
        std::string scene = "<room include='inc.xml'><layers include='parts'>";
        for (int i = 0; i < kOwnLayers; ++i) {
            scene += Layer("l" + std::to_string(i), i, "template='lib:box'");
            flat += Layer("l" + std::to_string(i), i, "shader='quad' size='30 20' color='0.5 0.5 0.5 1' cursor='hand'");
        }
        for (int i = 0; i < kIncludedLayers; ++i)
            flat += Layer("p" + std::to_string(i), i, "shader='quad' size='30 20'");
        scene += "</layers><maps/></room>";
        flat += "</layers></flat>";
        write(s, "scenes/parts.xml", parts);
        write(s, "scenes/room.xml", scene);
        write(s, "scenes/flat.xml", flat);
    }
    static void write(spritetest::SpriteServices& s, const std::string& path, const std::string& text)
    {
        VelkorTools::WriteWholeFile(s.folder.Path() + "/" + path, text);
    }
};

void BM_LoadAndStartScene(benchmark::State& state)
{
    spritetest::SpriteServices s;
    SceneFiles files(s);
    Timing scene;
    Timing floor;
    for (auto _ : state) {
        std::size_t layers = 0;
        Measure(scene, [&] {
            ScenePlayer player(nullptr, "scenes\\room.xml", s.keeper.get(), s.gui->GetRootWindow(), nullptr, nullptr,
                               nullptr, nullptr, false);
            player.Start();
            layers = player.GetLayerContainer()->GetLayers().size();
        });
        std::size_t sprites = 0;
        Measure(floor, [&] {
            GameTools::XMLParser parser;
            std::unique_ptr<GameTools::XMLNodeA> root;
            // The four files the scene reads, parsed; the sprites made from
            // the flat file that holds the result.
            for (const char* path : {"scenes\\inc.xml", "scenes\\lib.xml", "scenes\\parts.xml", "scenes\\room.xml"})
                parser.LoadFile(path, root);
            parser.LoadFile("scenes\\flat.xml", root);
            std::vector<std::unique_ptr<GameTools::Sprite2D>> made;
            for (const GameTools::XMLNodeA* element : root->GetChild("layers")->GetChildren()) {
                made.push_back(std::make_unique<GameTools::Sprite2D>(element, s.keeper.get()));
                made.back()->SetParentWindow(s.gui->GetRootWindow());
            }
            sprites = made.size();
        });
        if (layers != kOwnLayers + kIncludedLayers || sprites != layers) {
            BenchSupport::Fail(state, "the scene or the floor did not make its 300 layers");
            return;
        }
    }
    state.counters["layers"] = kOwnLayers + kIncludedLayers;
    state.counters["ratio"] = floor.wall > 0 ? scene.wall / floor.wall : 0;
    state.counters["cpu_ratio"] = floor.cpu > 0 ? scene.cpu / floor.cpu : 0;
}
BENCHMARK(BM_LoadAndStartScene)->Unit(benchmark::kMillisecond);

void BM_SceneFrameAtRest(benchmark::State& state)
{
    spritetest::SpriteServices s;
    SceneFiles files(s);
    ScenePlayer player(nullptr, "scenes\\room.xml", s.keeper.get(), s.gui->GetRootWindow(), nullptr, nullptr, nullptr,
                       nullptr, false);
    player.Start();
    s.timers.frameTime = 0.016f;
    // The cursor over a corner of the grid, so the hover pass has work.
    s.Pass(VelkorEngine::Vector2{45, 35}, false, false);
    player.Update();
    if (!player.GetLayerContainer()->AnyHovered()) {
        BenchSupport::Fail(state, "no layer under the cursor");
        return;
    }
    Timing frame;
    Timing refresh;
    for (auto _ : state) {
        Measure(frame, [&] { player.Update(); });
        Measure(refresh, [&] { s.gui->Refresh(); });
    }
    if (player.FindLayer("l0")->GetClock() <= 0.0f) {
        BenchSupport::Fail(state, "the layer clocks did not move");
        return;
    }
    state.counters["layers"] = double(player.GetLayerContainer()->GetLayers().size());
    state.counters["ratio"] = refresh.wall > 0 ? frame.wall / refresh.wall : 0;
    state.counters["cpu_ratio"] = refresh.cpu > 0 ? frame.cpu / refresh.cpu : 0;
}
BENCHMARK(BM_SceneFrameAtRest)->Unit(benchmark::kMicrosecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
