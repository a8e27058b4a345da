#pragma once
// The game's player profile and the profile list that makes it.
//
// Beside the framework's fields the profile keeps the game's own records:
// the difficulty choice, the total score and the score state, the collected
// extras-puzzle pieces and the extras-puzzle state, a narrow text, the name
// the player gave the extras-puzzle creature, the first-start flag, the
// play-mode-completed flag and the number of the highest extras-mahjong
// layout completed. They follow the framework's fields in the ".upf" file.
#include "game/ShellProfile.h"
#include "game_framework/ProfileBase.h"
#include "game_framework/ProfileManagerBase.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace SceneTools {
class SceneVariableManager;
}

namespace TheGame {

// Plates waiting to be shown and the plate and bonus ids already granted, as
// the profile file keeps them right after the total score.
struct ScoreRecord {
    struct Plate {
        std::string icon;
        int32_t points = 0;
        std::string name;
        bool addsToScore = true;
        bool operator==(const Plate&) const = default;
    };
    std::vector<Plate> pendingPlates;
    std::set<std::string> grantedPlateIds;
    std::set<std::string> grantedBonusIds;

    void Clear();
    void Save(VelkorEngine::FileBinary& file) const;
    // Empties the record, then reads it; raises FileError on a short file.
    void Load(VelkorEngine::FileBinary& file);
    bool operator==(const ScoreRecord&) const = default;
};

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

class Profile : public GameFramework::ProfileBase, public ShellProfile {
public:
    static constexpr const char* CrossGameplayVariablesFile = "data\\levels\\cross_gameplay_vars.xml";
    static constexpr const char* CrossGameplayInitVariable = "__cross_gameplay_variables_init";

    // Achievement names and targets of a new or reset profile (-1: no
    // progress counting).
    struct AchievementSeed {
        const char* name;
        int32_t target;
    };
    static const std::array<AchievementSeed, 17> Achievements;

    Profile(const std::wstring& baseFolder, int32_t mode, const std::wstring& name);

    // Clears the difficulty choice, the score state and the extras-mahjong
    // number, and seeds the achievements. The first-start flag, the total
    // score, the extras-puzzle records and the creature name are kept.
    void Reset(int32_t mode) override;
    void Write(VelkorEngine::FileBinary& file) override;
    void Read(VelkorEngine::FileBinary& file) override;

    // The game's records, in file order, after the framework's fields.
    void WriteGameRecords(VelkorEngine::FileBinary& file) const;
    void ReadGameRecords(VelkorEngine::FileBinary& file);

    void SaveSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void LoadSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void StoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void RestoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void FlushSceneStates() override {}

    // The scene-state name of the game's user-interface scene in a play mode.
    static const char* UiSceneStateName(int32_t playMode) { return playMode == BonusPlayMode ? "_ui_ce.ffs" : "_ui_se.ffs"; }

    // ShellProfile.
    int32_t GetCurrentPlayMode() const override { return currentPlayMode; }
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

    // The play modes' scene variable stores, when the profile has them; the
    // cross-play-mode copy runs between them on every write.
    virtual SceneTools::SceneVariableManager* GetPlayModeVariables(int32_t) { return nullptr; }

    struct AchievementEntry {
        std::string name;
        int32_t target = -1;
    };
    const std::vector<AchievementEntry>& GetAchievements() const { return achievements; }

    DifficultySettings difficulty;
    int32_t totalScore = 0;
    ScoreRecord score;
    ExtrasPuzzle::CollectorState collectedPieces;
    ExtrasPuzzle::State extrasPuzzle;
    std::string narrowText;
    std::wstring creatureName;
    uint32_t extrasMahjongNumber = 0;

private:
    bool firstStart = true;
    bool playModeCompleted = false;
    int32_t currentPlayMode = MainPlayMode;
    LevelIndex currentLevels[2] {};
    float playTime[2] {};
    std::vector<AchievementEntry> achievements;
};

class ProfileManager : public GameFramework::ProfileManagerBase {
public:
    using ProfileManagerBase::ProfileManagerBase;
    GameFramework::ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) override;
};

} // namespace TheGame
