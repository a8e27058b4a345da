#pragma once
// The one object that owns every engine service. It creates the services in a
// fixed order, publishes each through its process-wide pointer, runs the
// engine's share of a frame in three phases and destroys the services in the
// reverse order of their dependencies.
#include "engine/core/Published.h"
#include "engine/runtime/EngineSettings.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {

class CameraManager;
class Config;
class Console;
class Controls;
class FileManager;
class GUIManager;
class LightManager;
class MessageManager;
class ModelManager;
class ParticleSystemManager;
class RenderSystem;
class ShaderManager;
class SoundManager;
class SoundSystem;
class SpriteGroupManager;
class TextureInfoBox;
class TimerManager;
class Window;

class Engine {
public:
    explicit Engine(const EngineSettings& settings);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The three phases of a frame, called in this order: game logic runs
    // between BeginFrame and Update, drawing between Update and EndFrame.
    void BeginFrame();
    void Update();
    void EndFrame();

    // Fires the configuration command "exit": the main loop ends after the
    // frame in which it sees it fired.
    void RequestExit();
    bool IsExitRequested() const;

    // title + " v" + version / 100 + "." + version % 100 in two digits.
    std::wstring MakeWindowTitle() const;

    // Reads "<width>x<height>x<depth>" (either case of x). The depth is
    // ignored; without two separators the size is 640 x 480.
    static void ParseVideoMode(const std::string& mode, uint32_t& width, uint32_t& height);

    // The console, made by the game once the GUI exists: the engine holds and
    // publishes it, and lets it go first at shut-down.
    Published<Console>& ConsoleOwner() { return console; }

    EngineSettings settings;
    // Component-model initialisation has no counterpart on this platform, so
    // there is never anything to undo at shut-down.
    bool comInitialised = false;
    // The client size parsed from settings.videoMode, handed to the window.
    uint32_t videoWidth = 640;
    uint32_t videoHeight = 480;

private:
    // The services, each published while it lives. They are destroyed in
    // the reverse of this order (the log last), also when start-up fails
    // half-way: what was made is undone and no pointer is left set.
    Published<MessageManager> log;
    Published<FileManager> files;
    Published<TimerManager> timers;
    Published<Config> config;
    Published<TextureInfoBox> textureTable;
    Published<Window> window;
    Published<RenderSystem> renderSystem;
    Published<CameraManager> cameras;
    Published<LightManager> lights;
    Published<ShaderManager> shaders;
    Published<ModelManager> models;
    Published<SpriteGroupManager> spriteGroups;
    Published<ParticleSystemManager> particleSystems;
    Published<Controls> controls;
    Published<SoundSystem> soundSystem;
    Published<SoundManager> soundManager;
    Published<GUIManager> gui;
    Published<Console> console;
};

} // namespace VelkorEngine
