// The hidden-object profile: where every file of a profile lies, the save
// order, the two play modes and their resets, the scene-state cache, and a
// profile saved by one process and loaded by another, also when the saving
// process is killed in the middle.
#include "ProgressTestSupport.h"

#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"
#include "quest_engine/profile/ProfileHOG.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

using namespace QuestEngine;
using namespace progresstest;

namespace {

struct Profiles : ::testing::Test {
    Profiles()
    {
        g.s.WriteData("scenes\\room.xml", "<room><layers/><maps/></room>");
    }
    // A new profile as the game makes one: reset, its achievements, saved.
    std::unique_ptr<ProfileHOG> New(const std::wstring& name = L"Alice")
    {
        auto profile = std::make_unique<ProfileHOG>(g.UserW(), GameFramework::ProfileBase::ModeNew, name);
        profile->Reset(GameFramework::ProfileBase::ModeNew);
        AddAchievements(*profile);
        return profile;
    }
    std::unique_ptr<ProfileHOG> Existing(const std::wstring& fileName)
    {
        auto profile = std::make_unique<ProfileHOG>(g.UserW(), GameFramework::ProfileBase::ModeExisting, fileName);
        profile->Reset(GameFramework::ProfileBase::ModeExisting);
        AddAchievements(*profile);
        return profile;
    }
    static void AddAchievements(ProfileHOG& profile)
    {
        profile.GetAchievements()->AddAchievement("finder", 3);
        profile.GetAchievements()->AddAchievement("walker", -1);
    }
    std::string Folder(const ProfileHOG& profile) const
    {
        return VelkorEngine::WideToUtf8(profile.GetProfileFolder());
    }
    std::string OsFolder(const ProfileHOG& profile) const
    {
        std::string path = Folder(profile);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    std::unique_ptr<SceneTools::ScenePlayer> Room(const std::string& value)
    {
        auto player = g.s.Player("scenes\\room.xml");
        player->GetVariables()->SetVariable("v", value);
        player->Start();
        return player;
    }
    std::string upfPath(const ProfileHOG& profile) const
    {
        std::string path = VelkorEngine::WideToUtf8(profile.GetFilePath());
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    Game g;
};

// Everything a play session leaves in a profile, in both play modes.
void Play(ProfileHOG& profile)
{
    for (uint32_t mode : {ProfileHOG::MainMode, ProfileHOG::BonusMode}) {
        GameplayState& state = *profile.GetGameplay(mode);
        state.currentStage = 1 + mode;
        state.currentLevel = 3;
        state.valueD = 5;
        state.playTime = 61.5f + float(mode);
        ProfileScene* attic = state.GetProfileScene(mode ? "ce_lighthouse" : "clockmaker_attic");
        attic->GetGroupOrder(0) = {"tools", "coins"};
        attic->GetItems(1) = {{"gear", true}, {"spring", false}};
        attic->SetCurrent(1);
        ProfileSceneFile::Save(state.GetFolder(), *attic);
        state.subscreenState->currentName = "boathouse";
        state.closeUpState->values[0] = 4;
        *state.dialog = {true, true, "ferryman", 2};
        state.inventory->items = {{"rope", {"mast"}, 1}, {"crank", {}, 0}};
        state.inventory->position = 1;
        state.inventory->flag = false;
        for (int i = 0; i < 200; ++i)
            state.variables->SetVariable("var" + std::to_string(i), std::to_string(i * (mode + 1)));
        state.hintSystem->GetQuestGraph()->FindQuest(mode ? "search_lamp_room" : "talk_to_ferryman")->done = true;
    }
    profile.GetAchievements()->SetProgress("finder", "gear");
    profile.GetAchievements()->SetProgress("finder", "coin");
    profile.counterA = 12;
}

void ExpectPlayed(const ProfileHOG& profile)
{
    for (uint32_t mode : {ProfileHOG::MainMode, ProfileHOG::BonusMode}) {
        SCOPED_TRACE(mode);
        const GameplayState& state = *profile.GetGameplay(mode);
        EXPECT_EQ(state.currentStage, 1 + mode);
        EXPECT_EQ(state.currentLevel, 3u);
        EXPECT_EQ(state.valueD, 5u);
        EXPECT_EQ(state.playTime, 61.5f + float(mode));
        ASSERT_EQ(state.profileScenes.size(), 1u);
        const ProfileScene& attic = *state.profileScenes[0];
        EXPECT_EQ(attic.locationName, mode ? "ce_lighthouse" : "clockmaker_attic");
        EXPECT_EQ(attic.GetGroupOrder(0), (GroupOrderList{"tools", "coins"}));
        EXPECT_EQ(attic.GetItems(1), (FoundItemList{{"gear", true}, {"spring", false}}));
        EXPECT_EQ(attic.GetCurrent(), 1u);
        EXPECT_EQ(state.subscreenState->currentName, "boathouse");
        EXPECT_EQ(state.closeUpState->values[0], 4u);
        EXPECT_EQ(*state.dialog, (DialogRecord{true, true, "ferryman", 2}));
        EXPECT_EQ(*state.inventory, (InventoryRecord{{{"rope", {"mast"}, 1}, {"crank", {}, 0}}, 1, false}));
        EXPECT_EQ(state.variables->Size(), 200u);
        EXPECT_EQ(state.variables->GetVariable("var199"), std::to_string(199 * (mode + 1)));
        EXPECT_TRUE(state.hintSystem->GetQuestGraph()->FindQuest(mode ? "search_lamp_room" : "talk_to_ferryman")->done);
    }
    const Achievement* finder = profile.GetAchievements()->FindAchievement("finder");
    EXPECT_EQ(finder->progress, 2);
    EXPECT_EQ(finder->tokens, (std::vector<std::string>{"gear", "coin"}));
    EXPECT_EQ(profile.counterA, 12u);
}

TEST_F(Profiles, SavedInOneProcessLoadedInAnother)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first process plays and saves, then ends without tidying up.
        auto profile = New();
        Play(*profile);
        profile->Save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    VelkorEngine::FileManager::instance->ForgetFolderCache();

    // The one profile file the other process left.
    std::vector<std::wstring> files;
    for (const auto& entry : std::filesystem::directory_iterator(g.User() + "/profiles"))
        if (entry.path().extension() == ".upf")
            files.push_back(VelkorEngine::Utf8ToWide(entry.path().filename().string()));
    ASSERT_EQ(files.size(), 1u);
    auto loaded = Existing(files[0]);
    g.s.log.Clear();
    ASSERT_NO_THROW(loaded->Load());
    EXPECT_TRUE(g.s.log.Errors().empty()) << VelkorEngine::WideToUtf8(g.s.log.Errors().front());
    EXPECT_EQ(loaded->GetDisplayName(), L"Alice");
    ExpectPlayed(*loaded);
}

TEST_F(Profiles, KillDuringSaveLeavesAWholeSave)
{
    auto profile = New();
    // Big enough that the process is often caught inside a save.
    for (uint32_t mode : {ProfileHOG::MainMode, ProfileHOG::BonusMode})
        for (int i = 0; i < 4000; ++i)
            profile->GetGameplay(mode)->variables->SetVariable("var" + std::to_string(i), "0");
    profile->Save();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int generation = 1;; ++generation) {
            for (uint32_t mode : {ProfileHOG::MainMode, ProfileHOG::BonusMode}) {
                GameplayState& state = *profile->GetGameplay(mode);
                state.currentLevel = uint32_t(generation);
                for (int i = 0; i < 4000; ++i)
                    state.variables->SetVariable("var" + std::to_string(i), std::to_string(generation));
            }
            profile->Save();
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A restarted game first finishes a save killed after its commit point,
    // then removes what a killed write left beside its targets (a temporary
    // file in the profile folder would otherwise count in the folder's
    // checksum).
    VelkorEngine::RecoverInterruptedSave(g.UserW());
    VelkorEngine::RemoveStaleTemporaryFiles(std::filesystem::path(OsFolder(*profile)).parent_path().string());
    VelkorEngine::FileManager::instance->ForgetFolderCache();

    auto loaded = Existing(profile->GetFileName());
    g.s.log.Clear();
    ASSERT_NO_THROW(loaded->Load());
    // One whole generation: every variable of both play modes' files and
    // the level in the profile file agree.
    const std::string generation = std::to_string(loaded->GetGameplay(ProfileHOG::MainMode)->currentLevel);
    for (uint32_t mode : {ProfileHOG::MainMode, ProfileHOG::BonusMode}) {
        const auto* variables = loaded->GetGameplay(mode)->variables.get();
        ASSERT_EQ(variables->Size(), 4000u);
        EXPECT_EQ(std::to_string(loaded->GetGameplay(mode)->currentLevel), generation);
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ(variables->GetVariable("var" + std::to_string(i)), generation == "0" ? "0" : generation);
    }
    EXPECT_TRUE(g.s.log.Errors().empty());
}

// Every file below `root` by its path there.
std::map<std::string, std::string> Disk(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
    return files;
}

TEST_F(Profiles, ASaveCutAtAnyFileIsWhollyOldOrWhollyNew)
{
    std::wstring fileName;
    {
        auto profile = New();
        Play(*profile);
        profile->Save();
        fileName = profile->GetFileName();
    }
    const std::map<std::string, std::string> oldDisk = Disk(g.User());
    auto restore = [&] {
        std::filesystem::remove_all(g.User());
        for (const auto& [path, bytes] : oldDisk)
            g.s.folder.Write("user/" + path, bytes);
        VelkorEngine::FileManager::instance->ForgetFolderCache();
    };
    auto restart = [&] {
        VelkorEngine::RecoverInterruptedSave(g.UserW());
        VelkorEngine::RemoveStaleTemporaryFiles(g.User());
        VelkorEngine::FileManager::instance->ForgetFolderCache();
    };
    struct Save {
        const char* what;
        std::function<void(ProfileHOG&)> run;
        int removals; // folders it removes after its commit point
    };
    const Save saves[] = {
        {"leaving a location: its record, then the profile with every play-mode file",
         [&](ProfileHOG& profile) {
             VelkorEngine::SaveTransaction save(g.UserW());
             GameplayState& state = *profile.GetCurrentGameplay();
             ProfileScene* attic = state.GetProfileScene("clockmaker_attic");
             attic->GetItems(1) = {{"gear", true}, {"spring", true}};
             ProfileSceneFile::Save(state.GetFolder(), *attic);
             state.variables->SetVariable("var7", "changed");
             state.inventory->items.push_back({"key", {}, 0});
             profile.GetAchievements()->SetProgress("finder", "spring");
             profile.counterA = 13;
             profile.Save();
         },
         0},
        {"restarting a play mode: its folder goes and the profile is saved",
         [](ProfileHOG& profile) { profile.ResetMainGameplay(); }, 1},
    };
    std::vector<VelkorEngine::SaveFailure> told;
    VelkorEngine::SaveTransaction::SetFailureListener(
        [&](const std::vector<VelkorEngine::SaveFailure>& failures) { told = failures; });
    for (const Save& kind : saves) {
        SCOPED_TRACE(kind.what);
        // Loaded from the old save, changed and saved: true when the
        // injected fault was reached.
        auto saveWith = [&](VelkorEngine::SaveTransaction::Fault fault, int step) {
            restore();
            auto profile = Existing(fileName);
            profile->Load();
            VelkorEngine::SaveTransaction::InjectFault(fault, step);
            kind.run(*profile);
            const bool reached = VelkorEngine::SaveTransaction::FaultReached();
            profile.reset();
            restart();
            return reached;
        };
        saveWith(VelkorEngine::SaveTransaction::Fault::None, 0);
        const std::map<std::string, std::string> newDisk = Disk(g.User());
        ASSERT_NE(newDisk, oldDisk);
        g.s.log.Clear();
        Existing(fileName)->Load();
        EXPECT_TRUE(g.s.log.Errors().empty()) << "the folder checksum covers the files saved with it";

        int cutOld = 0;
        int cutNew = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            const bool reached = saveWith(VelkorEngine::SaveTransaction::Fault::EndAt, step);
            const std::map<std::string, std::string> disk = Disk(g.User());
            EXPECT_TRUE(disk == oldDisk || disk == newDisk);
            cutOld += disk == oldDisk;
            cutNew += disk == newDisk && reached;
            if (!reached)
                break;
        }
        EXPECT_GT(cutOld, 3) << "every file write is a point to be cut at";
        EXPECT_GT(cutNew, 0) << "a cut after the commit point is finished at the next start";

        int failed = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            g.s.log.Clear();
            told.clear();
            if (!saveWith(VelkorEngine::SaveTransaction::Fault::FailWrite, step)) {
                EXPECT_EQ(Disk(g.User()), newDisk);
                break;
            }
            ++failed;
            EXPECT_EQ(Disk(g.User()), oldDisk);
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.front().cause, VelkorEngine::Utf8ToWide(std::strerror(ENOSPC)));
            EXPECT_FALSE(g.s.log.Errors().empty());
        }
        EXPECT_EQ(failed, cutOld - 1) << "every file write can fail (the cuts also count the journal)";

        // A rename refused after the commit point, then a second save in the
        // same run, then the next start: every file of the first save is in
        // place (the second one stores the same progress), none is lost.
        auto withoutCopies = [](std::map<std::string, std::string> files) {
            std::erase_if(files, [](const auto& entry) { return entry.first.ends_with(".prev"); });
            return files;
        };
        int refused = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            restore();
            auto profile = Existing(fileName);
            profile->Load();
            VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::RefuseRename, step);
            kind.run(*profile);
            const bool reached = VelkorEngine::SaveTransaction::FaultReached();
            if (reached) {
                EXPECT_FALSE(VelkorEngine::SaveTransaction::LastSucceeded());
                profile->Save();
                EXPECT_TRUE(VelkorEngine::SaveTransaction::LastSucceeded());
            }
            profile.reset();
            restart();
            if (!reached)
                break;
            ++refused;
            EXPECT_EQ(withoutCopies(Disk(g.User())), withoutCopies(newDisk));
        }
        EXPECT_GT(refused, 3) << "every rename of the save";

        // A removal refused after the commit point (a restart's old folder):
        // the save is told as failed, no reader of the run sees the files it
        // removes, and the next save, or else the next start, finishes it.
        int refusedRemovals = 0;
        for (int step = 1; step <= kind.removals + 1; ++step) {
            for (bool saveAgain : {false, true}) {
                SCOPED_TRACE(std::to_string(step) + (saveAgain ? ", saved again" : ", restarted"));
                restore();
                auto profile = Existing(fileName);
                profile->Load();
                told.clear();
                VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::RefuseRemove, step);
                kind.run(*profile);
                const bool reached = VelkorEngine::SaveTransaction::FaultReached();
                EXPECT_EQ(reached, step <= kind.removals);
                if (!reached)
                    break;
                refusedRemovals += saveAgain;
                EXPECT_FALSE(VelkorEngine::SaveTransaction::LastSucceeded());
                EXPECT_FALSE(told.empty());
                for (const auto& [path, bytes] : oldDisk)
                    if (newDisk.count(path) == 0) {
                        EXPECT_FALSE(std::filesystem::is_regular_file(
                            VelkorEngine::SaveTransaction::ReadPath(g.User() + "/" + path)))
                            << path << " is still read";
                    }
                if (saveAgain) {
                    profile->Save();
                    EXPECT_TRUE(VelkorEngine::SaveTransaction::LastSucceeded());
                }
                profile.reset();
                restart();
                EXPECT_EQ(withoutCopies(Disk(g.User())), withoutCopies(newDisk));
            }
        }
        EXPECT_EQ(refusedRemovals, kind.removals);
    }
    VelkorEngine::SaveTransaction::SetFailureListener(nullptr);
}

TEST_F(Profiles, AchievementsWrittenBeforeTheChecksumAndAMissingFileKeepsTheProfile)
{
    auto profile = New();
    profile->GetAchievements()->SetProgress("finder", "a");
    profile->Save();
    const std::string achievements = OsFolder(*profile) + "/_achievements.ffs";
    ASSERT_TRUE(std::filesystem::exists(achievements));
    EXPECT_EQ(ReadBytes(achievements).substr(4, 5), "TQ4PF");
    // Every file of both play modes is written, also of a mode never played.
    for (const char* mode : {"se", "ce"})
        for (const char* name : {"_variables.ffs", "_inventory.ffs", "_hint_system_state.ffs"})
            EXPECT_TRUE(std::filesystem::exists(OsFolder(*profile) + "/" + mode + "/" + name)) << mode << name;

    // Loaded right away: the stored folder checksum already covers the
    // achievements file.
    auto loaded = Existing(profile->GetFileName());
    g.s.log.Clear();
    loaded->Load();
    EXPECT_TRUE(g.s.log.Errors().empty());
    EXPECT_EQ(loaded->GetAchievements()->FindAchievement("finder")->progress, 1);

    // Without the file the profile still loads, with default achievements
    // and a warning; nothing is deleted.
    std::filesystem::remove(achievements);
    auto again = Existing(profile->GetFileName());
    EXPECT_NO_THROW(again->Load());
    EXPECT_EQ(again->GetAchievements()->FindAchievement("finder")->progress, 0);
    EXPECT_TRUE(std::filesystem::exists(upfPath(*profile)));
}

TEST_F(Profiles, ResettingAPlayModeDeletesOnlyItsFolder)
{
    auto profile = New();
    profile->Save();
    const std::string folder = OsFolder(*profile);
    ASSERT_TRUE(std::filesystem::exists(folder + "/ce/_variables.ffs"));
    profile->GetGameplay(ProfileHOG::BonusMode)->currentLevel = 4;

    // Deleted and saved again at once, so the saved profile matches.
    std::filesystem::create_directories(folder + "/ce/minigame");
    VelkorTools::WriteWholeFile(folder + "/ce/minigame/base_info.mgs", "x");
    profile->ResetBonusGameplay();
    EXPECT_FALSE(std::filesystem::exists(folder + "/ce/minigame"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/ce/_variables.ffs"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/se/_variables.ffs"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/_achievements.ffs"));
    EXPECT_EQ(profile->GetGameplay(ProfileHOG::BonusMode)->currentLevel, 0u);
}

TEST_F(Profiles, SceneStateCacheAcrossModeSwitchesAndResets)
{
    auto profile = New();
    const std::string folder = OsFolder(*profile);

    // Two stores of one name keep one entry with the second state.
    auto first = Room("1");
    auto second = Room("2");
    profile->StoreSceneState(first.get(), "room");
    profile->StoreSceneState(second.get(), "room");
    ASSERT_EQ(profile->sceneStates.size(), 1u);
    auto check = Room("0");
    profile->RestoreSceneState(check.get(), "room");
    EXPECT_EQ(check->GetVariables()->GetVariable("v"), "2");

    // A switch of play mode writes the entries into the folder being left.
    profile->SetCurrentMode(ProfileHOG::BonusMode);
    EXPECT_TRUE(profile->sceneStates.empty());
    EXPECT_TRUE(std::filesystem::exists(folder + "/se/room.scf"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/ce/room.scf"));

    // A name never stored, without a file: nothing applied, an empty entry
    // kept, and a file for it at the next flush.
    auto fresh = Room("7");
    profile->RestoreSceneState(fresh.get(), "cellar");
    EXPECT_EQ(fresh->GetVariables()->GetVariable("v"), "7");
    EXPECT_EQ(profile->sceneStates.count(L"cellar"), 1u);

    // Restarting the current mode drops its cached entries unwritten.
    profile->ResetBonusGameplay();
    EXPECT_TRUE(profile->sceneStates.empty());
    profile->FlushSceneStates();
    EXPECT_FALSE(std::filesystem::exists(folder + "/ce/cellar.scf"));

    profile->RestoreSceneState(fresh.get(), "cellar");
    profile->FlushSceneStates();
    EXPECT_TRUE(std::filesystem::exists(folder + "/ce/cellar.scf"));

    // Back in the main mode the file written at the switch is read back.
    profile->SetCurrentMode(ProfileHOG::MainMode);
    auto back = Room("0");
    profile->RestoreSceneState(back.get(), "room");
    EXPECT_EQ(back->GetVariables()->GetVariable("v"), "2");
}

TEST_F(Profiles, SceneFilesAndTheirCheck)
{
    auto profile = New();
    const std::string folder = OsFolder(*profile);
    profile->SetCurrentMode(ProfileHOG::BonusMode);
    auto room = Room("5");
    profile->SaveSceneState(room.get(), "diary");
    EXPECT_TRUE(std::filesystem::exists(folder + "/ce/diary.scf"));
    EXPECT_NO_THROW(profile->CheckSceneStateFile(L"diary", ProfileHOG::BonusMode));
    // The check makes the other mode's folder, and misses its file.
    EXPECT_THROW(profile->CheckSceneStateFile(L"diary", ProfileHOG::MainMode), VelkorEngine::FileError);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/se"));
    EXPECT_EQ(profile->GetCurrentMode(), ProfileHOG::BonusMode);
    EXPECT_THROW(profile->CheckSceneStateFile(L"..\\diary", ProfileHOG::BonusMode), VelkorEngine::FileError);

    auto loaded = Room("0");
    profile->LoadSceneState(loaded.get(), "diary");
    EXPECT_EQ(loaded->GetVariables()->GetVariable("v"), "5");
    // A missing file changes nothing; a name with "..\" is never a path.
    profile->LoadSceneState(loaded.get(), "missing");
    profile->SaveSceneState(room.get(), "..\\escape");
    EXPECT_FALSE(std::filesystem::exists(folder + "/escape.scf"));
    EXPECT_EQ(loaded->GetVariables()->GetVariable("v"), "5");
}

// A save that rolls back loses nothing the player did: the scene states it
// wrote stay in memory (the scene comes back from them) until a profile
// save commits them; a save of other files only does not.
TEST_F(Profiles, SceneStatesARolledBackSaveWroteStayInMemoryUntilASaveCommitsThem)
{
    auto profile = New();
    profile->Save();
    const std::wstring fileName = profile->GetFileName();
    auto value = [&](ProfileHOG& from, const std::string& name, bool cached) {
        auto room = Room("fresh");
        if (cached)
            from.RestoreSceneState(room.get(), name);
        else
            from.LoadSceneState(room.get(), name);
        return room->GetVariables()->GetVariable("v");
    };
    auto onDisk = [&](const std::string& name) {
        auto again = Existing(fileName);
        again->Load();
        return value(*again, name, false);
    };
    auto failing = [&](const std::function<void()>& body) {
        VelkorEngine::SaveTransaction save(g.UserW());
        body();
        VelkorEngine::SaveTransaction::NoteFailure(L"test", L"refused");
    };
    profile->SaveSceneState(Room("before").get(), "room");
    profile->StoreSceneState(Room("before").get(), "closet");
    profile->FlushSceneStates();
    ASSERT_EQ(onDisk("room"), "before");
    EXPECT_FALSE(profile->HasUnsavedSceneStates()) << "written outside a save: stored at once";

    // A room saved and a closed child scene flushed, both rolled back.
    failing([&] { profile->SaveSceneState(Room("progress").get(), "room"); });
    profile->StoreSceneState(Room("progress").get(), "closet");
    failing([&] { profile->FlushSceneStates(); });
    EXPECT_EQ(onDisk("room"), "before");
    EXPECT_EQ(onDisk("closet"), "before");
    EXPECT_EQ(value(*profile, "room", false), "progress") << "re-entering the room";
    EXPECT_EQ(value(*profile, "closet", true), "progress") << "reopening the child scene";
    EXPECT_TRUE(profile->HasUnsavedSceneStates());

    // A save that stores something else commits, and a profile save that
    // fails: still kept.
    {
        VelkorEngine::SaveTransaction save(g.UserW());
        profile->GetCurrentGameplay()->SaveVariables();
    }
    VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::FailWrite, 1);
    profile->Save();
    ASSERT_TRUE(VelkorEngine::SaveTransaction::FaultReached());
    EXPECT_TRUE(profile->HasUnsavedSceneStates());
    EXPECT_EQ(onDisk("room"), "before");

    // The next profile save that commits stores them with the rest.
    profile->Save();
    EXPECT_FALSE(profile->HasUnsavedSceneStates());
    EXPECT_EQ(onDisk("room"), "progress");
    EXPECT_EQ(onDisk("closet"), "progress");
}

// A board played in place of a hidden-object scene; its state is the
// number of tiles left.
struct BoardState : HoAlternativeMinigameState {
    uint32_t tiles = 0;
    void Save(VelkorEngine::FileBinary& file) override { VelkorEngine::WriteU32(file, tiles); }
    void Load(VelkorEngine::FileBinary& file) override { tiles = VelkorEngine::ReadU32(file); }
};
struct Board : HoAlternativeMinigame {
    explicit Board(SceneTools::SceneVariableManager* variables, uint32_t left = 144)
        : HoAlternativeMinigame(nullptr, variables, nullptr, nullptr, nullptr), tiles(left)
    {
    }
    HoAlternativeMinigameState* CreateState() const override { return new BoardState(); }
    void SaveToState(HoAlternativeMinigameState& state) const override
    {
        static_cast<BoardState&>(state).tiles = tiles;
    }
    void LoadFromState(const HoAlternativeMinigameState& state) override
    {
        tiles = static_cast<const BoardState&>(state).tiles;
    }
    uint32_t tiles;
};

// Starting a play mode anew whose save fails leaves the old run in memory as
// on disk: its progress, its scene states, a board a failed save kept; a
// later save keeps it whole. A restart that commits carries none of it.
TEST_F(Profiles, ARestartWhoseSaveFailsKeepsTheOldRunInMemory)
{
    auto profile = New();
    Play(*profile);
    profile->SaveSceneState(Room("old run").get(), "room");
    profile->Save();
    const std::wstring fileName = profile->GetFileName();
    auto room = [&](ProfileHOG& from) {
        auto player = Room("fresh");
        from.LoadSceneState(player.get(), "room");
        return player->GetVariables()->GetVariable("v");
    };
    SceneTools::SceneVariableManager variables;
    // The tiles left on the board of a place, as the current run opens it.
    auto board = [&](ProfileHOG& from, const std::string& place) {
        Board opened(&variables);
        from.GetCurrentGameplay()->LoadHoAlternativeState(place, opened);
        return opened.tiles;
    };
    // The square's board is kept, and the save that would store it fails.
    profile->GetCurrentGameplay()->SaveHoAlternativeState(Board(&variables, 12), "clockmaker_square");
    VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::FailWrite, 1);
    profile->Save();
    ASSERT_TRUE(VelkorEngine::SaveTransaction::FaultReached());
    EXPECT_EQ(board(*profile, "clockmaker_square"), 12u);
    EXPECT_EQ(board(*profile, "clockmaker_attic"), 144u) << "another place's board is not the square's";
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested);
        VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::FailWrite, 2);
        {
            // As the profile screen starts a play mode: within its own save.
            std::optional<VelkorEngine::SaveTransaction> outer;
            if (nested)
                outer.emplace(g.UserW());
            profile->ResetMainGameplay();
            if (nested)
                profile->SetCurrentLevel(0, 1);
        }
        ASSERT_TRUE(VelkorEngine::SaveTransaction::FaultReached());
        ExpectPlayed(*profile);
        EXPECT_EQ(room(*profile), "old run");
        EXPECT_EQ(board(*profile, "clockmaker_square"), 12u);
        profile->Save();
        auto again = Existing(fileName);
        again->Load();
        ExpectPlayed(*again);
        EXPECT_EQ(room(*again), "old run");
    }

    // A restart that commits: the new run, without the old run's states,
    // while a board of the old run waits again for a save.
    profile->GetCurrentGameplay()->SaveHoAlternativeState(Board(&variables, 9), "clockmaker_square");
    VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::FailWrite, 1);
    profile->Save();
    ASSERT_TRUE(VelkorEngine::SaveTransaction::FaultReached());
    profile->ResetMainGameplay();
    EXPECT_EQ(profile->GetCurrentGameplay()->variables->Size(), 0u);
    EXPECT_EQ(room(*profile), "fresh");
    EXPECT_EQ(board(*profile, "clockmaker_square"), 144u);
    EXPECT_FALSE(std::filesystem::exists(OsFolder(*profile) + "/se/ho_alternative_state_clockmaker_square.hst"));
    profile->Save();
    EXPECT_FALSE(std::filesystem::exists(OsFolder(*profile) + "/se/ho_alternative_state_clockmaker_square.hst"));
    auto again = Existing(fileName);
    again->Load();
    EXPECT_EQ(board(*again, "clockmaker_square"), 144u);
}

TEST_F(Profiles, SetCurrentLevelSavesOnlyOnAChange)
{
    auto profile = New();
    const std::string upf = upfPath(*profile);
    profile->SetCurrentLevel(0, 0);
    EXPECT_FALSE(std::filesystem::exists(upf));
    profile->SetCurrentLevel(1, 2);
    EXPECT_TRUE(std::filesystem::exists(upf));
    EXPECT_EQ(profile->GetCurrentGameplay()->currentLevel, 2u);
}

} // namespace
