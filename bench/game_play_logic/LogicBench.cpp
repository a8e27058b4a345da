// The game logic of a location, headless over the fixture locations.
//
// BM_LogicFrameAtRest: one frame of the game logic on the loaded hidden-object
// location with nothing happening, against one frame of the same scene
// players alone: the location's scenes, the interface, item list and
// inventory scenes and the screens, and the one status call on the path of
// the developer item file that each frame makes (the floor every frame pays
// anyway); "ratio" counters, goal at most 1.3.
//
// BM_LoadingLongestFrame: the location loaded with the level catalogue's
// budget of 0.25 s; reports the longest single loading call in seconds
// ("longest_s") beside the budget plus the longest stage ("limit_s"); the
// longest call must stay within that limit.
#include "bench/support/PairTimer.h"
#include "game_play_logic/LocationFixture.h"

#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/hud/UI.h"
#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/inventory/Inventory.h"
#include "quest_engine/diary/DiaryScreen.h"
#include "engine/files/FileManager.h"
#include "engine/core/Paths.h"
#include "quest_engine/map/MapScreen.h"
#include "scene_tools/player/ScenePlayer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

namespace {

using locationtest::World;

void BM_LogicFrameAtRest(benchmark::State& state)
{
    World world;
    try {
        world.EnterAndLoad("attic");
        for (int i = 0; i < 10; ++i)
            world.Frame(VelkorEngine::Vector2{790, 590});
    } catch (const VelkorEngine::Error& error) {
        BenchSupport::Fail(state, VelkorEngine::WideToUtf8(error.message));
        return;
    }
    if (!world.logic->IsLoaded() || world.Peer().locationPlayer() == nullptr) {
        BenchSupport::Fail(state, "the location did not load");
        return;
    }
    // Every scene the location's frame plays: its own scenes, the interface,
    // the item list, the inventory bar and the screens.
    TheGame::GameLogicTestPeer logic = world.Peer();
    std::vector<SceneTools::ScenePlayer*> scenes;
    for (const auto& player : logic.players()->GetPlayers())
        scenes.push_back(player.get());
    scenes.push_back(logic.hud()->player.get());
    for (const auto& list : logic.hud()->lists)
        scenes.push_back(list->player.get());
    if (logic.hud()->miniGameDescription)
        scenes.push_back(logic.hud()->miniGameDescription->player.get());
    scenes.push_back(logic.inventory()->scene.get());
    scenes.push_back(logic.diary()->GetPlayer());
    scenes.push_back(logic.artefact()->GetPlayer());
    scenes.push_back(logic.map()->GetPlayer());
    scenes.erase(std::remove(scenes.begin(), scenes.end(), nullptr), scenes.end());
    SceneTools::ScenePlayer* scene = world.Peer().locationPlayer();
    // The developer item file's path, as the frame makes it once.
    const std::string developerFile = TheGame::DeveloperItemFilePath(
        VelkorEngine::ToOsPath(VelkorEngine::FileManager::instance->GetBaseFolder()));
    uint64_t developerLooks = 0;
    BenchSupport::Sample subject;
    BenchSupport::Sample floor;
    uint64_t round = 0;
    for (auto _ : state) {
        // The pointer rests where no scene layer is.
        world.s.Pass(VelkorEngine::Vector2{790, 590}, false, false);
        const float before = scene->GetSceneTime();
        BenchSupport::TimeInTurn(
            subject, floor, [&] { world.logic->Update(); },
            [&] {
                for (SceneTools::ScenePlayer* player : scenes)
                    player->Update();
                struct stat status;
                if (::stat(developerFile.c_str(), &status) != 0)
                    ++developerLooks;
            },
            round++);
        // Both sides ran the scene: its clock moved on.
        if (!(scene->GetSceneTime() > before)) {
            BenchSupport::Fail(state, "the scene did not advance");
            return;
        }
    }
    // The floor looked for the file every frame, and never found it.
    if (developerLooks != round) {
        BenchSupport::Fail(state, "the floor's status calls did not run");
        return;
    }
    BenchSupport::ReportRatio(state, subject, floor);
}
BENCHMARK(BM_LogicFrameAtRest)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Loads the attic, timing every call; the longest call in seconds, or a
// negative value when the location did not load.
double LongestLoadingCall(bool budgetOn, float budget)
{
    World world;
    world.s.keeper->continueLoading = budgetOn;
    world.s.keeper->timeBudget = budget;
    world.Enter("attic");
    double longest = 0.0;
    for (int calls = 0; calls < 100; ++calls) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = world.logic->LoadLocation();
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (done)
            return longest;
    }
    return -1.0;
}

void BM_LoadingLongestFrame(benchmark::State& state)
{
    double longest = 0.0;
    double longestStage = 0.0;
    for (auto _ : state) {
        try {
            // With the budget switched off every call runs exactly one stage.
            const double stage = LongestLoadingCall(false, 0.25f);
            const double call = LongestLoadingCall(true, 0.25f);
            if (stage < 0.0 || call < 0.0) {
                BenchSupport::Fail(state, "the location did not load");
                return;
            }
            longestStage = std::max(longestStage, stage);
            longest = std::max(longest, call);
        } catch (const VelkorEngine::Error& error) {
            BenchSupport::Fail(state, VelkorEngine::WideToUtf8(error.message));
            return;
        }
    }
    state.counters["longest_s"] = longest;
    state.counters["limit_s"] = 0.25 + longestStage;
}
BENCHMARK(BM_LoadingLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VELKOR_BENCHMARK_MAIN();
