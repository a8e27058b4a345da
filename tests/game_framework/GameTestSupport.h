#pragma once
// A game object over the real engine in a temporary per-user folder, with
// recording screen handlers, for the start-object and frame tests.
#include "engine/core/Helpers.h"
#include "game_framework/GameBase.h"
#include "game_framework/GameLoaderBase.h"
#include "game_framework/ScreenHandlerBase.h"
#include "platform/os/Os.h"
#include "platform/window/NativeWindow.h"
#include "support/TempFolder.h"

#include <functional>
#include <string>
#include <vector>

namespace frameworktest {

// The video drivers stay loaded for the whole test run, as in the game.
inline const bool kVideoKept = platform::window::KeepVideoLoaded();

// Points the per-user folders into a temporary folder for the test's life.
struct UserFolders {
    UserFolders()
    {
        platform::os::SetUserFolderSource([path = temp.Path()](platform::os::UserFolder) { return path; });
    }
    ~UserFolders() { platform::os::SetUserFolderSource({}); }
    testsupport::TempFolder temp;
};

class RecordingHandler : public GameFramework::GameHandlerBase {
public:
    RecordingHandler(std::string handlerName, std::vector<std::string>& journal)
        : name(std::move(handlerName)), log(journal)
    {
    }
    void Update() override { log.push_back(name); }
    std::string GetName() const override { return name; }
    std::string name;
    std::vector<std::string>& log;
};

class TestGame : public GameFramework::GameBase {
public:
    // `makeProfiles`, when given, makes the profile list over the game's
    // per-user folder (the start-up asks for it before any derived class
    // exists).
    using ProfileListMaker = std::function<GameFramework::ProfileManagerBase*(const std::wstring& userFolder)>;
    explicit TestGame(const std::wstring& base, uint32_t restore = 0, ProfileListMaker makeProfiles = {})
        : GameBase(L"Test Maker", L"SOFTWARE\\Test Maker\\Test Game", L"Test Game", 105, base, "testdist", restore),
          profileListMaker(std::move(makeProfiles))
    {
        Init();
    }
    void FillEngineSettings(VelkorEngine::EngineSettings& settings) override
    {
        GameBase::FillEngineSettings(settings);
        settings.fullScreenDefault = false;
        settings.videoMode = "320x200x32";
    }
    GameFramework::LevelManagerBase* CreateLevelManager() override { return nullptr; }
    GameFramework::ProfileManagerBase* CreateProfileManager() override
    {
        return profileListMaker ? profileListMaker(GetUserFolder()) : nullptr;
    }
    void RequestModeChange() override
    {
        modeChanges.push_back(frames);
        if (realModeChange)
            GameBase::RequestModeChange();
    }
    void Frame() override
    {
        ++frames;
        GameBase::Frame();
    }
    ProfileListMaker profileListMaker;
    int frames = 0;
    bool realModeChange = false;  // also ask the render system for the change
    std::vector<int> modeChanges; // the frame of every mode change asked for
};

} // namespace frameworktest
