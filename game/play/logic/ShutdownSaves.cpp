/*
 * Decides which saves are due when a location is left, runs them in order and reports those that
 * failed. PlanShutdownSaves turns the state into a list of steps, and RunShutdownSaves hands each
 * to the caller's function, which does the actual saving. A failed step is logged by name and the
 * run goes on, so one bad save does not cost the later ones. The dialog record is built separately
 * from the dialog's current state.
 */
#include "game/play/logic/ShutdownSaves.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/SaveTransaction.h"

#include <exception>

namespace TheGame {

const char* SaveStepName(SaveStep step)
{
    // There is no default case, so a compiler that checks enum switches can point out a new step
    // without a name. The text goes into the log messages of RunShutdownSaves.
    switch (step) {
    case SaveStep::PlayTime: return "play time";
    case SaveStep::GroupStates: return "item groups";
    case SaveStep::HintSystemStates: return "hint system";
    case SaveStep::UiSceneState: return "game UI scene";
    case SaveStep::DiaryState: return "diary";
    case SaveStep::ArtefactState: return "artefact";
    case SaveStep::MapState: return "map";
    case SaveStep::CollectionPieceFlight: return "collection piece";
    case SaveStep::ScorePlates: return "score plates";
    case SaveStep::GrantedBonusIds: return "granted bonuses";
    case SaveStep::ExtrasPuzzle: return "extras puzzle";
    case SaveStep::CameraAnimationFile: return "camera animation file";
    case SaveStep::VideoStateFile: return "video state file";
    case SaveStep::LocationSceneState: return "location scene";
    case SaveStep::SubscreenStates: return "subscreens";
    case SaveStep::ClearSavedSubscreen: return "saved subscreen";
    case SaveStep::InventorySubscreenStates: return "inventory subscreens";
    case SaveStep::HoAlternativeState: return "alternative game";
    case SaveStep::RunningMiniGame: return "running mini-game";
    case SaveStep::Inventory: return "inventory";
    case SaveStep::DialogRecord: return "dialog";
    case SaveStep::RemoveGroupingWindows: return "grouping windows";
    case SaveStep::Profile: return "profile";
    case SaveStep::Variables: return "variables";
    }
    return "?";
}

std::vector<SaveStep> PlanShutdownSaves(const ShutdownState& s)
{
    std::vector<SaveStep> plan;
    // Appends in call order, so the order of the calls below is the order in which the steps run.
    auto add = [&plan](bool when, SaveStep step) {
        if (when)
            plan.push_back(step);
    };
    add(true, SaveStep::PlayTime);
    add(s.loaded && s.profileSceneExists && s.groupManagers > 0, SaveStep::GroupStates);
    add(s.loaded, SaveStep::HintSystemStates);
    add(s.loaded && s.hudExists, SaveStep::UiSceneState);
    // The steps for the diary, artefact and map depend on the object alone, so they are planned
    // even when loading has not finished.
    add(s.diaryExists, SaveStep::DiaryState);
    add(s.artefactExists, SaveStep::ArtefactState);
    add(s.mapExists, SaveStep::MapState);
    add(s.collectionPieceFlight, SaveStep::CollectionPieceFlight);
    add(s.loaded, SaveStep::ScorePlates);
    add(s.loaded, SaveStep::GrantedBonusIds);
    add(s.loaded, SaveStep::ExtrasPuzzle);
    add(s.loaded, SaveStep::CameraAnimationFile);
    add(true, SaveStep::VideoStateFile);
    add(s.loaded && s.locationPlayerExists, SaveStep::LocationSceneState);
    add(s.loaded && s.subscreenManagerExists, SaveStep::SubscreenStates);
    // Not the plain opposite of the step above: if the manager exists but the location is not
    // loaded, neither step is planned and the saved subscreen stays as it was.
    add(!s.subscreenManagerExists, SaveStep::ClearSavedSubscreen);
    add(s.loaded && s.inventorySubscreenManagerExists, SaveStep::InventorySubscreenStates);
    add(s.alternativeGameExists, SaveStep::HoAlternativeState);
    // The open mini-game's state reaches the play mode's saved state only
    // when the game is closed: closed before the profile is saved, it is
    // written with the rest of the location in the same save.
    add(s.miniGameRunning, SaveStep::RunningMiniGame);
    add(s.loaded, SaveStep::Inventory);
    add(s.loaded, SaveStep::DialogRecord);
    add(true, SaveStep::RemoveGroupingWindows);
    // Leaving during loading still saves the profile if the level changed or progress is unsaved.
    // The step comes late so that it follows the steps that may change what it writes.
    add(s.loaded || s.levelChanged || s.unsavedProgress, SaveStep::Profile);
    add(true, SaveStep::Variables);
    return plan;
}

// The result lists failed steps in plan order and is empty if none threw. The run function should
// throw just the types caught here: another type would leave this function at once, with the
// remaining steps not run and the list lost.
std::vector<SaveStep> RunShutdownSaves(const std::vector<SaveStep>& plan, const std::function<void(SaveStep)>& run)
{
    std::vector<SaveStep> failed;
    for (SaveStep step : plan) {
        try {
            // The try block surrounds a single step, which is what lets the loop continue with the
            // next one after a failure.
            run(step);
        } catch (const VelkorEngine::FileError& error) {
            // Handlers are tried from top to bottom, so the file error stands first: a broader
            // handler above it could take the error and the open transaction would not be marked
            // as failed.
            failed.push_back(step);
            VelkorEngine::LogErrorW(L"Leaving the location: saving the " + VelkorEngine::ToWide(SaveStepName(step)) +
                                    L" failed: " + error.message);
            // A file the save could not write fails the save as a whole (the
            // file layer has usually said so already, with the cause).
            if (VelkorEngine::SaveTransaction::IsOpen() && !VelkorEngine::SaveTransaction::HasFailed())
                VelkorEngine::SaveTransaction::NoteFailure(VelkorEngine::ToWide(SaveStepName(step)), error.message);
        } catch (const VelkorEngine::Error& error) {
            // These errors are logged and listed, but the save transaction is not told about them.
            failed.push_back(step);
            VelkorEngine::LogErrorW(L"Leaving the location: saving the " + VelkorEngine::ToWide(SaveStepName(step)) +
                                    L" failed: " + error.message);
        } catch (const std::exception& error) {
            failed.push_back(step);
            VelkorEngine::LogErrorW(L"Leaving the location: saving the " + VelkorEngine::ToWide(SaveStepName(step)) +
                                    L" failed: " + VelkorEngine::ToWide(error.what()));
        }
    }
    return failed;
}

DialogRecord MakeDialogRecord(bool dialogActive, bool stopping, bool modal, const std::string& name, int32_t line)
{
    // A dialog that is already stopping is recorded as none, so its name and line are not kept.
    if (!dialogActive || stopping)
        return {};
    return {true, modal, name, line};
}

} // namespace TheGame
