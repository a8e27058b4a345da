// A frame of the in-game interface, headless on the real OpenGL device: the
// HUD scene with a 12-title item list, a ring of 20 runes and one item
// flight, updated and drawn, against a frame of a bare scene player of the
// same interface scene (goal: ratio at most 1.3).
#include "bench/support/PairTimer.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "engine/models/ModelManager.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/VideoSettings.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window_WinOS.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/ItemFlight.h"
#include "game/play/hud/UI.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/SpriteManager.h"
#include "quest_engine/groups/GroupManager.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/SceneStack.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace VelkorEngine;

namespace {

// The services the HUD draws through, over a real device: the scene stack
// of tests/support at the game's virtual size, made once for the program.
class Stack : public testsupport::SceneStack {
public:
    Stack()
    {
        testsupport::GuiStackOptions options;
        options.folder = VELKOR_BENCH_DATA_ROOT;
        options.title = L"HUD";
        options.width = 320;
        options.height = 240;
        options.virtualWidth = 1024.0f;
        options.virtualHeight = 768.0f;
        ready = Start(options);
    }
    // One frame as the game draws it, without reading it back.
    void Draw()
    {
        sprites->Update();
        gui->Refresh();
        models->Update();
        models->Render();
        system->SwapBuffers();
    }

    bool ready = false;
};

void HudFrameBody(benchmark::State& state)
{
    static Stack s;
    if (!s.ready) {
        BenchSupport::Fail(state, "no OpenGL device");
        return;
    }
    const std::string items = (std::filesystem::temp_directory_path() / "velkor-bench-hud-items.xml").string();
    {
        std::ofstream out(items);
        out << "<items>";
        for (int i = 0; i < 12; ++i)
            out << "<item_" << i << " group=\"group_" << i << "\" layer_full_name=\"l/" << i << "\"/>";
        out << "</items>";
    }
    GUITools::GUITextTool texts;
    SceneTools::SceneVariableManager variables;
    GameTools::DataKeeper data;
    QuestEngine::GroupManager groups(items, &texts, "bench");
    std::filesystem::remove(items);
    auto ui = std::make_unique<TheGame::UI>(&data, &texts, &data, nullptr,
                                            std::vector<QuestEngine::GroupManager*>{&groups}, 0,
                                            s.gui->GetRootWindow(), &variables, nullptr);
    ui->ShowItemList(true);
    SceneTools::ScenePlayer floorScene(nullptr, TheGame::UI::ScenePath, &data, s.gui->GetRootWindow(), &texts,
                                       &variables, nullptr, nullptr, false);
    floorScene.Start();
    // The item that flies: a layer of a scene of its own.
    SceneTools::ScenePlayer itemScene(nullptr, TheGame::GroupsDisplayList::ListScenePath, &data,
                                      s.gui->GetRootWindow(), &texts, &variables, nullptr, nullptr, false);
    itemScene.Start();
    SceneTools::SceneLayer* itemLayer = itemScene.FindLayer("parent/selection");
    TheGame::GroupsDisplayList* list = ui->GetCurrentList();
    if (itemLayer == nullptr || itemLayer->GetSprite() == nullptr || list == nullptr || list->visible.size() != 12) {
        BenchSupport::Fail(state, "HUD not set up");
        return;
    }
    std::unique_ptr<TheGame::ItemFlight> flight;
    const bool flags[3] = {false, false, false};
    s.timers->frameTime = 1.0f / 60.0f;

    BenchSupport::Sample subject, floor;
    uint64_t round = 0;
    uint64_t hudFrames = 0;
    // Frames that drew a full ring of 20 runes, and rings begun: a ring
    // that ends in a frame is begun again before the next one.
    uint64_t ringFrames = 0;
    uint64_t rings = 0;
    for (auto _ : state) {
        if (ui->hintRunes.empty()) {
            ui->AddHintRune(Vector2{512.0f, 384.0f}, 100.0f, s.gui->GetRootWindow());
            ++rings;
        }
        if (flight == nullptr || flight->finished) {
            flight.reset(); // gives the sprite back before it flies again
            flight = std::make_unique<TheGame::ItemFlight>(list->visible[0].get(), nullptr, &data,
                                                           groups.groups[0].get(), nullptr, itemLayer,
                                                           s.gui->GetRootWindow());
        }
        BenchSupport::TimeInTurn(
            subject, floor,
            [&] {
                ui->Update(flags);
                flight->Update();
                s.Draw();
                ++hudFrames;
                if (!ui->hintRunes.empty() && ui->hintRunes[0]->runes.size() == 20)
                    ++ringFrames;
            },
            [&] {
                floorScene.Update();
                s.Draw();
            },
            round++);
    }
    // Every frame but those in which a ring ended drew the whole ring.
    if (hudFrames == 0 || ringFrames + rings < hudFrames) {
        BenchSupport::Fail(state, "HUD frames not drawn");
        return;
    }
    BenchSupport::ReportRatio(state, subject, floor);
    flight.reset();
    ui.reset();
}

void HudFrame(benchmark::State& state)
{
    try {
        HudFrameBody(state);
    } catch (const VelkorEngine::Error& error) {
        BenchSupport::Fail(state, WideToUtf8(error.message));
    }
}

} // namespace

BENCHMARK(HudFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
VELKOR_BENCHMARK_MAIN();
