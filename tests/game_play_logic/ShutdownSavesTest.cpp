/*
 * Checks what is saved when a location is left. PlanShutdownSaves turns a snapshot of flags into
 * an ordered list of steps, and RunShutdownSaves hands those steps one by one to a callback that
 * does the work. Planning writes nothing, so order can be compared as a plain vector. The full
 * plans expected here end with Variables, after the steps whose results must not fall behind them.
 * MakeDialogRecord is checked apart, as it builds the record of an open dialog.
 */
#include "game/play/logic/ShutdownSaves.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/SaveTransaction.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TheGame::SaveStep;

TEST(ShutdownSaves, LeavingDuringLoadingKeepsThePreviousProgress)
{
    // Left in stage 2: the screens are not made, no subscreen manager yet.
    TheGame::ShutdownState early;
    // The loaded flag stays at its default. Two group managers exist, yet no GroupStates step is
    // expected: that an object exists is not enough to save the location's progress.
    early.profileSceneExists = true;
    early.groupManagers = 2;
    early.locationPlayerExists = true;
    EXPECT_EQ(TheGame::PlanShutdownSaves(early),
              (std::vector<SaveStep>{SaveStep::PlayTime, SaveStep::VideoStateFile, SaveStep::ClearSavedSubscreen,
                                     SaveStep::RemoveGroupingWindows, SaveStep::Variables}));

    // Left in stage 5: the screens exist and save, still nothing of the
    // location's own progress.
    TheGame::ShutdownState late = early;
    // With these flags ClearSavedSubscreen drops out of the plan, and the diary, artefact and map
    // steps come in. SubscreenStates and InventorySubscreenStates still stay out although both
    // managers exist, because loading has not ended.
    late.diaryExists = late.artefactExists = late.mapExists = true;
    late.subscreenManagerExists = late.inventorySubscreenManagerExists = late.hudExists = true;
    EXPECT_EQ(TheGame::PlanShutdownSaves(late),
              (std::vector<SaveStep>{SaveStep::PlayTime, SaveStep::DiaryState, SaveStep::ArtefactState,
                                     SaveStep::MapState, SaveStep::VideoStateFile, SaveStep::RemoveGroupingWindows,
                                     SaveStep::Variables}));

    // What a failed save kept waits in memory: the variables are not stored
    // without it, the profile is saved with everything.
    TheGame::ShutdownState waiting = early;
    // Compared with the first plan this flag adds one step, Profile, placed directly before
    // Variables.
    waiting.unsavedProgress = true;
    EXPECT_EQ(TheGame::PlanShutdownSaves(waiting),
              (std::vector<SaveStep>{SaveStep::PlayTime, SaveStep::VideoStateFile, SaveStep::ClearSavedSubscreen,
                                     SaveStep::RemoveGroupingWindows, SaveStep::Profile, SaveStep::Variables}));

    // Sent on to another place before loading ended: the place it now
    // stands at is saved with the rest, not on its own.
    late.levelChanged = true;
    // This state has no unsavedProgress, so the added Profile step comes from levelChanged alone.
    // Together with the case above, either flag is shown to be enough by itself.
    EXPECT_EQ(TheGame::PlanShutdownSaves(late),
              (std::vector<SaveStep>{SaveStep::PlayTime, SaveStep::DiaryState, SaveStep::ArtefactState,
                                     SaveStep::MapState, SaveStep::VideoStateFile, SaveStep::RemoveGroupingWindows,
                                     SaveStep::Profile, SaveStep::Variables}));
}

TEST(ShutdownSaves, LeavingAfterLoadingWritesEverythingInOrder)
{
    TheGame::ShutdownState s;
    // All the objects exist here, so the optional steps appear and the full order of 23 steps can
    // be compared. Profile is planned although neither unsavedProgress nor levelChanged is set:
    // after loading it belongs to the normal plan.
    s.loaded = s.profileSceneExists = s.hudExists = s.diaryExists = s.artefactExists = s.mapExists = true;
    s.groupManagers = 1;
    s.collectionPieceFlight = s.locationPlayerExists = s.subscreenManagerExists = true;
    s.inventorySubscreenManagerExists = s.alternativeGameExists = s.miniGameRunning = true;
    EXPECT_EQ(TheGame::PlanShutdownSaves(s),
              (std::vector<SaveStep>{
                  SaveStep::PlayTime, SaveStep::GroupStates, SaveStep::HintSystemStates, SaveStep::UiSceneState,
                  SaveStep::DiaryState, SaveStep::ArtefactState, SaveStep::MapState, SaveStep::CollectionPieceFlight,
                  SaveStep::ScorePlates, SaveStep::GrantedBonusIds, SaveStep::ExtrasPuzzle,
                  SaveStep::CameraAnimationFile, SaveStep::VideoStateFile, SaveStep::LocationSceneState,
                  SaveStep::SubscreenStates, SaveStep::InventorySubscreenStates, SaveStep::HoAlternativeState,
                  SaveStep::RunningMiniGame, SaveStep::Inventory, SaveStep::DialogRecord,
                  SaveStep::RemoveGroupingWindows, SaveStep::Profile, SaveStep::Variables}));

    // An adventure location has no group states to write; with no mini-game
    // open there is none to close.
    s.groupManagers = 0;
    s.miniGameRunning = false;
    const auto plan = TheGame::PlanShutdownSaves(s);
    // Counting single steps keeps these checks to what is absent; the order is already covered by
    // the full comparison above.
    EXPECT_EQ(std::count(plan.begin(), plan.end(), SaveStep::GroupStates), 0);
    EXPECT_EQ(std::count(plan.begin(), plan.end(), SaveStep::RunningMiniGame), 0);
}

TEST(ShutdownSaves, AFailingFileWriteIsLoggedAndLaterSavesStillRun)
{
    testsupport::LogCapture log;
    TheGame::ShutdownState s;
    s.loaded = true;
    const auto plan = TheGame::PlanShutdownSaves(s);
    std::vector<SaveStep> ran;
    const auto failed = TheGame::RunShutdownSaves(plan, [&](SaveStep step) {
        // Recorded before the throws below, so a failing step counts as run. That lets ran be
        // compared with the whole plan, which shows that one exception does not end the loop.
        ran.push_back(step);
        if (step == SaveStep::CameraAnimationFile)
            throw VelkorEngine::FileError(L"Can't open file 'a.caf' for writing");
        if (step == SaveStep::VideoStateFile)
            throw VelkorEngine::FileError(L"Disk full");
    });
    EXPECT_EQ(ran, plan);
    EXPECT_EQ(failed, (std::vector<SaveStep>{SaveStep::CameraAnimationFile, SaveStep::VideoStateFile}));
    // Must hold before the lines below index the list. Two failing steps give two log entries, in
    // the order of the plan.
    ASSERT_EQ(log.Errors().size(), 2u);
    // The entry names the step in words and also carries the text of the exception, so both parts
    // are looked for.
    EXPECT_NE(log.Errors()[0].find(L"camera animation file"), std::wstring::npos);
    EXPECT_NE(log.Errors()[0].find(L"a.caf"), std::wstring::npos);
    EXPECT_EQ(ran.back(), SaveStep::Variables);

    // Inside the location's save a failing step fails that save as a whole,
    // and the player is told.
    testsupport::TempFolder folder;
    // Declared before the listener is set, because the listener writes into it by reference.
    std::vector<VelkorEngine::SaveFailure> told;
    VelkorEngine::SaveTransaction::SetFailureListener(
        [&](const std::vector<VelkorEngine::SaveFailure>& failures) { told = failures; });
    {
        // The transaction lives only inside this block. The steps run while it is open, and its
        // outcome is read after its destructor has finished.
        VelkorEngine::SaveTransaction save(VelkorEngine::Utf8ToWide(folder.Path()));
        // Only one step throws this time, so exactly one failure should be reported to the
        // listener.
        TheGame::RunShutdownSaves(plan, [&](SaveStep step) {
            if (step == SaveStep::CameraAnimationFile)
                throw VelkorEngine::FileError(L"Can't open file 'a.caf' for writing");
        });
    }
    // The listener is set through a static function and refers to a local vector; left in place it
    // would outlive that vector and could write to dead memory in a later test.
    VelkorEngine::SaveTransaction::SetFailureListener(nullptr);
    // Also a static query, so the result can still be asked for after the transaction object is
    // gone.
    EXPECT_FALSE(VelkorEngine::SaveTransaction::LastSucceeded());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].file, L"camera animation file");
    EXPECT_NE(told[0].cause.find(L"a.caf"), std::wstring::npos);
}

TEST(ShutdownSaves, DialogRecordResumesOnlyARunningDialog)
{
    // Only with the first argument true and the second false are the given values taken over into
    // the record.
    const auto running = TheGame::MakeDialogRecord(true, false, true, "ferryman", 3);
    EXPECT_TRUE(running.active);
    EXPECT_TRUE(running.modal);
    EXPECT_EQ(running.name, "ferryman");
    EXPECT_EQ(running.line, 3);
    // Either condition alone empties the record: the second argument being true, or the first
    // being false. Name and line are reset as well, so "x" and 1 come back as "" and 0 and nothing
    // of an ended dialog is left to resume.
    for (const auto& record :
         {TheGame::MakeDialogRecord(true, true, true, "ferryman", 3), TheGame::MakeDialogRecord(false, false, true, "x", 1)}) {
        EXPECT_FALSE(record.active);
        EXPECT_FALSE(record.modal);
        EXPECT_EQ(record.name, "");
        EXPECT_EQ(record.line, 0);
    }
}

} // namespace
