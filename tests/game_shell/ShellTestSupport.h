#pragma once
// Shared pieces of the shell tests: the scene services with a small menu
// scene and level list written into the data folder, a player profile with
// play modes, and a level logic that records what it is asked to do.
#include "game/shell/GameMainMenu.h"
#include "game/shell/LevelManager.h"
#include "game/shell/ShellGameLogic.h"
#include "game/shell/ShellProfile.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "support/StatelessProfile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// A profile of the game with two play modes.
class PlayProfile : public testsupport::StatelessProfile, public TheGame::ShellProfile {
public:
    using StatelessProfile::StatelessProfile;

    int32_t GetCurrentPlayMode() const override { return playMode; }
    void SetCurrentPlayMode(int32_t mode) override { playMode = mode; }
    TheGame::LevelIndex GetCurrentLevel(int32_t mode) const override { return levels[mode]; }
    void SetCurrentLevel(int32_t mode, const TheGame::LevelIndex& level) override
    {
        if (levels[mode] != level)
            ++saves;
        levels[mode] = level;
    }
    void SetPlayModeCompleted(bool completed) override { playModeCompleted = completed; }
    bool IsFirstStart() const override { return firstStart; }
    void SetFirstStart(bool value) override { firstStart = value; }
    int32_t UpdateProgress(int32_t mode) override { return finalQuestDone[mode] ? 100 : progress[mode]; }
    float GetPlayTime(int32_t mode) const override { return playTime[mode]; }
    int32_t GetTotalScore() const override { return totalScore; }
    TheGame::DifficultySettings& GetDifficulty() override { return difficulty; }

    int32_t playMode = MainPlayMode;
    TheGame::LevelIndex levels[2] = {{0, 0}, {1, 0}};
    bool playModeCompleted = false;
    bool firstStart = false;
    int32_t progress[2] = {0, 0};
    bool finalQuestDone[2] = {false, false};
    float playTime[2] = {0.0f, 0.0f};
    int32_t totalScore = 0;
    int saves = 0;
    TheGame::DifficultySettings difficulty;
};

using PlayProfiles = testsupport::ProfileListOf<PlayProfile>;

// The level list of the tests: the main game with two places, the bonus
// chapter with one.
inline const char* LevelsXml()
{
    return "<levels>"
           "<main_game start_place='b'>"
           "<level place='a'><resources><one file_name='data\\res1.xml'/><two file_name='data\\res2.xml'/>"
           "</resources></level>"
           "<level place='b'/>"
           "</main_game>"
           "<bonus start_place='ce_c'><level place='ce_c'/></bonus>"
           "</levels>";
}

// Scene services with the files the main menu scene needs and a profile list.
struct ShellServices : scenetest::SceneServices {
    ShellServices()
    {
        WriteData("data\\ui\\main_menu_resources_loaded.xml", "<resources/>");
        WriteData("data\\scenes\\common\\resources.xml", "<resources/>");
        WriteData("data\\ui\\main_menu_loaded.xml",
                  "<menu><layers><window_main_menu size='100 100'><controls size='100 100'>"
                  "<button_profile size='100 100'><scores_text type='text_label' size='100 20' text='x'/>"
                  "</button_profile></controls></window_main_menu></layers><animations/><maps/></menu>");
        WriteData("data\\levels\\levels.xml", LevelsXml());
        WriteData("data\\res1.xml", "<resources/>");
        WriteData("data\\res2.xml", "<resources/>");
        profiles = std::make_unique<PlayProfiles>(VelkorEngine::Utf8ToWide(folder.Path()));
        levels.LoadLevels();
    }
    ~ShellServices() { mainMenu.reset(); }

    // The main menu scene over the shared store, made on first use.
    TheGame::GameMainMenu& Menu()
    {
        if (!mainMenu)
            mainMenu = std::make_unique<TheGame::GameMainMenu>(nullptr, &variables, nullptr, profiles.get(),
                                                               gui->GetRootWindow());
        return *mainMenu;
    }

    // A listed, active profile.
    PlayProfile& ActiveProfile()
    {
        auto* profile = static_cast<PlayProfile*>(profiles->AddProfile(L"Tester"));
        profiles->SetActiveProfile(profile);
        return *profile;
    }

    std::string Var(const std::string& name) const { return variables.GetVariable(name); }

    SceneTools::SceneVariableManager variables;
    std::unique_ptr<PlayProfiles> profiles;
    TheGame::LevelManager levels;
    std::unique_ptr<TheGame::GameMainMenu> mainMenu;
};

// A level logic that records the calls it gets; LoadLocation answers true
// from its `framesToLoad`-th call on.
class RecordingLogic : public TheGame::ShellGameLogic {
public:
    RecordingLogic(GameFramework::LevelInfo* level, GameFramework::StageInfo* stage, std::vector<std::string>& calls,
                   int framesToLoad)
        : ShellGameLogic(level, stage), calls(calls), framesToLoad(framesToLoad)
    {
        calls.push_back("create");
    }
    ~RecordingLogic() override { calls.push_back("delete"); }
    bool LoadLocation() override
    {
        calls.push_back("load");
        return ++loadCalls >= framesToLoad;
    }
    void Update() override { calls.push_back("update"); }
    void Pause(int32_t state) override
    {
        calls.push_back("pause " + std::to_string(state));
        GameLogicBase::Pause(state);
    }

    std::vector<std::string>& calls;
    int framesToLoad = 1;
    int loadCalls = 0;
};

} // namespace shelltest
