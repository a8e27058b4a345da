#pragma once
// The profile of a hidden-object game: the framework's profile plus two
// play modes with their own saved progress (main "se" and bonus "ce",
// sub-folders of the profile folder), the achievements
// ("_achievements.ffs" in the profile folder), the difficulty record and a
// cache of scene-player states kept between the closing and reopening of
// child scenes.
//
// A scene state written by a save that did not commit stays in memory: the
// scene is loaded from it, and every profile save writes it again until one
// commits it.
//
// A profile save is one transaction (engine/files/SaveTransaction.h) and
// writes, in order: the main play-mode record (and its
// files), the bonus play-mode record (and its files), the achievements file,
// then the framework's fields with the folder checksum, which therefore
// covers the achievements file just written. Loading reads in the same
// order.
#include "game_framework/ProfileBase.h"
#include "quest_engine/achievements/AchievementManager.h"
#include "quest_engine/profile/DifficultySettings.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/gameplay/KeptUntilSaved.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace QuestEngine {

class ProfileHOG : public GameFramework::ProfileBase, public SceneTools::SceneStateKeeper {
public:
    static constexpr uint32_t MainMode = 0;
    static constexpr uint32_t BonusMode = 1;
    static constexpr const wchar_t* kMainFolder = L"se";
    static constexpr const wchar_t* kBonusFolder = L"ce";
    static constexpr const wchar_t* kSceneStateExtension = L".scf";

    ProfileHOG(const std::wstring& baseFolder, int32_t mode, const std::wstring& name);
    // Writes every cached scene state first.
    ~ProfileHOG() override;

    void Reset(int32_t mode) override;
    void SaveSceneState(SceneTools::ScenePlayer* player, const std::string& name) override;
    void LoadSceneState(SceneTools::ScenePlayer* player, const std::string& name) override;
    void StoreSceneState(SceneTools::ScenePlayer* player, const std::string& name) override;
    void RestoreSceneState(SceneTools::ScenePlayer* player, const std::string& name) override;
    void FlushSceneStates() override;
    void Write(VelkorEngine::FileBinary& file) override;
    void Read(VelkorEngine::FileBinary& file) override;

    uint32_t GetCurrentMode() const { return currentMode; }
    // Switching the play mode first writes the cached scene states into the
    // folder of the mode being left, so they never leak into the other one.
    void SetCurrentMode(uint32_t mode);
    GameplayState* GetCurrentGameplay() const;
    GameplayState* GetGameplay(uint32_t mode) const { return mode == BonusMode ? bonus.get() : main.get(); }
    SceneTools::SceneVariableManager* GetCurrentVariables() const;
    // Stores the pair and saves the profile only when it changed.
    void SetCurrentLevel(uint32_t stage, uint32_t level);
    // Stores the pair without saving (leaving a place saves it together
    // with the place's states); true when it changed.
    bool StoreCurrentLevel(uint32_t stage, uint32_t level);
    // Whether a scene state waits for a save that commits it.
    bool HasUnsavedSceneStates() const { return !unsavedStates.Empty(); }
    // Whether anything a save could not store waits for the next profile
    // save: a save of some files alone would then store them beside
    // progress the disk does not hold yet.
    bool HasUnsavedProgress() const override
    {
        return HasUnsavedProfile() || HasUnsavedSceneStates() || !keptFiles.Empty() || main->HasUnsavedFiles() ||
               bonus->HasUnsavedFiles();
    }
    // A whole file of a play-mode folder written from a state that goes
    // away with its owner (a place's camera animation, its video state):
    // `write` writes `state` to `path` (true when written; a file error may
    // reach the caller). Kept like the scene states until a save that wrote
    // it commits; FindKeptFile answers the state meanwhile.
    bool WriteKeptFile(const std::wstring& path, std::shared_ptr<void> state, std::function<bool()> write);
    template <class State>
    State* FindKeptFile(const std::wstring& path)
    {
        KeptFile* kept = keptFiles.Find(path);
        return kept != nullptr ? static_cast<State*>(kept->state.get()) : nullptr;
    }
    // The current play mode's folder, created when missing. When that fails
    // ("Error creating folder '<path>'!") the error fails the open save (or
    // is logged outside a save) and the path is still returned: the files
    // there then fail to be written or are not found, and the game goes on.
    std::wstring GetGameplayFolder();
    // A play mode started anew: its folder is deleted and the profile saved,
    // both in one save.
    // The scene-state cache is emptied without writing, and a pending
    // alternative board of the old run stays with it, so no state of the
    // old run comes back. The new run replaces the old one in memory only
    // when that save commits: after a roll-back the old run plays on, as the
    // disk still holds it.
    void ResetMainGameplay();
    void ResetBonusGameplay();
    void SaveMiniGameState(const MiniGameBase& game);
    // The achievements file; file errors reach the caller.
    void SaveAchievements();
    // A missing or damaged achievements file keeps the defaults with a
    // logged message; the profile still loads.
    void LoadAchievements();
    // Opens the scene file of the name in the given play mode's folder
    // behind its verified header; a missing or bad file raises FileError.
    void CheckSceneStateFile(const std::wstring& name, uint32_t mode);

    AchievementManager* GetAchievements() const { return achievements.get(); }
    // Logs that a saved scene state was not applied and the scene plays on fresh.
    static void ReportRefusedState(const std::wstring& name, const std::wstring& path);
    std::wstring SceneStatePath(const std::wstring& name);
    std::wstring AchievementsPath() const;

    DifficultySettings difficulty;
    bool playModeCompleted = false;
    std::map<std::wstring, std::unique_ptr<SceneTools::SceneState>> sceneStates;

protected:
    uint32_t currentMode = MainMode;
    std::unique_ptr<AchievementManager> achievements;
    std::unique_ptr<GameplayState> main;
    std::unique_ptr<GameplayState> bonus;

private:
    void ResetGameplay(uint32_t mode);
    std::wstring GameplayFolder(uint32_t mode);
    // Writes a scene state of a play mode's folder and keeps it until a save
    // that wrote it commits.
    void WriteSceneState(uint32_t mode, const std::wstring& name, std::unique_ptr<SceneTools::SceneState> state);

    using StateKey = std::pair<uint32_t, std::wstring>;
    KeptUntilSaved<StateKey, std::shared_ptr<SceneTools::SceneState>> unsavedStates;
    struct KeptFile {
        std::shared_ptr<void> state;
        std::function<bool()> write;
    };
    KeptUntilSaved<std::wstring, KeptFile> keptFiles;
    // Guards the callbacks of a reset's save against a profile gone before it ends.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace QuestEngine
