/*
 * Holds the progress of one play mode and stores it as a main record plus separate files in the
 * mode's folder. The record carries numbers, location names and screen states; locations,
 * inventory, quest graph, variables and mini-games have files of their own. Save and Load must
 * treat the record's fields in the same order. A file error in a location, inventory or
 * quest-graph file is logged and the rest goes on, while one in the record itself reaches the
 * caller. The hint system points at the variables, so the two are replaced together.
 */
#include "quest_engine/gameplay/GameplayState.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/files/PreviousCopy.h"
#include "engine/files/SaveTransaction.h"
#include "quest_engine/gameplay/SavedName.h"

#include <cmath>
#include <filesystem>
#include <utility>

namespace QuestEngine {

using VelkorEngine::FileBinary;

namespace {

// One factory shared by all play modes. Being local to the function, it exists at the first call
// whatever the order in which static objects are set up. While it is empty, MakeHintSystem builds
// a plain HintSystem.
GameplayState::HintSystemFactory& Factory()
{
    static GameplayState::HintSystemFactory factory;
    return factory;
}

// A file a save wrote counts from then on, while it still waits for the
// save's commit or for a rename a failed save left to the next one.
bool DiskFileExists(const std::wstring& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(VelkorEngine::SaveTransaction::ReadPath(VelkorEngine::ToOsPath(path)), ec);
}

// A count whose smallest encoding (bytesEach per element) does not fit in
// the bytes left cannot be genuine.
void CheckCount(FileBinary& file, uint32_t count, uint32_t bytesEach)
{
    // The product is taken in 64 bits: 536870912 elements of 8 bytes make 4294967296, which would
    // wrap to 0 in 32 bits and pass. An exact fit is accepted.
    if (uint64_t(count) * bytesEach > file.GetRemaining())
        throw VelkorEngine::FileError(L"Incorrect '" + file.GetPath() + L"' file format");
}

void WriteStringList(FileBinary& file, const std::vector<std::string>& list)
{
    VelkorEngine::WriteU32(file, uint32_t(list.size()));
    for (const std::string& text : list)
        VelkorEngine::WriteCountedString(file, text);
}

std::vector<std::string> ReadStringList(FileBinary& file)
{
    const uint32_t count = VelkorEngine::ReadU32(file);
    // Even an empty string takes its count byte, hence 1. The check stands before the list is
    // allocated, so a damaged count cannot ask for a huge amount of memory.
    CheckCount(file, count, 1);
    std::vector<std::string> list(count);
    for (std::string& text : list)
        text = VelkorEngine::ReadCountedString(file);
    return list;
}

void WriteSubscreenState(FileBinary& file, const SubscreenManagerState& state)
{
    VelkorEngine::WriteCountedString(file, state.currentName);
    VelkorEngine::WriteCountedString(file, state.parentName);
    VelkorEngine::WriteU32(file, state.values[0]);
    VelkorEngine::WriteU32(file, state.values[1]);
}

void ReadSubscreenState(FileBinary& file, SubscreenManagerState& state)
{
    state.currentName = VelkorEngine::ReadCountedString(file);
    state.parentName = VelkorEngine::ReadCountedString(file);
    state.values[0] = VelkorEngine::ReadU32(file);
    state.values[1] = VelkorEngine::ReadU32(file);
}

void LogFileError(const std::wstring& what, const VelkorEngine::FileError& error)
{
    VelkorEngine::LogErrorW(what + L": " + error.message);
}

// Writes one file of the play-mode folder through a temporary file: on any
// error the temporary file is dropped, the old file stays, and the error is
// logged.
template <class Body>
bool WriteWhole(const std::wstring& path, Body body)
{
    // The inner block discards the temporary file on any exception; the outer one turns a
    // FileError into false. Other exceptions still reach the caller after the discard. When
    // opening fails there is no file to discard, only an error to log.
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
        try {
            body(*file);
            file->Commit();
        } catch (...) {
            file->Discard();
            throw;
        }
    } catch (const VelkorEngine::FileError& error) {
        LogFileError(L"Failed to save '" + path + L"'", error);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Location records

std::wstring ProfileSceneFile::PathOf(const std::wstring& folder, const std::string& locationName)
{
    // Joins the name as given; Save and Load test it with IsSafeFileName before they call this.
    return folder + L"\\" + VelkorEngine::ToWide(locationName) + GameplayState::kSceneFileExtension;
}

void ProfileSceneFile::Write(FileBinary& file, const ProfileScene& record)
{
    VelkorEngine::WriteI32(file, int32_t(record.current));
    VelkorEngine::WriteU32(file, uint32_t(record.sets.size()));
    for (const ProfileScene::Set& set : record.sets) {
        WriteStringList(file, set.groupOrder);
        VelkorEngine::WriteU32(file, uint32_t(set.items.size()));
        for (const auto& [item, found] : set.items) {
            VelkorEngine::WriteCountedString(file, item);
            VelkorEngine::WriteBool(file, found);
        }
    }
}

// Everything is parsed into local sets first, so a file cut short throws while the record still
// holds its old content.
void ProfileSceneFile::Read(FileBinary& file, ProfileScene& record)
{
    const int32_t current = VelkorEngine::ReadI32(file);
    const uint32_t count = VelkorEngine::ReadU32(file);
    // A set takes at least its two counts.
    CheckCount(file, count, 8);
    std::vector<ProfileScene::Set> sets(count);
    for (ProfileScene::Set& set : sets) {
        set.groupOrder = ReadStringList(file);
        const uint32_t items = VelkorEngine::ReadU32(file);
        // An item takes at least two bytes: the count byte of its name and its found flag.
        CheckCount(file, items, 2);
        set.items.resize(items);
        for (auto& [item, found] : set.items) {
            item = VelkorEngine::ReadCountedString(file);
            found = VelkorEngine::ReadBool(file);
        }
    }
    // The list grows to the sets read and never shrinks.
    if (record.sets.size() < sets.size())
        record.sets.resize(sets.size());
    // With 3 sets in the record and 2 in the file, sets 0 and 1 are replaced and set 2 keeps its
    // content.
    for (std::size_t i = 0; i < sets.size(); ++i)
        record.sets[i] = std::move(sets[i]);
    // A negative index is out of range like any other.
    record.SetCurrent(current < 0 ? uint32_t(record.sets.size()) : uint32_t(current));
}

bool ProfileSceneFile::Save(const std::wstring& folder, const ProfileScene& record)
{
    // A bad name gives false just as a failed write does; SaveProfileScene tells them apart by
    // testing the name again.
    if (!IsSafeFileName(record.locationName)) {
        VelkorEngine::LogErrorW(L"Location name '" + VelkorEngine::ToWide(record.locationName) +
                                L"' cannot name a file, its state is not saved");
        return false;
    }
    return WriteWhole(PathOf(folder, record.locationName), [&](FileBinary& file) { Write(file, record); });
}

void ProfileSceneFile::Load(const std::wstring& folder, ProfileScene& record)
{
    // The fallback when nothing can be loaded: at least one set exists and the first one is empty.
    // Further sets are not touched.
    auto emptyFirst = [&] {
        if (record.sets.empty())
            record.sets.resize(1);
        record.sets[0].groupOrder.clear();
        record.sets[0].items.clear();
    };
    if (!IsSafeFileName(record.locationName)) {
        emptyFirst();
        return;
    }
    const std::wstring path = PathOf(folder, record.locationName);
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
        Read(*file, record);
    } catch (const VelkorEngine::FileError& error) {
        // A file that does not exist is taken as normal and not logged; one that is there but
        // cannot be read is. Both end with the empty first set.
        if (DiskFileExists(path))
            LogFileError(L"Failed to load '" + path + L"'", error);
        emptyFirst();
    }
}

// ---------------------------------------------------------------------------
// Play-mode state

GameplayState::GameplayState(const std::wstring& name, const std::wstring& profileFolder)
    : folder(profileFolder + L"\\" + name), name(name), valueC(0.0f), miniGames(folder)
{
}

GameplayState::~GameplayState() = default;

// Affects hint systems made from now on; one already made stays in use. An empty factory brings
// back the plain HintSystem.
void GameplayState::SetHintSystemFactory(HintSystemFactory factory) { Factory() = std::move(factory); }

std::wstring GameplayState::FilePath(const std::wstring& fileName) const { return folder + L"\\" + fileName; }

// The hint system gets the raw pointer of the current variables, so this must run after the
// variables are replaced, never before. The mode name selects its quest and navigation files.
void GameplayState::MakeHintSystem()
{
    hintSystem.reset();
    const std::string mode = VelkorEngine::ToNarrow(name);
    if (Factory())
        hintSystem = Factory()(variables.get(), mode);
    else
        hintSystem = std::make_unique<HintSystem>(variables.get(), HintSystem::QuestFilePath(mode),
                                                  HintSystem::NavigationFilePath(mode));
}

// Starts afresh in memory without touching the disk. Location records, mini-game states and valueD
// stay as they are; Reset clears those as well.
void GameplayState::Clear()
{
    inventory = std::make_unique<InventoryRecord>();
    currentStage = 0;
    currentLevel = 0;
    playTime = 0.0f;
    valueC = 1.0f;
    completed = false;
    // The hint system reads the variables: it goes before them.
    hintSystem.reset();
    variables = std::make_unique<SceneTools::SceneVariableManager>();
    subscreenState = std::make_unique<SubscreenManagerState>();
    closeUpState = std::make_unique<SubscreenManagerState>();
    MakeHintSystem();
    dialog = std::make_unique<DialogRecord>();
}

// Removes the folder it is given and empties the state in memory. A failed removal is logged and
// the reset goes on. An existing dialog record keeps its content; a new one is made only when
// there is none.
void GameplayState::Reset(const std::wstring& folderPath)
{
    inventory = std::make_unique<InventoryRecord>();
    // Within an open save the folder goes at its commit, together with the
    // files that replace it.
    if (!VelkorEngine::SaveTransaction::RemoveInSave(VelkorEngine::ToOsPath(folderPath)))
        VelkorEngine::LogErrorW(L"The play-mode folder '" + folderPath + L"' could not be removed");
    if (VelkorEngine::FileManager::instance != nullptr)
        VelkorEngine::FileManager::instance->ForgetFolderCache();
    currentStage = 0;
    currentLevel = 0;
    valueD = 0;
    playTime = 0.0f;
    valueC = 1.0f;
    completed = false;
    hintSystem.reset();
    variables = std::make_unique<SceneTools::SceneVariableManager>();
    MakeHintSystem();
    subscreenState = std::make_unique<SubscreenManagerState>();
    closeUpState = std::make_unique<SubscreenManagerState>();
    // Pointers obtained from GetProfileScene or FindProfileScene are invalid from here on. The
    // list of unsaved locations is emptied together with the records it names.
    profileScenes.clear();
    unsavedScenes.Clear();
    miniGames.states.clear();
    if (!dialog)
        dialog = std::make_unique<DialogRecord>();
}

ProfileScene* GameplayState::FindProfileScene(const std::string& locationName) const
{
    for (const auto& record : profileScenes)
        if (record->locationName == locationName)
            return record.get();
    return nullptr;
}

// Finds the record or appends a new one, so the result is never null. Records are allocated one by
// one, so their addresses hold when the list grows.
ProfileScene* GameplayState::GetProfileScene(const std::string& locationName)
{
    if (ProfileScene* record = FindProfileScene(locationName))
        return record;
    profileScenes.push_back(std::make_unique<ProfileScene>(locationName));
    return profileScenes.back().get();
}

// Writes the location's file at once instead of waiting for Save. The outcome is noted in
// unsavedScenes, through which Save writes a failed location again.
void GameplayState::SaveProfileScene(const ProfileScene& record)
{
    const bool written = ProfileSceneFile::Save(folder, record);
    // A name that cannot be a file never becomes one: nothing to keep.
    if (written || IsSafeFileName(record.locationName))
        unsavedScenes.Written(record.locationName, true, written);
}

void GameplayState::SaveMiniGameState(const MiniGameBase& game) { miniGames.SaveMiniGameState(game); }

void GameplayState::LoadMiniGameState(MiniGameBase& game) { miniGames.LoadMiniGameState(game); }

void GameplayState::SaveMiniGameStates() { miniGames.SaveMiniGameStates(); }

// A game whose name cannot be a folder is passed on only when a state for it is already held in
// memory; otherwise the game stays as it is.
void PlayModeMiniGames::LoadMiniGameState(MiniGameBase& game)
{
    // A name that cannot be a folder never reaches the disk.
    if (!IsSafeFileName(game.name) && !FindState(game.name))
        return;
    MiniGameStateHolder::LoadMiniGameState(game);
}

void PlayModeMiniGames::SaveMiniGameStates()
{
    for (const auto& [gameName, state] : states) {
        if (!IsSafeFileName(gameName)) {
            VelkorEngine::LogErrorW(L"Mini-game name '" + VelkorEngine::ToWide(gameName) +
                                    L"' cannot name a folder, its state is not saved");
            continue;
        }
        state->Save(JoinFolder(folder, VelkorEngine::ToWide(gameName)));
    }
}

// Takes a snapshot of the board in memory; the file is written by the next Save. One snapshot can
// wait at a time, so a call for another game replaces it. For the name "desk" the file is
// "ho_alternative_state_desk.hst". The counter marks each snapshot, so that a callback left by an
// earlier Save can tell whether its own is still the pending one.
void GameplayState::SaveHoAlternativeState(const HoAlternativeMinigame& game, const std::string& gameName)
{
    pendingHoAlternative.reset();
    pendingHoAlternativePath.clear();
    ++hoAlternativeCount;
    std::unique_ptr<HoAlternativeMinigameState> state(game.CreateState());
    // Filled before it becomes the pending state, so an exception here leaves nothing pending
    // rather than a half-filled state.
    game.SaveToState(*state);
    pendingHoAlternative = std::move(state);
    pendingHoAlternativeName = gameName;
    pendingHoAlternativePath = FilePath(L"ho_alternative_state_" + VelkorEngine::ToWide(gameName) + L".hst");
    if (!IsSafeFileName(gameName)) {
        // Still applied in memory; it just never becomes a file.
        VelkorEngine::LogErrorW(L"Game name '" + VelkorEngine::ToWide(gameName) + L"' cannot name a file");
        pendingHoAlternativePath.clear();
    }
}

void GameplayState::LoadHoAlternativeState(const std::string& gameName, HoAlternativeMinigame& game)
{
    // The pending state belongs to the place that kept it; another place's
    // board reads its own file.
    if (pendingHoAlternative && pendingHoAlternativeName == gameName) {
        // The pending state is at least as new as the file, so it wins. It is not used up here and
        // still waits for Save.
        game.LoadFromState(*pendingHoAlternative);
        return;
    }
    if (!IsSafeFileName(gameName))
        return;
    const std::wstring path = FilePath(L"ho_alternative_state_" + VelkorEngine::ToWide(gameName) + L".hst");
    if (!DiskFileExists(path))
        return;
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
        // The board receives the state only after the whole file was read, so a file error leaves
        // the board as it was. The game creates the state object itself, which keeps the two types
        // matched.
        std::unique_ptr<HoAlternativeMinigameState> state(game.CreateState());
        state->Load(*file);
        game.LoadFromState(*state);
    } catch (const VelkorEngine::FileError& error) {
        LogFileError(L"Failed to load '" + path + L"'", error);
    }
}

void GameplayState::SaveInventory()
{
    if (!inventory)
        return;
    try {
        inventory->Save(FilePath(kInventoryFile));
    } catch (const VelkorEngine::FileError& error) {
        LogFileError(L"Failed to save '" + FilePath(kInventoryFile) + L"'", error);
    }
}

void GameplayState::LoadInventory()
{
    const std::wstring path = FilePath(kInventoryFile);
    // A failed read may have filled part of this record, so it is thrown away and an empty one
    // takes its place. A missing file thus gives an empty inventory without a log entry. The old
    // record is replaced in either case, which invalidates pointers to it.
    auto read = std::make_unique<InventoryRecord>();
    try {
        read->Load(path);
    } catch (const VelkorEngine::FileError& error) {
        if (DiskFileExists(path))
            LogFileError(L"Failed to load '" + path + L"'", error);
        read = std::make_unique<InventoryRecord>();
    }
    inventory = std::move(read);
}

void GameplayState::SaveHintSystemState()
{
    if (!hintSystem || !hintSystem->GetQuestGraph())
        return;
    WriteWhole(FilePath(kHintStateFile), [&](FileBinary& file) { hintSystem->GetQuestGraph()->SaveState(file); });
}

// Without a file the quest graph keeps the state it has.
void GameplayState::LoadHintSystemState()
{
    if (!hintSystem || !hintSystem->GetQuestGraph())
        return;
    const std::wstring path = FilePath(kHintStateFile);
    if (!DiskFileExists(path))
        return;
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
        hintSystem->GetQuestGraph()->LoadState(*file);
    } catch (const VelkorEngine::FileError& error) {
        LogFileError(L"Failed to load '" + path + L"'", error);
    }
}

void GameplayState::SaveVariables()
{
    if (!variables)
        return;
    SceneTools::SceneVariableManagerState state;
    variables->SaveState(state);
    const std::wstring path = FilePath(kVariablesFile);
    // The quest flags are kept twice: a damaged file must not reset them
    // while the scene states, inventory and score beside them stay.
    try {
        // This has to come before SaveToFile replaces the file. The function passed in tells
        // whether a file loads, trying it on a throwaway state so that the live variables are not
        // touched. A file error here is logged and the new file is still written.
        VelkorEngine::KeepPreviousCopy(path, [](const std::wstring& file) {
            SceneTools::SceneVariableManagerState kept;
            return kept.LoadFromFile(file);
        });
    } catch (const VelkorEngine::FileError& error) {
        LogFileError(L"Failed to save '" + VelkorEngine::PreviousCopyPath(path) + L"'", error);
    }
    // The state file logs its own failure and leaves the old file.
    state.SaveToFile(path);
}

// Files are read into a separate state, and the live variables change only when a load succeeded;
// otherwise they keep their values.
void GameplayState::LoadVariables()
{
    if (!variables)
        return;
    SceneTools::SceneVariableManagerState state;
    if (VelkorEngine::LoadWithPreviousCopy(FilePath(kVariablesFile),
                                           [&state](const std::wstring& file) { return state.LoadFromFile(file); }))
        variables->LoadState(state);
}

void GameplayState::Save(FileBinary& file)
{
    SaveMiniGameStates();
    VelkorEngine::WriteU32(file, currentStage);
    VelkorEngine::WriteU32(file, currentLevel);
    VelkorEngine::WriteF32(file, valueC);
    VelkorEngine::WriteU32(file, valueD);
    VelkorEngine::WriteF32(file, playTime);
    VelkorEngine::WriteBool(file, completed);
    VelkorEngine::WriteU32(file, uint32_t(profileScenes.size()));
    // Only the names go into the record; Load uses them to find each location's own file.
    for (const auto& record : profileScenes)
        VelkorEngine::WriteCountedString(file, record->locationName);
    // Default values stand in for a state that does not exist, so these fields are written in
    // every record and Load can read them without a condition.
    const SubscreenManagerState empty;
    WriteSubscreenState(file, subscreenState ? *subscreenState : empty);
    WriteSubscreenState(file, closeUpState ? *closeUpState : empty);
    const DialogRecord noDialog;
    const DialogRecord& open = dialog ? *dialog : noDialog;
    VelkorEngine::WriteBool(file, open.open);
    VelkorEngine::WriteBool(file, open.secondFlag);
    VelkorEngine::WriteCountedString(file, open.phraseList);
    VelkorEngine::WriteU32(file, open.phraseIndex);

    // Location records an earlier save could not store go with this one.
    unsavedScenes.EraseIf([this](const std::string& location, bool) { return FindProfileScene(location) == nullptr; });
    // Names without a record must be gone by now, since the function below dereferences the result
    // of FindProfileScene without a test.
    unsavedScenes.WriteAgain(
        [this](const std::string& location, bool) { return ProfileSceneFile::Save(folder, *FindProfileScene(location)); });

    if (pendingHoAlternative) {
        const bool written =
            !pendingHoAlternativePath.empty() &&
            WriteWhole(pendingHoAlternativePath, [&](FileBinary& out) { pendingHoAlternative->Save(out); });
        // A state without a path is dropped, as it cannot be stored, and so is one written outside
        // a save transaction, as it is done. One written inside a transaction waits for the
        // commit. After a failed write it stays pending and the next Save tries again.
        if (pendingHoAlternativePath.empty() || (written && !VelkorEngine::SaveTransaction::IsOpen())) {
            pendingHoAlternative.reset();
            pendingHoAlternativePath.clear();
        } else if (written) {
            // Kept until this save commits; a save that rolls back leaves it
            // pending for the next one.
            std::weak_ptr<int> guard = alive;
            // If the count is 4 here and SaveHoAlternativeState makes it 5 before the commit, the
            // pending state is a newer one and the callback leaves it alone.
            const uint64_t count = hoAlternativeCount;
            VelkorEngine::SaveTransaction::WhenEnded([this, guard, count](bool committed) {
                // The guard is tested before hoAlternativeCount because the callback may run when
                // this object is gone, and then no member may be read.
                if (!committed || !guard.lock() || count != hoAlternativeCount)
                    return;
                pendingHoAlternative.reset();
                pendingHoAlternativePath.clear();
            });
        }
    }
    SaveInventory();
    SaveHintSystemState();
    SaveVariables();
}

// A FileError from the record reaches the caller with the earlier fields already set and the
// inventory, quest graph and variables not yet read. Mini-game and alternative-board states are
// not loaded here; they are read when a game asks for its own.
void GameplayState::Load(FileBinary& file)
{
    currentStage = VelkorEngine::ReadU32(file);
    currentLevel = VelkorEngine::ReadU32(file);
    valueC = VelkorEngine::ReadF32(file);
    valueD = VelkorEngine::ReadU32(file);
    playTime = VelkorEngine::ReadF32(file);
    // Two numbers the rest of the game converts and adds to: a value that is
    // not a finite number (or a negative time) takes its fresh value, and the
    // rest of the record still loads.
    if (!std::isfinite(valueC)) {
        VelkorEngine::LogErrorW(L"Value C in '" + file.GetPath() + L"' is not a finite number; 1 is used");
        valueC = 1.0f;
    }
    // Both tests are needed: a NaN compares false with 0, so the sign test alone would let it
    // through.
    if (!std::isfinite(playTime) || playTime < 0.0f) {
        VelkorEngine::LogErrorW(L"The play time in '" + file.GetPath() + L"' is not a time; 0 is used");
        playTime = 0.0f;
    }
    completed = VelkorEngine::ReadBool(file);
    const uint32_t count = VelkorEngine::ReadU32(file);
    // A name takes at least one byte, so a count of 300 with 200 bytes left is refused before any
    // location is loaded.
    CheckCount(file, count, 1);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string location = VelkorEngine::ReadCountedString(file);
        if (!IsSafeFileName(location)) {
            // Never made into a path; the rest of the record still loads.
            VelkorEngine::LogErrorW(L"Location name '" + VelkorEngine::ToWide(location) + L"' in '" +
                                    file.GetPath() + L"' cannot name a file, skipped");
            continue;
        }
        // A record already in the list is reused, so a name that appears twice loads into the same
        // record, and records the file does not name stay in the list.
        ProfileSceneFile::Load(folder, *GetProfileScene(location));
    }
    if (!subscreenState)
        subscreenState = std::make_unique<SubscreenManagerState>();
    if (!closeUpState)
        closeUpState = std::make_unique<SubscreenManagerState>();
    if (!dialog)
        dialog = std::make_unique<DialogRecord>();
    ReadSubscreenState(file, *subscreenState);
    ReadSubscreenState(file, *closeUpState);
    dialog->open = VelkorEngine::ReadBool(file);
    dialog->secondFlag = VelkorEngine::ReadBool(file);
    dialog->phraseList = VelkorEngine::ReadCountedString(file);
    dialog->phraseIndex = VelkorEngine::ReadU32(file);

    // These read files of their own and deal with a damaged one themselves, so the record just
    // read stays in force.
    LoadInventory();
    LoadHintSystemState();
    LoadVariables();
}

} // namespace QuestEngine
