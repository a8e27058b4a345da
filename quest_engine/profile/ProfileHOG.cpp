#include "quest_engine/profile/ProfileHOG.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"
#include "quest_engine/gameplay/SavedName.h"

#include <filesystem>

namespace QuestEngine {

namespace {

// A file a save wrote counts from then on, while it still waits for the
// save's commit or for a rename a failed save left to the next one.
bool DiskFileExists(const std::wstring& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(VelkorEngine::SaveTransaction::ReadPath(VelkorEngine::ToOsPath(path)), ec);
}

// Scene names become file names in the play-mode folder.
bool CheckSceneName(const std::wstring& name)
{
    if (IsSafeFileName(name))
        return true;
    VelkorEngine::LogErrorW(L"Scene name '" + name + L"' cannot name a file, its state is not kept on disk");
    return false;
}

} // namespace

ProfileHOG::ProfileHOG(const std::wstring& baseFolder, int32_t mode, const std::wstring& name)
    : ProfileBase(baseFolder, mode, name),
      main(std::make_unique<GameplayState>(kMainFolder, profileFolder)),
      bonus(std::make_unique<GameplayState>(kBonusFolder, profileFolder))
{
}

ProfileHOG::~ProfileHOG()
{
    try {
        FlushSceneStates();
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::LogErrorW(error.message);
    }
}

void ProfileHOG::Reset(int32_t mode)
{
    if (mode == ModeNew) {
        counterA = 0;
        counterB = 0;
        flagA = false;
        flagB = false;
    }
    main->Clear();
    bonus->Clear();
    achievements = std::make_unique<AchievementManager>();
}

std::wstring ProfileHOG::GetGameplayFolder() { return GameplayFolder(currentMode); }

std::wstring ProfileHOG::GameplayFolder(uint32_t mode)
{
    const std::wstring folder = profileFolder + L"\\" + (mode == BonusMode ? kBonusFolder : kMainFolder);
    if (!VelkorEngine::FolderExists(folder)) {
        // The profile folder itself may not exist yet for a new profile.
        try {
            VelkorEngine::CreateFolderPath(folder);
            VelkorEngine::CreateFolder(folder);
        } catch (const VelkorEngine::Error& error) {
            // A save that cannot make its folder fails as a whole (and its
            // files fail to open there); a reader just finds nothing. The
            // game goes on either way.
            if (VelkorEngine::SaveTransaction::IsOpen())
                VelkorEngine::SaveTransaction::NoteFailure(folder, error.message);
            else
                VelkorEngine::LogErrorW(error.message);
        }
    }
    return folder;
}

std::wstring ProfileHOG::SceneStatePath(const std::wstring& name)
{
    return GetGameplayFolder() + L"\\" + name + kSceneStateExtension;
}

std::wstring ProfileHOG::AchievementsPath() const
{
    return profileFolder + L"\\" + VelkorEngine::ToWide(AchievementManager::FileName);
}

void ProfileHOG::SaveSceneState(SceneTools::ScenePlayer* player, const std::string& name)
{
    const std::wstring wide = VelkorEngine::ToWide(name);
    if (!player || !CheckSceneName(wide))
        return;
    std::unique_ptr<SceneTools::SceneState> state(player->CreateState());
    player->SaveState(*state);
    WriteSceneState(currentMode, wide, std::move(state));
}

void ProfileHOG::WriteSceneState(uint32_t mode, const std::wstring& name, std::unique_ptr<SceneTools::SceneState> state)
{
    const bool written = state->SaveToFile(GameplayFolder(mode) + L"\\" + name + kSceneStateExtension);
    unsavedStates.Written({mode, name}, std::shared_ptr<SceneTools::SceneState>(std::move(state)), written);
}

bool ProfileHOG::WriteKeptFile(const std::wstring& path, std::shared_ptr<void> state, std::function<bool()> write)
{
    bool written = false;
    try {
        written = write();
    } catch (...) {
        keptFiles.Written(path, KeptFile{std::move(state), std::move(write)}, false);
        throw;
    }
    keptFiles.Written(path, KeptFile{std::move(state), std::move(write)}, written);
    return written;
}

void ProfileHOG::LoadSceneState(SceneTools::ScenePlayer* player, const std::string& name)
{
    const std::wstring wide = VelkorEngine::ToWide(name);
    if (!player || !CheckSceneName(wide))
        return;
    // A state no save has stored yet is the newest one.
    if (std::shared_ptr<SceneTools::SceneState>* kept = unsavedStates.Find({currentMode, wide})) {
        player->LoadState(**kept);
        return;
    }
    const std::wstring path = SceneStatePath(wide);
    if (!DiskFileExists(path))
        return;
    std::unique_ptr<SceneTools::SceneState> state(player->CreateState());
    // A state read only in part is never applied; the file stays as it is.
    if (state->LoadFromFile(path))
        player->LoadState(*state);
    else
        ReportRefusedState(wide, path);
}

void ProfileHOG::StoreSceneState(SceneTools::ScenePlayer* player, const std::string& name)
{
    if (!player)
        return;
    std::unique_ptr<SceneTools::SceneState>& state = sceneStates[VelkorEngine::ToWide(name)];
    if (!state)
        state.reset(player->CreateState());
    player->SaveState(*state);
}

void ProfileHOG::RestoreSceneState(SceneTools::ScenePlayer* player, const std::string& name)
{
    if (!player)
        return;
    const std::wstring wide = VelkorEngine::ToWide(name);
    auto found = sceneStates.find(wide);
    if (found != sceneStates.end()) {
        player->LoadState(*found->second);
        return;
    }
    std::unique_ptr<SceneTools::SceneState> state(player->CreateState());
    if (std::shared_ptr<SceneTools::SceneState>* kept = unsavedStates.Find({currentMode, wide})) {
        // Not stored yet: the scene comes back as it was left, and the entry
        // holds it as it is now.
        player->LoadState(**kept);
        player->SaveState(*state);
        sceneStates[wide] = std::move(state);
        return;
    }
    const std::wstring path = IsSafeFileName(wide) ? SceneStatePath(wide) : std::wstring();
    if (path.empty() || !DiskFileExists(path)) {
        // Nothing saved yet: the entry holds the scene as it is, so a flush
        // before the scene is stored writes a state that restores it as it
        // was, not a record of blank layers.
        player->SaveState(*state);
        sceneStates[wide] = std::move(state);
        return;
    }
    if (state->LoadFromFile(path)) {
        player->LoadState(*state);
        sceneStates[wide] = std::move(state);
        return;
    }
    // Refused: no entry, so no flush overwrites the saved file; the state
    // the scene is stored with when it closes replaces it in the usual way.
    ReportRefusedState(wide, path);
}

void ProfileHOG::ReportRefusedState(const std::wstring& name, const std::wstring& path)
{
    VelkorEngine::LogWarningW(L"Scene '" + name + L"' starts from its fresh state; its saved state '" + path +
                              L"' is kept as it is until the scene saves a new one");
}

void ProfileHOG::FlushSceneStates()
{
    // A deleted profile writes nothing more: its folder is gone.
    if (IsDeleted())
        sceneStates.clear();
    if (sceneStates.empty())
        return;
    VelkorEngine::SaveTransaction save(baseFolder);
    for (auto& [name, state] : sceneStates)
        if (CheckSceneName(name))
            WriteSceneState(currentMode, name, std::move(state));
    sceneStates.clear();
}

void ProfileHOG::SetCurrentMode(uint32_t mode)
{
    if (mode == currentMode)
        return;
    FlushSceneStates();
    currentMode = mode;
}

GameplayState* ProfileHOG::GetCurrentGameplay() const
{
    return currentMode == BonusMode ? bonus.get() : main.get();
}

SceneTools::SceneVariableManager* ProfileHOG::GetCurrentVariables() const
{
    return GetCurrentGameplay()->variables.get();
}

void ProfileHOG::SetCurrentLevel(uint32_t stage, uint32_t level)
{
    if (StoreCurrentLevel(stage, level))
        Save();
}

bool ProfileHOG::StoreCurrentLevel(uint32_t stage, uint32_t level)
{
    GameplayState* gameplay = GetCurrentGameplay();
    if (gameplay->currentStage == stage && gameplay->currentLevel == level)
        return false;
    gameplay->currentStage = stage;
    gameplay->currentLevel = level;
    return true;
}

void ProfileHOG::ResetGameplay(uint32_t mode)
{
    // The removal of the old folder and the save of the fresh play mode are
    // one save: a kill between them leaves the old run whole.
    VelkorEngine::SaveTransaction save(baseFolder);
    const wchar_t* folderName = mode == BonusMode ? kBonusFolder : kMainFolder;
    std::unique_ptr<GameplayState>& slot = mode == BonusMode ? bonus : main;

    // The old run is set aside, not dropped: should the save roll back, the
    // disk still holds it and it plays on in memory too.
    struct Aside {
        std::unique_ptr<GameplayState> gameplay;
        std::vector<std::pair<StateKey, std::shared_ptr<SceneTools::SceneState>>> states;
    };
    auto aside = std::make_shared<Aside>();
    auto fresh = std::make_unique<GameplayState>(folderName, profileFolder);
    // The dialog record carries over. A pending alternative state (a board
    // of the old run no save has stored yet) stays with the old run: the new
    // one starts without it.
    if (slot->dialog)
        fresh->dialog = std::make_unique<DialogRecord>(*slot->dialog);
    aside->gameplay = std::move(slot);
    slot = std::move(fresh);
    slot->Reset(profileFolder + L"\\" + folderName);
    // States of the old run (cached for the mode being restarted, or
    // waiting for a save) must not reach its new folder; states of the other
    // mode are written where they belong.
    aside->states = unsavedStates.Extract([mode](const StateKey& key, const auto&) { return key.first == mode; });
    const std::wstring modeFolder = profileFolder + L"\\" + folderName + L"\\";
    auto inMode = [modeFolder](const std::wstring& path, const KeptFile&) {
        return path.compare(0, modeFolder.size(), modeFolder) == 0;
    };
    auto files = std::make_shared<std::vector<std::pair<std::wstring, KeptFile>>>(keptFiles.Extract(inMode));
    if (mode == currentMode) {
        for (auto& [name, state] : sceneStates)
            aside->states.emplace_back(StateKey{mode, name}, std::shared_ptr<SceneTools::SceneState>(std::move(state)));
        sceneStates.clear();
    }
    std::weak_ptr<int> guard = alive;
    VelkorEngine::SaveTransaction::WhenEnded([this, guard, aside, mode, files, inMode](bool committed) {
        if (committed || !guard.lock())
            return;
        std::unique_ptr<GameplayState>& current = mode == BonusMode ? bonus : main;
        current = std::move(aside->gameplay);
        // What the new run wrote is gone with its save; the old run's states
        // wait for the next save again.
        unsavedStates.EraseIf([mode](const StateKey& key, const auto&) { return key.first == mode; });
        if (mode == currentMode)
            sceneStates.clear();
        for (auto& [key, state] : aside->states)
            unsavedStates.Keep(key, std::move(state));
        keptFiles.EraseIf(inMode);
        for (auto& [path, kept] : *files)
            keptFiles.Keep(path, std::move(kept));
        VelkorEngine::LogErrorW(L"The play mode was not started anew: its save failed, the previous run goes on");
    });
    Save();
}

void ProfileHOG::ResetMainGameplay() { ResetGameplay(MainMode); }
void ProfileHOG::ResetBonusGameplay() { ResetGameplay(BonusMode); }

void ProfileHOG::SaveMiniGameState(const MiniGameBase& game) { GetCurrentGameplay()->SaveMiniGameState(game); }

void ProfileHOG::SaveAchievements()
{
    if (!achievements)
        achievements = std::make_unique<AchievementManager>();
    achievements->SaveToFile(AchievementsPath());
}

void ProfileHOG::LoadAchievements()
{
    if (!achievements)
        achievements = std::make_unique<AchievementManager>();
    // Missing or damaged: the achievements keep their defaults and the
    // loader has logged why; the profile itself is not lost over it.
    achievements->LoadFromFile(AchievementsPath());
}

void ProfileHOG::Write(VelkorEngine::FileBinary& file)
{
    // Scene states an earlier save could not store go with this one.
    unsavedStates.WriteAgain([this](const StateKey& key, const std::shared_ptr<SceneTools::SceneState>& state) {
        return state->SaveToFile(GameplayFolder(key.first) + L"\\" + key.second + kSceneStateExtension);
    });
    keptFiles.WriteAgain([](const std::wstring& path, const KeptFile& kept) {
        try {
            return kept.write();
        } catch (const VelkorEngine::FileError& error) {
            VelkorEngine::LogErrorW(L"Failed to save '" + path + L"': " + error.message);
            return false;
        }
    });
    main->Save(file);
    bonus->Save(file);
    try {
        SaveAchievements();
    } catch (const VelkorEngine::FileError& error) {
        // The save goes on to write the rest, but as a whole it fails and is
        // rolled back: the old achievements stay with the old progress.
        VelkorEngine::SaveTransaction::NoteFailure(AchievementsPath(), error.message);
    }
    ProfileBase::Write(file);
}

void ProfileHOG::Read(VelkorEngine::FileBinary& file)
{
    main->Load(file);
    bonus->Load(file);
    LoadAchievements();
    ProfileBase::Read(file);
}

void ProfileHOG::CheckSceneStateFile(const std::wstring& name, uint32_t mode)
{
    const uint32_t previous = currentMode;
    currentMode = mode;
    std::wstring path;
    try {
        path = SceneStatePath(name);
    } catch (...) {
        currentMode = previous;
        throw;
    }
    currentMode = previous;
    if (!IsSafeFileName(name))
        throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
    auto file = SceneTools::SceneState::OpenFile(path);
    file.reset();
}

} // namespace QuestEngine
