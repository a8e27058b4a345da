#pragma once
// Everything a profile keeps for one play mode ("se" main, "ce" bonus): the
// current stage and level, the play time, the play mode's scene variables,
// its hint system, the two subscreen states, the inventory record, an open
// dialog, the hidden-object progress of every visited location and the
// states of mini-games.
//
// A small record lives inside the profile file (Save/Load below); the rest
// lies in the play-mode folder:
//   <location>.sif              per location record (no header)
//   _inventory.ffs              the inventory record (no header)
//   _hint_system_state.ffs      the quest graph's state (no header)
//   _variables.ffs              the scene variables ("SVMSF" file)
//   ho_alternative_state_<n>.hst  a pending hidden-object-alternative state
//   <mini-game>/base_info.mgs   each mini-game's saved state
// Every file is written through a temporary file and renamed into place, so
// a failed or interrupted save leaves the previous file whole; within a
// profile save (one transaction) the renames wait for its commit. Reading is
// lenient: a missing or damaged file leaves the record's defaults, logs the
// error and deletes nothing.
#include "quest_engine/gameplay/KeptUntilSaved.h"
#include "quest_engine/groups/ProfileScene.h"
#include "quest_engine/hints/HintSystem.h"
#include "quest_engine/inventory/InventoryRecord.h"
#include "quest_engine/minigames/HoAlternativeMinigame.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace QuestEngine {

// An open dialog at the time of the save.
struct DialogRecord {
    bool open = false;
    bool secondFlag = false;
    std::string phraseList;
    uint32_t phraseIndex = 0;

    bool operator==(const DialogRecord&) const = default;
};

// The ".sif" file of a location record: i32 current set, u32 set count, per
// set the group order (u32 count + counted strings), u32 item count and per
// item a counted name and a found byte.
struct ProfileSceneFile {
    static std::wstring PathOf(const std::wstring& folder, const std::string& locationName);
    // Writes the file; a file error is logged and the old file stays
    // (false).
    static bool Save(const std::wstring& folder, const ProfileScene& record);
    // Reads the file. A missing or damaged file is logged (missing only as
    // information) and empties the first set's group order and items; the
    // other sets stay. The set list grows to the number read, never shrinks,
    // and the current set is applied after all sets are read.
    static void Load(const std::wstring& folder, ProfileScene& record);
    // The record as the file holds it (for tests and tools).
    static void Write(VelkorEngine::FileBinary& file, const ProfileScene& record);
    static void Read(VelkorEngine::FileBinary& file, ProfileScene& record);
};

// The mini-game states of one play mode, in the play mode's folder from the
// moment the play-mode state is made: only a game whose name can be a
// folder's reaches the disk.
class PlayModeMiniGames : public MiniGameStateHolder {
public:
    using MiniGameStateHolder::MiniGameStateHolder;
    void LoadMiniGameState(MiniGameBase& game) override;
    void SaveMiniGameStates() override;
};

class GameplayState {
public:
    static constexpr const wchar_t* kInventoryFile = L"_inventory.ffs";
    static constexpr const wchar_t* kHintStateFile = L"_hint_system_state.ffs";
    static constexpr const wchar_t* kVariablesFile = L"_variables.ffs";
    static constexpr const wchar_t* kSceneFileExtension = L".sif";

    // Makes the hint system of a play mode over its variables; the default
    // reads "data\hint_system\quest_<name>.xml" and "navigation_<name>.xml".
    using HintSystemFactory =
        std::function<std::unique_ptr<HintSystem>(SceneTools::SceneVariableManager*, const std::string& name)>;

    // Folder: profile folder + "\" + name. Nothing else exists before the
    // first Clear.
    GameplayState(const std::wstring& name, const std::wstring& profileFolder);
    virtual ~GameplayState();
    GameplayState(const GameplayState&) = delete;
    GameplayState& operator=(const GameplayState&) = delete;

    // A fresh play mode in memory (every profile reset): the location
    // records, value D, cached mini-game states and a pending alternative
    // state are kept.
    void Clear();
    // A play mode started anew: `folder` is deleted with everything in it,
    // and the location records and cached mini-game states go too. The
    // dialog record and a pending alternative state are kept (the profile's
    // restart of a play mode makes a fresh state, without the old run's
    // pending alternative).
    void Reset(const std::wstring& folder);

    ProfileScene* FindProfileScene(const std::string& locationName) const;
    ProfileScene* GetProfileScene(const std::string& locationName);
    // Writes a location's record file. Until a save that wrote it commits,
    // every save of the play mode writes it again.
    void SaveProfileScene(const ProfileScene& record);
    // Whether a file of the play mode waits for a save that stores it.
    bool HasUnsavedFiles() const { return !unsavedScenes.Empty() || pendingHoAlternative != nullptr; }

    void SaveMiniGameState(const MiniGameBase& game);
    void LoadMiniGameState(MiniGameBase& game);
    void SaveMiniGameStates();
    void SaveHoAlternativeState(const HoAlternativeMinigame& game, const std::string& gameName);
    void LoadHoAlternativeState(const std::string& gameName, HoAlternativeMinigame& game);

    void SaveInventory();
    void LoadInventory();
    void SaveHintSystemState();
    void LoadHintSystemState();
    void SaveVariables();
    void LoadVariables();

    // The record inside the profile file, and the play-mode files with it.
    // Errors of the profile file itself reach the caller.
    void Save(VelkorEngine::FileBinary& file);
    void Load(VelkorEngine::FileBinary& file);

    const std::wstring& GetFolder() const { return folder; }
    const std::wstring& GetName() const { return name; }
    std::wstring FilePath(const std::wstring& fileName) const;

    // Replaces the hint system maker of every play-mode state made after.
    static void SetHintSystemFactory(HintSystemFactory factory);

    std::wstring folder;
    std::wstring name;
    uint32_t currentStage = 0;
    uint32_t currentLevel = 0;
    float valueC = 1.0f;
    uint32_t valueD = 0;
    float playTime = 0.0f;
    bool completed = false;
    std::unique_ptr<InventoryRecord> inventory;
    std::unique_ptr<SceneTools::SceneVariableManager> variables;
    std::unique_ptr<SubscreenManagerState> subscreenState;
    std::unique_ptr<SubscreenManagerState> closeUpState;
    std::unique_ptr<HoAlternativeMinigameState> pendingHoAlternative;
    // The game (place) name the pending state was kept under.
    std::string pendingHoAlternativeName;
    std::wstring pendingHoAlternativePath;
    std::unique_ptr<HintSystem> hintSystem;
    std::unique_ptr<DialogRecord> dialog;
    PlayModeMiniGames miniGames;
    std::vector<std::unique_ptr<ProfileScene>> profileScenes;

private:
    void MakeHintSystem();

    // Location records whose file no save has stored yet.
    KeptUntilSaved<std::string, bool> unsavedScenes;
    // Counts the pending alternative states, so a save's end drops only the
    // one it stored.
    uint64_t hoAlternativeCount = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace QuestEngine
