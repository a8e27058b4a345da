#include "engine/runtime/Engine.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"

namespace VelkorEngine {

namespace {

// An unsigned decimal number at the start of the text, as the C library
// reads it: leading white space and one '+' are allowed, reading stops at
// the first non-digit, and an out-of-range value saturates.
uint32_t ReadUnsigned(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

Engine::Engine(const EngineSettings& source) : settings(source)
{
    if (settings.title.empty()) {
        settings.title = L"Velkor Engine";
        settings.version = 74;
    }

    // comInitialised stays false: there is no component model to initialise.

    MessageManager::instance = new MessageManager(settings.title, settings.logName, settings.logEnabled,
                                                  settings.logReopenPerMessage, settings.logFolder);
    TimerManager::instance = new TimerManager();

    // -> FileManager (baseFolder, usePackFiles).
    // -> Config (configFolder, configName, forceVideoMode, videoMode,
    //    forceFullScreen, fullScreenDefault), which registers the engine's
    //    console variables and commands, then Config::Load.

    ParseVideoMode(settings.videoMode, videoWidth, videoHeight);

    // -> TextureInfoBox, the texture table (an Error is caught and dropped).
    // -> Window_WinOS (MakeWindowTitle(), centreWindow, videoWidth,
    //    videoHeight, v_fullscreen, windowX, windowY, parentWindow,
    //    iconResource, restoreMessage).
    // -> RenderSystem_D3D8.
    // -> CameraManager, LightManager, ShaderManager.
    // -> ModelManager, SpriteGroupManager, ParticleSystemManager.
    // -> Controls_DI8.
    // -> SoundSystem_BASS, then SoundManager (optional: an Error from either
    //    is caught and dropped; a failed sound system leaves both unset).
    // -> GUIManager.

    SetRandomSeed(kRandomEngineSeed);
}

Engine::~Engine()
{
    // -> The window's closing flag is set.
    // -> Config::Save when settings.saveConfigOnExit is set.
    // -> Deleted when set, in this order: console, GUI manager, sound
    //    manager, sound system, input, particle-system manager, sprite-group
    //    manager, model manager, shader manager, light manager, camera
    //    manager, render system, window, texture table, configuration.
    delete TimerManager::instance;   // clears its own pointer
    // -> FileManager.
    delete MessageManager::instance; // clears its own pointer
}

void Engine::BeginFrame()
{
    // -> Config::Update.
    if (TimerManager::instance)
        TimerManager::instance->Update();
    // -> Window update (message pump, mode changes).
    // -> Input update (keyboard and mouse polled).
    // -> GUIManager::Update.
    // -> Console::Update when a console exists (it copies the new messages).
    if (MessageManager::instance)
        MessageManager::instance->ClearNewMessages();
}

void Engine::Update()
{
    // -> RenderSystem::CheckDevice.
    // -> CameraManager, ParticleSystemManager, SpriteGroupManager,
    //    LightManager and ShaderManager updates.
    // -> Sound system update, when one exists.
    // -> SoundManager::Update (true), when one exists.
}

void Engine::EndFrame()
{
    // -> Render system SwapBuffers.
    // -> "PRINTSCRN" pressed in this frame fires sc_take_screenshot.
    // -> Input end of frame (pressed-in-this-frame flags cleared).
    // -> Configuration end of frame (changed flags cleared).
    if (IsExitRequested())
        LogMessageW(L"\nExiting...\n", 0);
}

// -> Fires the configuration command "exit" once the configuration exists.
void Engine::RequestExit() { exitRequested = true; }

// -> Reads whether the configuration command "exit" is fired.
bool Engine::IsExitRequested() const { return exitRequested; }

std::wstring Engine::MakeWindowTitle() const
{
    int32_t major = settings.version / 100;
    int32_t minor = settings.version % 100;
    if (minor < 0)
        minor = -minor;
    return settings.title + L" v" + IntToWString(major) + L"." + IntToWString(minor, 2);
}

void Engine::ParseVideoMode(const std::string& mode, uint32_t& width, uint32_t& height)
{
    auto isSeparator = [](char c) { return c == 'x' || c == 'X'; };
    std::size_t first = 0;
    while (first < mode.size() && !isSeparator(mode[first]))
        ++first;
    std::size_t second = first + 1;
    while (second < mode.size() && !isSeparator(mode[second]))
        ++second;
    if (first >= mode.size() || second >= mode.size()) {
        width = 640;
        height = 480;
        return;
    }
    width = ReadUnsigned(mode.substr(0, first));
    height = ReadUnsigned(mode.substr(first + 1, second - first - 1));
}

} // namespace VelkorEngine
