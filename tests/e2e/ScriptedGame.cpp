// The game under a script, for the end-to-end tests: the real start object
// and game object over the built sample content, with a fixed frame step (a
// fake clock) and scripted input through the window's synthetic events.
//
//   --exit-at N        fire the command "exit" through the configuration in frame N
//   --close-at N       close the window (its close box) before frame N
//   --ready FILE       write FILE once the first frame has run: the window's
//                      title and video mode, the GUI space, the number of GUI
//                      sounds, the texture budget setting and the real time
//                      from the program's start to the end of that frame
//                      ("startup_us"), a line each
//   --restored FILE    on a restore request from another copy: write FILE and exit
//   --deadline-ms N    fire "exit" after N real milliseconds (a safety net)
//   --profile NAME     create the player profile NAME (as the profile dialog
//                      does) and make it the active one before the first frame;
//                      while the game has no profile list of its own, a plain
//                      one in its per-user folder stands in
//   --input N:type:TEXT from frame N, type TEXT the way the system delivers it:
//                      per character a key-down and the typed character in one
//                      frame, the key-up in the next (letters, blank, '`', '~')
//   --input N:key:NAME  from frame N, a key-down in one frame and its key-up in
//                      the next, without a typed character (NAME: enter, escape)
//   (--input may be given many times; steps sharing frames are an error)
//   --menu-scene PATH  the main menu plays this scene file instead of its own
//                      (the start-up benchmark's bare menu)
//   --menu FILE        once the logos are over and the main menu has had 90
//                      frames to fade in: write FILE (the screen handlers in
//                      update order, "handler NAME" a line, and the frame
//                      the menu was reached in), save the frame drawn as
//                      FILE + ".ppm" (half size) and end the game
#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/render/Camera.h"
#include "engine/window/Window_WinOS.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/images/WindowCapture.h"
#include "game/Game.h"
#include "game/GameMainMenu.h"
#include "game/ShellHandlers.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "game/GameLoader.h"
#include "game/GameLogicHandlers.h"
#include "game/location/GameLogic.h"
#include "game_framework/ProfileManagerBase.h"
#include "platform/os/Os.h"
#include "platform/window/Events.h"
#include "platform/window/NativeWindow.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One synthetic keyboard event, pushed into the system queue in its frame.
struct KeyStep {
    uint8_t keyCode = 0; // PC scan code
    bool down = false;
    std::string text;    // typed character with the key-down, if any
};

struct Script {
    long exitAt = 0;
    long closeAt = 0;
    std::string readyFile;
    std::string restoredFile;
    long deadlineMs = 20000;
    std::string menuFile;
    std::string profile;
    std::map<long, KeyStep> steps; // by frame
};

// PC scan code of a character typed on a US layout, 0 when it has no key.
uint8_t ScanCodeOf(char c)
{
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t rowStart[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        if (const char* at = std::strchr(rows[r], c); at != nullptr && c != '\0')
            return static_cast<uint8_t>(rowStart[r] + (at - rows[r]));
    if (c == ' ')
        return 0x39;
    if (c == '`' || c == '~')
        return 0x29;
    return 0;
}

// Parses "N:type:TEXT" or "N:key:NAME" into frame steps; false on a bad or
// overlapping step.
bool AddInput(Script& into, const std::string& stepText)
{
    const std::size_t first = stepText.find(':');
    const std::size_t second = first == std::string::npos ? first : stepText.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    long frame = std::atol(stepText.substr(0, first).c_str());
    const std::string kind = stepText.substr(first + 1, second - first - 1);
    const std::string argument = stepText.substr(second + 1);
    if (frame <= 0 || argument.empty())
        return false;
    std::vector<std::pair<uint8_t, std::string>> keys;
    if (kind == "type") {
        for (char c : argument) {
            uint8_t code = ScanCodeOf(c);
            if (code == 0)
                return false;
            keys.emplace_back(code, std::string(1, c));
        }
    } else if (kind == "key") {
        if (argument == "enter")
            keys.emplace_back(uint8_t {0x1C}, std::string());
        else if (argument == "escape")
            keys.emplace_back(uint8_t {0x01}, std::string());
        else
            return false;
    } else {
        return false;
    }
    for (const auto& [code, text] : keys) {
        if (into.steps.count(frame) != 0 || into.steps.count(frame + 1) != 0)
            return false;
        into.steps[frame] = KeyStep {code, true, text};
        into.steps[frame + 1] = KeyStep {code, false, std::string()};
        frame += 2;
    }
    return true;
}

Script script;
// When the program started, for the start-up time of the ready file.
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
uint64_t fakeMicros = 0;
constexpr uint64_t kFrameStepMicros = 16667;

// The frame drawn last, at half size, as a binary PPM.
bool SaveFrame(const std::string& path)
{
    auto* render = dynamic_cast<VelkorEngine::RenderSystem_D3D8*>(VelkorEngine::RenderSystem::instance);
    VelkorEngine::WindowBitmap bitmap;
    uint32_t width = 0;
    uint32_t height = 0;
    if (render == nullptr || !render->CaptureFrameBitmap(bitmap, width, height) || bitmap.width < 2 ||
        bitmap.height < 2)
        return false;
    const uint32_t w = bitmap.width / 2;
    const uint32_t h = bitmap.height / 2;
    std::string pixels;
    pixels.reserve(std::size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 2; c >= 0; --c) {
                // Rows come bottom first; the picture is written top first.
                int sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        const uint32_t row = bitmap.height - 1 - (2 * y + dy);
                        sum += bitmap.bgrx[(std::size_t(row) * bitmap.width + 2 * x + dx) * 4 + std::size_t(c)];
                    }
                pixels += char(uint8_t((sum + 2) / 4));
            }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n" << pixels;
    return bool(out);
}

class RestoreWatch final : public platform::window::EventListener {
public:
    void OnEvent(const platform::window::Event& event) override
    {
        if (event.type == platform::window::EventType::RestoreRequest)
            seen = true;
    }
    bool seen = false;
};

// Profiles with no scene states, for runs of a game that keeps no profile
// list of its own.
class PlainProfile : public GameFramework::ProfileBase {
public:
    using ProfileBase::ProfileBase;
    void SaveSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void LoadSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void StoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void RestoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void FlushSceneStates() override {}
};

class PlainProfiles : public GameFramework::ProfileManagerBase {
public:
    using ProfileManagerBase::ProfileManagerBase;
    GameFramework::ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) override
    {
        return new PlainProfile(GetBaseFolder(), mode, name);
    }
};

class ScriptedGame : public TheGame::Game {
public:
    using Game::Game;
    ~ScriptedGame() override { platform::window::RemoveEventListener(&watch); }

    void Frame() override
    {
        if (frame == 0) {
            if (!script.profile.empty()) {
                // The game object owns the list and deletes it at its end.
                if (profileManager == nullptr) {
                    profileManager = std::make_unique<PlainProfiles>(userFolder);
                    profileManager->LoadProfiles();
                }
                GameFramework::ProfileManagerBase* profiles = profileManager.get();
                if (GameFramework::ProfileBase* added = profiles->AddProfile(VelkorEngine::Utf8ToWide(script.profile)))
                    profiles->SetActiveProfile(added);
            }
            platform::window::AddEventListener(&watch);
            if (!script.menuFile.empty() && VelkorEngine::RenderSystem::instance)
                VelkorEngine::RenderSystem::instance->KeepPresentedFrames(true);
            started = std::chrono::steady_clock::now();
        }
        ++frame;
        fakeMicros += kFrameStepMicros;
        if (script.closeAt == frame) {
            auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
            platform::window::PushWindowEvent(platform::window::EventType::Close, window->GetNativeWindow()->Id());
        }
        if (auto step = script.steps.find(frame); step != script.steps.end()) {
            auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
            const uint32_t id = window->GetNativeWindow()->Id();
            platform::window::PushKey(step->second.keyCode, step->second.down, id);
            if (!step->second.text.empty())
                platform::window::PushText(step->second.text, id);
        }
        // "exit" is fired inside the frame, as the console executes it.
        auto elapsed = std::chrono::steady_clock::now() - started;
        const bool late = elapsed > std::chrono::milliseconds(script.deadlineMs);
        if (late && !deadlineLogged) {
            // Said in the log so that a test can tell a script that never
            // ended the game from one that did.
            VelkorEngine::LogWarningW(L"Scripted run: deadline reached");
            deadlineLogged = true;
        }
        if (script.exitAt == frame || restored || late)
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
        Game::Frame();
        if (frame == 1 && !script.readyFile.empty()) {
            // What the game set up, one "name value" line each.
            VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
            std::ofstream ready(script.readyFile);
            ready << "title " << VelkorEngine::WideToUtf8(VelkorEngine::Window::instance->title) << "\n";
            ready << "mode " << VelkorEngine::Window::instance->modeWidth << "x"
                  << VelkorEngine::Window::instance->modeHeight << "\n";
            ready << "gui " << gui->GetCamera()->width2D << "x" << gui->GetCamera()->height2D << "\n";
            ready << "gui_sounds " << gui->GetSoundManager()->sounds.size() << "\n";
            ready << "startup_us "
                  << std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                          programStart)
                         .count()
                  << "\n";
            ready << "textures_cache " << VelkorEngine::Config::instance->GetValueText("d_set_textures_cache")
                  << "\n";
        }
        if (!script.menuFile.empty() && logosHandler != nullptr && menuFrame < 0 &&
            logosHandler->state == TheGame::GameHandlerLogos::Done && !variables->GetVariable("_activate_main_menu").empty())
            menuFrame = frame;
        if (menuFrame >= 0 && frame == menuFrame + 90) {
            std::ofstream menu(script.menuFile);
            for (const auto& handler : handlers)
                menu << "handler " << handler->GetName() << "\n";
            menu << "menu_frame " << menuFrame << "\n";
            menu << "frame_saved " << (SaveFrame(script.menuFile + ".ppm") ? 1 : 0) << "\n";
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
        }
        if (watch.seen && !script.restoredFile.empty()) {
            std::ofstream(script.restoredFile) << "restored\n";
            watch.seen = false;
            restored = true;
        }
    }

    bool restored = false;
    bool deadlineLogged = false;

    long frame = 0;
    long menuFrame = -1;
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
        else if (option == "--menu-scene")
            TheGame::GameMainMenu::sceneFile = value;
        else if (option == "--menu")
            script.menuFile = value;
        else if (option == "--profile")
            script.profile = value;
        else if (option == "--input" && !AddInput(script, value)) {
            std::fprintf(stderr, "bad --input step: %s\n", value.c_str());
            return 2;
        }
    }
    TheGame::GameHandlerGameLogic::factory = TheGame::GameLogic::Create;
    platform::os::SetMonotonicClock([] { return fakeMicros; });
    platform::window::KeepVideoLoaded();
    auto loader = std::make_unique<ScriptedLoader>(nullptr, nullptr, "", 0);
    bool result = loader->Run();
    loader.reset();
    return result ? 1 : 0;
}
