#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/config/Config.h"
#include "engine/console/Console.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/input/Controls.h"
#include "engine/lights/LightManager.h"
#include "engine/models/ModelManager.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureImage.h"
#include "engine/runtime/Engine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundSystem_BASS.h"
#include "engine/window/Window.h"
#include "engine/window/Window_WinOS.h"
#include "engine_core/FakeClock.h"
#include "platform/window/NativeWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace VelkorEngine;

namespace {

// The engine opens a real (headless) window; keeping the video driver loaded
// for the whole run lets the leak checker see the driver's own allocations.
const bool kVideoKept = platform::window::KeepVideoLoaded();

class EngineTest : public ::testing::Test {
protected:
    EngineSettings Settings() const
    {
        EngineSettings settings;
        settings.title = L"Game";
        settings.version = 100;
        settings.logFolder = Utf8ToWide(temp.Path());
        return settings;
    }
    testsupport::FakeClock clock{1000000, 100};
    testsupport::TempFolder temp;
};

} // namespace

TEST(EngineSettingsTest, FreshRecordHoldsTheDefaults)
{
    EngineSettings fresh;
    EXPECT_TRUE(fresh.title.empty());
    EXPECT_EQ(fresh.version, 0);
    EXPECT_TRUE(fresh.usePackFiles);
    EXPECT_EQ(fresh.videoMode, "800x600x32");
    EXPECT_FALSE(fresh.saveConfigOnExit || fresh.logEnabled || fresh.logReopenPerMessage || fresh.forceVideoMode ||
                 fresh.forceFullScreen || fresh.fullScreenDefault || fresh.centreWindow);
    EXPECT_EQ(fresh.parentWindow | fresh.iconResource | fresh.restoreMessage, 0u);
    EXPECT_EQ(fresh.windowX | fresh.windowY, 0);
}

TEST(EngineTitleTest, MakeWindowTitle)
{
    // clang-format off
    struct Case {
        const wchar_t* title;
        int32_t version;
        const wchar_t* expected;
    } cases[] = {
        {L"Game", 5, L"Game v0.05"},     {L"Game", 100, L"Game v1.00"},
        {L"Game", 105, L"Game v1.05"},   {L"Game", 120, L"Game v1.20"},
        {L"Game", 1234, L"Game v12.34"}, {L"Game", 0, L"Game v0.00"},
        {L"", 300, L"Velkor Engine v0.74"}, // an empty title takes the engine's name and version
    };
    // clang-format on
    testsupport::FakeClock clock(1000000, 100);
    for (const Case& c : cases) {
        EngineSettings settings;
        settings.title = c.title;
        settings.version = c.version;
        Engine engine(settings);
        EXPECT_EQ(engine.MakeWindowTitle(), c.expected);
    }
}

TEST(EngineVideoModeTest, ParseVideoMode)
{
    struct Case {
        const char* mode;
        uint32_t width, height;
    } cases[] = {
        {"1366x768x32", 1366, 768},
        {"1366X768x32", 1366, 768},
        {"800x600X16", 800, 600},
        {"1024x768", 640, 480}, // one separator only
        {"", 640, 480},
        {"1024", 640, 480},
        {"1024x768x", 1024, 768},
        {"x768x32", 0, 768},
        {" 1280x 720x32", 1280, 720},
        {"99999999999x1x1", 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        uint32_t width = 1, height = 1;
        Engine::ParseVideoMode(c.mode, width, height);
        EXPECT_EQ(width, c.width) << c.mode;
        EXPECT_EQ(height, c.height) << c.mode;
    }
}

TEST_F(EngineTest, StartsAndStopsTheServicesThatExist)
{
    EngineSettings settings = Settings();
    settings.videoMode = "1024X600x32";
    settings.logEnabled = true;
    SetRandomSeed(7);
    {
        Engine engine(settings);
        settings.title = L"changed later"; // the engine keeps its own copy
        EXPECT_EQ(engine.settings.title, L"Game");
        EXPECT_EQ(engine.settings.videoMode, "1024X600x32");
        EXPECT_FALSE(engine.comInitialised);
        EXPECT_EQ(engine.videoWidth, 1024u);
        EXPECT_EQ(engine.videoHeight, 600u);
        ASSERT_NE(MessageManager::instance, nullptr);
        ASSERT_NE(TimerManager::instance, nullptr);
        EXPECT_EQ(GetRandomSeed(), kRandomEngineSeed);
        EXPECT_FALSE(engine.IsExitRequested());
    }
    EXPECT_EQ(MessageManager::instance, nullptr);
    EXPECT_EQ(TimerManager::instance, nullptr);
    // The log was open for the engine's whole life and closed last.
    std::string log = temp.Read("Game.html");
    EXPECT_NE(log.find("<TITLE>Game Log</TITLE>"), std::string::npos);
    EXPECT_NE(log.find("Game Log end:"), std::string::npos);
    SetRandomSeed(1);
}

TEST_F(EngineTest, EmptyTitleNamesTheLogAfterTheEngine)
{
    EngineSettings settings = Settings();
    settings.title.clear();
    settings.logEnabled = true;
    {
        Engine engine(settings);
        EXPECT_EQ(engine.settings.version, 74);
        EXPECT_EQ(engine.MakeWindowTitle(), L"Velkor Engine v0.74");
    }
    EXPECT_TRUE(std::filesystem::exists(temp.File("Velkor Engine.html")));
}

TEST_F(EngineTest, FramePhasesMeasureTimeAndPassMessagesOn)
{
    Engine engine(Settings());
    MessageManager* log = MessageManager::instance;
    TimerManager* timers = TimerManager::instance;

    LogMessageW(L"before the frame");
    clock.AdvanceMs(16);
    engine.BeginFrame();
    // The frame step ran first thing, and the messages of the last frame
    // were handed on and dropped.
    EXPECT_EQ(timers->frameCount, 1);
    EXPECT_NEAR(timers->frameTime, 0.016f, 0.001f);
    EXPECT_TRUE(log->newMessages.empty());

    LogMessageW(L"during the frame");
    double timeAfterBegin = timers->lastFrameTime;
    engine.Update();
    engine.EndFrame();
    EXPECT_EQ(timers->frameCount, 1); // only BeginFrame measures
    EXPECT_EQ(timers->lastFrameTime, timeAfterBegin);
    ASSERT_EQ(log->newMessages.size(), 1u); // seen in the next BeginFrame
    EXPECT_EQ(log->newMessages[0]->text, L"during the frame");
}

TEST_F(EngineTest, ExitRequestLogsInEveryFurtherEndFrame)
{
    Engine engine(Settings());
    MessageManager* log = MessageManager::instance;
    engine.BeginFrame();
    engine.Update();
    engine.EndFrame();
    EXPECT_TRUE(log->newMessages.empty());

    for (int frame = 0; frame < 2; ++frame) {
        engine.BeginFrame();
        if (frame == 0)
            engine.RequestExit();
        engine.Update();
        engine.EndFrame();
        EXPECT_TRUE(engine.IsExitRequested());
        ASSERT_EQ(log->newMessages.size(), 1u) << "frame " << frame;
        EXPECT_EQ(log->newMessages[0]->text, L"\nExiting...\n");
        EXPECT_EQ(log->newMessages[0]->kind, 0);
    }
}

namespace {

// The names of the engine's services that exist right now, in start-up order.
std::vector<std::string> LiveServices()
{
    const std::pair<const char*, bool> services[] = {
        {"log", MessageManager::instance != nullptr},
        {"timers", TimerManager::instance != nullptr},
        {"files", FileManager::instance != nullptr},
        {"config", Config::instance != nullptr},
        {"texture table", TextureInfoBox::instance != nullptr},
        {"window", Window::instance != nullptr},
        {"render system", RenderSystem::instance != nullptr},
        {"cameras", CameraManager::instance != nullptr},
        {"lights", LightManager::instance != nullptr},
        {"shaders", ShaderManager::instance != nullptr},
        {"models", ModelManager::instance != nullptr},
        {"sprite groups", SpriteGroupManager::instance != nullptr},
        {"particle systems", ParticleSystemManager::instance != nullptr},
        {"input", Controls::instance != nullptr},
        {"sound system", SoundSystem::instance != nullptr},
        {"sound manager", SoundManager::instance != nullptr},
        {"gui", GUIManager::instance != nullptr},
        {"console", Console::instance != nullptr},
    };
    std::vector<std::string> live;
    for (const auto& [name, alive] : services)
        if (alive)
            live.push_back(name);
    return live;
}

// The game's console, which the engine deletes before any of its own
// services; it notes what still exists at that moment.
class RecordingConsole : public Console {
public:
    RecordingConsole(std::vector<std::string>& live, bool& closing, bool& configSaved, std::string configPath)
        : Console(ShaderDescriptor(), "none", L"Console", 0.5f, 100.0f, 1.0f), live(live), closing(closing),
          configSaved(configSaved), configPath(std::move(configPath))
    {
    }
    ~RecordingConsole() override
    {
        live = LiveServices();
        closing = Window::instance != nullptr && Window::instance->closing;
        configSaved = std::filesystem::exists(configPath);
    }
    std::vector<std::string>& live;
    bool& closing;
    bool& configSaved;
    std::string configPath;
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        had = std::getenv(name) != nullptr;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    const char* name;
    std::string previous;
    bool had = false;
};

} // namespace

TEST_F(EngineTest, StartUpAndShutDownOrderWithoutSoundAndWithABrokenTextureTable)
{
    // No audio driver can open: sound stays off for the run. A texture table
    // with a wrong magic is reported by the table, and the start goes on.
    ScopedEnvironment noSound("SDL_AUDIODRIVER", "no-such-driver");
    temp.Write("data/textures.tsf", std::string("\x11\0\0\0XXXXX\x64\0\0\0\0\0\0\0", 17));
    EngineSettings settings = Settings();
    settings.baseFolder = Utf8ToWide(temp.Path());
    settings.configFolder = Utf8ToWide(temp.Path());
    settings.configName = L"Game";
    settings.saveConfigOnExit = true;
    settings.iconResource = 7;

    // The window asks for its icon while it is made: what exists then is
    // everything created before it, and nothing after.
    std::vector<std::string> atWindow;
    Window_WinOS::resourceLoader = [&atWindow](WindowResourceKind kind, uint32_t, WindowResourceImage&) {
        if (kind == WindowResourceKind::Icon)
            atWindow = LiveServices();
        return false;
    };
    std::vector<std::string> atConsole;
    bool closing = false, configSaved = false;
    {
        Engine engine(settings);
        Window_WinOS::resourceLoader = nullptr;
        EXPECT_EQ(atWindow, (std::vector<std::string>{"log", "timers", "files", "config", "texture table"}));
        EXPECT_EQ(LiveServices(),
                  (std::vector<std::string>{"log", "timers", "files", "config", "texture table", "window",
                                            "render system", "cameras", "lights", "shaders", "models",
                                            "sprite groups", "particle systems", "input", "gui"}));
        EXPECT_TRUE(TextureInfoBox::instance->records.empty());
        bool tableReported = false;
        for (const auto* message : MessageManager::instance->newMessages)
            tableReported |= message->text.find(L"Incorrect 'data\\textures.tsf' file format") != std::wstring::npos;
        EXPECT_TRUE(tableReported);

        // Frames run silent. PRINTSCRN fires the screenshot command, which
        // stays fired.
        auto* window = static_cast<Window_WinOS*>(Window::instance);
        EXPECT_NE(Config::instance->GetCommandState("sc_take_screenshot"), 0);
        engine.BeginFrame();
        engine.Update();
        engine.EndFrame();
        EXPECT_NE(Config::instance->GetCommandState("sc_take_screenshot"), 0);
        ASSERT_TRUE(platform::window::PushKey(0xB7, true, window->GetNativeWindow()->Id()));
        engine.BeginFrame();
        engine.Update();
        engine.EndFrame();
        EXPECT_EQ(Config::instance->GetCommandState("sc_take_screenshot"), 0);
        ASSERT_TRUE(platform::window::PushKey(0xB7, false, window->GetNativeWindow()->Id()));
        engine.BeginFrame();
        engine.Update();
        engine.EndFrame();
        EXPECT_EQ(Config::instance->GetCommandState("sc_take_screenshot"), 0);

        engine.ConsoleOwner().Make<RecordingConsole>(atConsole, closing, configSaved, temp.File("Game.ini"));
    }
    // The console went first, after the window was marked closing and the
    // configuration saved; then every service went.
    EXPECT_EQ(atConsole, (std::vector<std::string>{"log", "timers", "files", "config", "texture table", "window",
                                                   "render system", "cameras", "lights", "shaders", "models",
                                                   "sprite groups", "particle systems", "input", "gui", "console"}));
    EXPECT_TRUE(closing);
    EXPECT_TRUE(configSaved);
    EXPECT_TRUE(LiveServices().empty());
}

// A start-up that fails part-way undoes what it made: the services made
// before the window (the log, timers, files, configuration) are destroyed,
// the leak checker sees nothing left, and no service pointer stays set.
TEST_F(EngineTest, FailedStartUpLeavesNothingBehind)
{
    EngineSettings settings = Settings();
    settings.configFolder = Utf8ToWide(temp.Path());
    settings.logEnabled = true;
    settings.videoMode = "100000x100000x32"; // no window of that size can be made
    settings.forceVideoMode = true;
    settings.forceFullScreen = true;
    settings.fullScreenDefault = false;
    try {
        Engine engine(settings);
        ADD_FAILURE() << "the engine started";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.message, L"Failed to create window");
    }
    EXPECT_EQ(MessageManager::instance, nullptr);
    EXPECT_EQ(TimerManager::instance, nullptr);
    EXPECT_EQ(FileManager::instance, nullptr);
    EXPECT_EQ(Config::instance, nullptr);
    EXPECT_EQ(Window::instance, nullptr);
    EXPECT_EQ(RenderSystem::instance, nullptr);
    EXPECT_EQ(GUIManager::instance, nullptr);
    // The log was closed properly on the way out.
    EXPECT_NE(temp.Read("Game.html").find("Game Log end:"), std::string::npos);
}
