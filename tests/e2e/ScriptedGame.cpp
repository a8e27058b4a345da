// The game under a script, for the end-to-end tests: the real start object
// and game object over the built sample content, with a fixed frame step (a
// fake clock) and scripted input through the window's synthetic events.
//
//   --exit-at N        fire the command "exit" through the configuration in frame N
//   --close-at N       close the window (its close box) before frame N
//   --ready FILE       write FILE once the first frame has run
//   --restored FILE    on a restore request from another copy: write FILE and exit
//   --deadline-ms N    fire "exit" after N real milliseconds (a safety net)
#include "engine/config/Config.h"
#include "engine/window/Window_WinOS.h"
#include "game/Game.h"
#include "game/GameLoader.h"
#include "platform/os/Os.h"
#include "platform/window/Events.h"
#include "platform/window/NativeWindow.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Script {
    long exitAt = 0;
    long closeAt = 0;
    std::string readyFile;
    std::string restoredFile;
    long deadlineMs = 20000;
};

Script script;
uint64_t fakeMicros = 0;
constexpr uint64_t kFrameStepMicros = 16667;

class RestoreWatch : public platform::window::EventListener {
public:
    void OnEvent(const platform::window::Event& event) override
    {
        if (event.type == platform::window::EventType::RestoreRequest)
            seen = true;
    }
    bool seen = false;
};

class ScriptedGame : public TheGame::Game {
public:
    using Game::Game;
    ~ScriptedGame() override { platform::window::RemoveEventListener(&watch); }

    void Frame() override
    {
        if (frame == 0) {
            platform::window::AddEventListener(&watch);
            started = std::chrono::steady_clock::now();
        }
        ++frame;
        fakeMicros += kFrameStepMicros;
        if (script.closeAt == frame) {
            auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
            platform::window::PushWindowEvent(platform::window::EventType::Close, window->GetNativeWindow()->Id());
        }
        // "exit" is fired inside the frame, as the console executes it.
        auto elapsed = std::chrono::steady_clock::now() - started;
        if (script.exitAt == frame || restored || elapsed > std::chrono::milliseconds(script.deadlineMs))
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
        Game::Frame();
        if (frame == 1 && !script.readyFile.empty())
            std::ofstream(script.readyFile) << "ready\n";
        if (watch.seen && !script.restoredFile.empty()) {
            std::ofstream(script.restoredFile) << "restored\n";
            watch.seen = false;
            restored = true;
        }
    }

    bool restored = false;

    long frame = 0;
    RestoreWatch watch;
    std::chrono::steady_clock::time_point started;
};

class ScriptedLoader : public TheGame::GameLoader {
public:
    using GameLoader::GameLoader;
    GameFramework::GameBase* CreateGame() override
    {
        game = new ScriptedGame(makerFolderName, registryKeyPath, productFolderName, gameVersion, baseFolder,
                                distributorName, restoreMessage);
        return game;
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string value = argv[i + 1];
        if (option == "--exit-at")
            script.exitAt = std::atol(value.c_str());
        else if (option == "--close-at")
            script.closeAt = std::atol(value.c_str());
        else if (option == "--ready")
            script.readyFile = value;
        else if (option == "--restored")
            script.restoredFile = value;
        else if (option == "--deadline-ms")
            script.deadlineMs = std::atol(value.c_str());
    }
    platform::os::SetMonotonicClock([] { return fakeMicros; });
    platform::window::KeepVideoLoaded();
    auto loader = std::make_unique<ScriptedLoader>(nullptr, nullptr, "", 0);
    bool result = loader->Run();
    loader.reset();
    return result ? 1 : 0;
}
