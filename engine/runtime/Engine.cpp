#include "engine/runtime/Engine.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/config/Config.h"
#include "engine/files/FileManager.h"
#include "engine/input/Controls_DI8.h"
#include "engine/console/Console.h"
#include "engine/gui/GUIManager.h"
#include "engine/lights/LightManager.h"
#include "engine/models/ModelManager.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/TextureImage.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundSystem_BASS.h"
#include "engine/window/Window_WinOS.h"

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

    log.Make(settings.title, settings.logName, settings.logEnabled, settings.logReopenPerMessage,
             settings.logFolder);
    timers.Make();

    files.Make(settings.baseFolder, settings.usePackFiles);
    // The configuration registers the engine's console variables and commands;
    // its file is read before any later service reads a setting.
    config.Make(settings.configFolder, settings.configName, settings.forceVideoMode, settings.videoMode,
                settings.forceFullScreen, settings.fullScreenDefault);
    config->Load();

    ParseVideoMode(settings.videoMode, videoWidth, videoHeight);

    // The texture table is optional: without it textures are found by
    // probing their extensions.
    try {
        textureTable.Make();
    } catch (const Error&) {
    }
    window.Make<Window_WinOS>(MakeWindowTitle(), settings.centreWindow, videoWidth, videoHeight,
                              config->fullScreen, settings.windowX, settings.windowY, settings.parentWindow,
                              settings.iconResource, settings.restoreMessage);
    renderSystem.Make<RenderSystem_D3D8>();
    cameras.Make();
    lights.Make();
    shaders.Make();
    models.Make();
    spriteGroups.Make();
    particleSystems.Make();
    controls.Make<Controls_DI8>();

    // Sound is optional: an error from either service leaves the game silent.
    try {
        soundSystem.Make<SoundSystem_BASS>();
        soundManager.Make();
    } catch (const Error&) {
    }
    gui.Make();

    SetRandomSeed(kRandomEngineSeed);
}

Engine::~Engine()
{
    // From now on a focus loss of the window no longer touches the input.
    if (Window::instance)
        Window::instance->closing = true;
    if (settings.saveConfigOnExit && Config::instance)
        Config::instance->Save();

    // The console (made by the game object) goes first; the services then
    // go in the reverse order of the members that hold them.
    console.Reset();
}

void Engine::BeginFrame()
{
    if (Config::instance)
        Config::instance->Update();
    if (TimerManager::instance)
        TimerManager::instance->Update();
    if (Window::instance)
        Window::instance->Update();
    if (Controls::instance)
        Controls::instance->Update();
    if (GUIManager::instance)
        GUIManager::instance->Update();
    // The console copies this frame's new log messages before they go.
    if (Console::instance)
        Console::instance->Update();
    if (MessageManager::instance)
        MessageManager::instance->ClearNewMessages();
}

void Engine::Update()
{
    if (RenderSystem::instance)
        RenderSystem::instance->CheckDevice();
    if (CameraManager::instance)
        CameraManager::instance->Update();
    if (ParticleSystemManager::instance)
        ParticleSystemManager::instance->Update();
    if (SpriteGroupManager::instance)
        SpriteGroupManager::instance->Update();
    if (LightManager::instance)
        LightManager::instance->Update();
    // The shader manager also trims the texture memory budget.
    if (ShaderManager::instance)
        ShaderManager::instance->Update();
    if (SoundSystem::instance)
        SoundSystem::instance->Update();
    if (SoundManager::instance)
        SoundManager::instance->Update(true);
}

void Engine::EndFrame()
{
    if (RenderSystem::instance)
        RenderSystem::instance->SwapBuffers();
    if (Controls::instance && Controls::instance->IsPressed("PRINTSCRN") && Config::instance)
        Config::instance->SetCommandState("sc_take_screenshot", 0);
    if (Controls::instance)
        Controls::instance->EndFrame();
    if (Config::instance)
        Config::instance->EndFrame();
    if (IsExitRequested())
        LogMessageW(L"\nExiting...\n", MessageNormal);
}

void Engine::RequestExit()
{
    if (Config::instance)
        Config::instance->SetCommandState("exit", 0);
}

bool Engine::IsExitRequested() const
{
    return Config::instance != nullptr && Config::instance->GetCommandState("exit") == 0;
}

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
