#pragma once
// What a location writes when its game logic goes away, in the order it is
// written. Most progress is written only when loading had completed; the play
// time, the screens that exist, the video state, the clearing of the saved
// subscreen and the variables are written always, and the profile with them
// whenever progress of a failed save waits. The plan is data, so the
// order can be checked without a location, and running it survives a failing
// writer: each step's error is logged and the later saves still happen.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TheGame {

enum class SaveStep {
    PlayTime,
    GroupStates, // group order and found flags, then the scene file
    HintSystemStates,
    UiSceneState,
    DiaryState,
    ArtefactState,
    MapState,
    CollectionPieceFlight, // the piece in flight is counted as found
    ScorePlates,
    GrantedBonusIds,
    ExtrasPuzzle,
    CameraAnimationFile, // place + "_animation.caf"
    VideoStateFile,      // "full_screen_video_state_" + place + ".fvs"
    LocationSceneState,  // flushed, then saved under the place
    SubscreenStates,
    ClearSavedSubscreen, // no subscreen manager: the saved current one goes
    InventorySubscreenStates,
    HoAlternativeState,
    RunningMiniGame, // closed, its state kept for the profile's save
    Inventory,
    DialogRecord,
    RemoveGroupingWindows, // all seven
    Profile,
    Variables,
};

const char* SaveStepName(SaveStep step);

// What exists when the game logic is destroyed.
struct ShutdownState {
    bool loaded = false;
    bool profileSceneExists = false;
    int32_t groupManagers = 0;
    bool hudExists = false;
    bool diaryExists = false;
    bool artefactExists = false;
    bool mapExists = false;
    bool collectionPieceFlight = false;
    bool locationPlayerExists = false;
    bool subscreenManagerExists = false;
    bool inventorySubscreenManagerExists = false;
    bool alternativeGameExists = false;
    // A mini-game is open (its close-up shown) as the location ends.
    bool miniGameRunning = false;
    // The player moved on to another place: the profile holding it is saved
    // with the place's states, also when the place never finished loading.
    bool levelChanged = false;
    // Something a failed save could not store waits in memory: a save of
    // the variables (or any file) alone would store progress beside a disk
    // that lacks the rest of it, so the profile is saved with everything.
    bool unsavedProgress = false;
};

std::vector<SaveStep> PlanShutdownSaves(const ShutdownState& state);

// Runs every step through `run`; an error of one step is logged with the
// step's name and the next steps still run. The caller runs the plan inside
// one save transaction: a file error of a step fails that save as a whole.
// Returns the steps that failed.
std::vector<SaveStep> RunShutdownSaves(const std::vector<SaveStep>& plan,
                                       const std::function<void(SaveStep)>& run);

// The dialog a gameplay keeps: resumed on the next visit when active.
struct DialogRecord {
    bool active = false;
    bool modal = false;
    std::string name;
    int32_t line = 0;
};
// Written from a running dialog, also one fading between two phrases; a
// dialog that is stopping (or none) clears the record, so it is not resumed.
DialogRecord MakeDialogRecord(bool dialogActive, bool stopping, bool modal, const std::string& name,
                              int32_t line);

} // namespace TheGame
