#pragma once
// The one object that owns every engine service. It creates the services in a
// fixed order, publishes each through its process-wide pointer, runs the
// engine's share of a frame in three phases and destroys the services in the
// reverse order of their dependencies.
#include "engine/runtime/EngineSettings.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {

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

    EngineSettings settings;
    // Component-model initialisation has no counterpart on this platform, so
    // there is never anything to undo at shut-down.
    bool comInitialised = false;
    // The client size parsed from settings.videoMode, handed to the window.
    uint32_t videoWidth = 640;
    uint32_t videoHeight = 480;
};

} // namespace VelkorEngine
