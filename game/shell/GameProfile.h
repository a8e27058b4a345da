#pragma once
// The game's player profile and the profile list that makes it.
//
// The profile is a hidden-object profile (two play modes with their saved
// progress, the achievements, the difficulty choice, the scene-state cache)
// with the game's own records added: the total score and the score state,
// the collected extras-puzzle pieces and the extras-puzzle state, a narrow
// text, the name the player gave the extras-puzzle creature, the first-start
// flag and the number of the highest extras-mahjong layout completed. In the
// ".upf" file they follow the play-mode records and the framework's fields.
#include "game/shell/ScoreState.h"
#include "game/shell/ShellProfile.h"
#include "game_framework/ProfileManagerBase.h"
#include "quest_engine/profile/ProfileHOG.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace SceneTools {
class SceneVariableManager;
}

namespace TheGame {

namespace ExtrasPuzzle {

// Entry i is non-zero when piece i has been collected.
struct CollectorState {
    static constexpr std::size_t PieceCount = 45;
    std::vector<uint32_t> pieces;

    bool IsCollected(std::size_t piece) const { return piece < pieces.size() && pieces[piece] != 0; }
    // Marks a piece; the list takes its full length on the first piece.
    void Collect(std::size_t piece);
    bool operator==(const CollectorState&) const = default;
};

// Kept, saved and loaded as it stands; the game logic gives it its meaning.
struct State {
    bool flag = false;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::vector<int32_t> third;
    int32_t value = 0;
    bool operator==(const State&) const = default;
};

} // namespace ExtrasPuzzle

// The variables of "data\levels\cross_gameplay_vars.xml" (the attribute
// "name" of every element under the root, in document order); empty when the
// file does not exist. A read failure is fatal with the file error's message.
std::vector<std::string> LoadCrossGameplayVariableNames();

// Keeps the listed variables equal in the two play modes' stores. The first
// time (the current store's "__cross_gameplay_variables_init" empty) the
// init variable is set and the values flow from the other store into the
// current one; afterwards from the current store into the other.
void CopyCrossGameplayVariables(SceneTools::SceneVariableManager& current, SceneTools::SceneVariableManager& other,
                                const std::vector<std::string>& names);

class Profile : public QuestEngine::ProfileHOG, public ShellProfile {
public:
    static constexpr const char* CrossGameplayVariablesFile = "data\\levels\\cross_gameplay_vars.xml";
    static constexpr const char* CrossGameplayInitVariable = "__cross_gameplay_variables_init";
    // The diary's scene state; a play mode whose variables say it was saved
    // must have it.
    static constexpr const char* DiarySceneName = "diary";
    static constexpr const char* DiarySavedVariable = "_diary_saved_";
    static constexpr const char* DiaryOpenVariable = "_profile_diary_state_diary";

    // Achievement names and targets of a new or reset profile (-1: no
    // progress counting).
    struct AchievementSeed {
        const char* name;
        int32_t target;
    };
    static const std::array<AchievementSeed, 17> Achievements;

    Profile(const std::wstring& baseFolder, int32_t mode, const std::wstring& name);

    // Clears the play modes, the difficulty choice, the score state and the
    // extras-mahjong number, and seeds the achievements. The first-start
    // flag, the total score, the extras-puzzle records and the creature name
    // are kept.
    void Reset(int32_t mode) override;
    void Write(VelkorEngine::FileBinary& file) override;
    // After the records: a play mode whose diary was saved but whose diary
    // scene state cannot be read keeps the rest of its progress; its diary
    // starts closed and unsaved again (logged as a warning).
    void Read(VelkorEngine::FileBinary& file) override;

    // The game's records, in file order, after the framework's fields.
    void WriteGameRecords(VelkorEngine::FileBinary& file) const;
    void ReadGameRecords(VelkorEngine::FileBinary& file);

    // The scene-state name of the game's user-interface scene in a play mode.
    static const char* UiSceneStateName(int32_t playMode) { return playMode == BonusPlayMode ? "_ui_ce.ffs" : "_ui_se.ffs"; }
    void SaveUiSceneState(SceneTools::ScenePlayer* player) { SaveSceneState(player, UiSceneStateName(GetCurrentPlayMode())); }
    void LoadUiSceneState(SceneTools::ScenePlayer* player) { LoadSceneState(player, UiSceneStateName(GetCurrentPlayMode())); }

    // ShellProfile.
    int32_t GetCurrentPlayMode() const override { return int32_t(GetCurrentMode()); }
    void SetCurrentPlayMode(int32_t playMode) override;
    LevelIndex GetCurrentLevel(int32_t playMode) const override;
    void SetCurrentLevel(int32_t playMode, const LevelIndex& level) override;
    void SetPlayModeCompleted(bool completed) override { playModeCompleted = completed; }
    bool IsPlayModeCompleted() const { return playModeCompleted; }
    bool IsFirstStart() const override { return firstStart; }
    void SetFirstStart(bool value) override { firstStart = value; }
    int32_t UpdateProgress(int32_t playMode) override;
    float GetPlayTime(int32_t playMode) const override;
    void AddPlayTime(int32_t playMode, float seconds);
    int32_t GetTotalScore() const override { return totalScore; }
    void AddScore(int32_t points) { totalScore = int32_t(uint32_t(totalScore) + uint32_t(points)); }
    DifficultySettings& GetDifficulty() override { return difficulty; }

    // A play mode's scene variable store; the cross-play-mode copy runs
    // between the two on every write.
    virtual SceneTools::SceneVariableManager* GetPlayModeVariables(int32_t playMode);

    int32_t totalScore = 0;
    ScoreState score;
    ExtrasPuzzle::CollectorState collectedPieces;
    ExtrasPuzzle::State extrasPuzzle;
    std::string narrowText;
    std::wstring creatureName;
    uint32_t extrasMahjongNumber = 0;

private:
    QuestEngine::GameplayState* Gameplay(int32_t playMode) const
    {
        return GetGameplay(playMode == BonusPlayMode ? BonusMode : MainMode);
    }
    void CheckDiary(int32_t playMode);

    bool firstStart = true;
};

class ProfileManager : public GameFramework::ProfileManagerBase {
public:
    using ProfileManagerBase::ProfileManagerBase;
    GameFramework::ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) override;
};

} // namespace TheGame
