/*
 * Runs the player profile list against real files in a temporary folder: "profiles.pmf" with the
 * active name, and under "profiles" a ".upf" file for a profile, its ".prev" copy and a folder
 * with the same stem. Many tests have two halves: a manager in an inner scope makes and saves
 * profiles, then a second manager over the same folder loads them as the next start would.
 * Failures come from damaged files, from profiles that refuse to write, or from a SaveTransaction
 * fault armed for a numbered step before the call under test. The fault is shared static state, so
 * it has to be disarmed before a later save is expected to succeed.
 */
#include "FrameworkTestSupport.h"

#include "engine/core/Paths.h"
#include "engine/files/SaveTransaction.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using frameworktest::Sandbox;
using frameworktest::TestProfileManager;
using GameFramework::ProfileBase;
namespace fs = std::filesystem;

// Keeps the order of the manager's list, so comparing the result checks the sorting as well as the
// content.
std::vector<std::wstring> Names(const TestProfileManager& manager)
{
    std::vector<std::wstring> names;
    for (const auto& profile : manager.GetProfiles())
        names.push_back(profile->GetDisplayName());
    return names;
}

// The display name stored in "profiles.pmf".
std::wstring StoredActiveName(const Sandbox& box)
{
    // The name follows a 14-byte header whose last byte counts UTF-16 units, the terminator
    // included. "Bee" has a count of 4 and a file of 14 + 2 * 4 = 22 bytes, of which 3 units are
    // decoded. An empty name has a count of 1, so a count of 0 is as wrong as a size that does not
    // fit. The markers returned for a bad file differ from the names the tests use, so a broken
    // file fails the comparison.
    std::string bytes = box.temp.Read("profiles.pmf");
    if (bytes.size() < 14)
        return L"<short>";
    std::size_t units = static_cast<uint8_t>(bytes[13]);
    if (bytes.size() != 14 + 2 * units || units == 0)
        return L"<bad>";
    return VelkorEngine::Utf16LEToWide(reinterpret_cast<const uint8_t*>(bytes.data()) + 14, units - 1);
}

TEST(ProfileList, AnEmptyFolderGivesNoProfilesAndASixteenByteListFile)
{
    Sandbox box;
    TestProfileManager manager(box.Base());
    manager.LoadProfiles();
    EXPECT_TRUE(manager.GetProfiles().empty());
    EXPECT_EQ(manager.GetActiveProfile(), nullptr);
    // The explicit length keeps the zero bytes inside the literal, which would otherwise end the
    // string early. Loading alone has written the file; the test asks for no save.
    const std::string expected("\x10\0\0\0FLPMF\x65\0\0\0\x01\0\0", 16);
    EXPECT_EQ(box.temp.Read("profiles.pmf"), expected);
}

TEST(ProfileList, SortsByNameIgnoringCaseAndRemembersTheActiveProfile)
{
    Sandbox box;
    {
        TestProfileManager manager(box.Base());
        manager.LoadProfiles();
        for (const wchar_t* name : {L"Zebra", L"apple", L"Bee", L"Be"})
            ASSERT_NE(manager.AddProfile(name), nullptr);
        // Case is ignored, and a name that is the beginning of another comes first: "Be" before
        // "Bee".
        EXPECT_EQ(Names(manager), (std::vector<std::wstring>{L"apple", L"Be", L"Bee", L"Zebra"}));
        EXPECT_EQ(manager.GetActiveProfile(), nullptr) << "adding does not change the active profile";
        // A name that differs just in case is the same profile: the existing one is returned and
        // the list stays at four.
        EXPECT_EQ(manager.AddProfile(L"ZEBRA"), manager.FindProfile(L"zebra"));
        EXPECT_EQ(manager.GetProfiles().size(), 4u);
        manager.SetActiveProfile(manager.FindProfile(L"bee"));
        manager.SaveProfilesFile();
    }
    TestProfileManager reloaded(box.Base());
    reloaded.LoadProfiles();
    EXPECT_EQ(Names(reloaded), (std::vector<std::wstring>{L"apple", L"Be", L"Bee", L"Zebra"}));
    ASSERT_NE(reloaded.GetActiveProfile(), nullptr);
    EXPECT_EQ(reloaded.GetActiveProfile()->GetDisplayName(), L"Bee");
    EXPECT_FALSE(reloaded.WasProfileRemoved());
}

TEST(ProfileList, AStaleActiveNameFallsBackToTheFirstProfile)
{
    Sandbox box;
    {
        TestProfileManager manager(box.Base());
        manager.LoadProfiles();
        manager.AddProfile(L"Ghost");
        manager.AddProfile(L"Mia");
        manager.SetActiveProfile(manager.FindProfile(L"Ghost"));
        manager.SaveProfilesFile();
        // Removed after the last save, so the list file still names Ghost while the profile's own
        // file is gone.
        fs::remove(box.temp.File("profiles/" + VelkorEngine::WideToUtf8(manager.FindProfile(L"Ghost")->GetFileName())));
    }
    // Makes sure the stale name really is on the disk before the reload, or the fallback would not
    // be tested.
    ASSERT_EQ(StoredActiveName(box), L"Ghost");
    TestProfileManager reloaded(box.Base());
    reloaded.LoadProfiles();
    ASSERT_NE(reloaded.GetActiveProfile(), nullptr);
    EXPECT_EQ(reloaded.GetActiveProfile()->GetDisplayName(), L"Mia");
    // Loading also writes the replacement back, so the next start finds a valid name.
    EXPECT_EQ(StoredActiveName(box), L"Mia");
}

TEST(ProfileList, DeletingTheActiveProfileActivatesTheFirstRemaining)
{
    Sandbox box;
    TestProfileManager manager(box.Base());
    manager.LoadProfiles();
    manager.AddProfile(L"Ann");
    manager.AddProfile(L"Bob");
    ProfileBase* bob = manager.FindProfile(L"Bob");
    // The path is taken while Bob is still in the list; the file name must not be asked of him
    // after the deletion.
    std::string bobFile = box.temp.File("profiles/" + VelkorEngine::WideToUtf8(bob->GetFileName()));
    // Without its four characters ".upf" the file name is the name of the profile's folder. A file
    // inside shows that the deletion also removes a folder that is not empty.
    box.temp.Write("profiles/" + VelkorEngine::WideToUtf8(bob->GetFileName().substr(0, bob->GetFileName().size() - 4)) +
                       "/_achievements.ffs",
                   "a");
    manager.SetActiveProfile(bob);
    // The name is matched without regard to case here too.
    manager.DeleteProfile(L"BOB");
    EXPECT_FALSE(fs::exists(bobFile));
    EXPECT_FALSE(fs::exists(bobFile.substr(0, bobFile.size() - 4)));
    ASSERT_NE(manager.GetActiveProfile(), nullptr);
    EXPECT_EQ(manager.GetActiveProfile()->GetDisplayName(), L"Ann");
    EXPECT_EQ(StoredActiveName(box), L"Ann");

    // An unknown name changes nothing: Ann is still there to be deleted by the next line.
    manager.DeleteProfile(L"nobody");
    manager.DeleteProfile(L"Ann");
    EXPECT_EQ(manager.GetActiveProfile(), nullptr);
    EXPECT_TRUE(manager.GetProfiles().empty());
    // With no profile left the active name is stored as an empty one; the list file itself stays.
    EXPECT_EQ(StoredActiveName(box), L"");
}

// Whatever of a profile waits when it is deleted (a rename an earlier save
// left undone) goes with it, and a deletion whose own save rolls back (its
// journal's rename refused, the disk full at any of its writes) is done by
// the next save of any kind: one of the list, a profile's, or the closing
// one. After a restart the profile never comes back, nor any file of it.
TEST(ProfileList, ADeletedProfileNeverComesBackWhateverOfItWaitedOrFailed)
{
    using Fault = VelkorEngine::SaveTransaction::Fault;
    // What happens in the same run after the deletion, and so which save has to finish a deletion
    // that rolled back.
    enum class Then {
        Nothing,
        AddCid,  // a save of the list
        SaveAnn, // a profile's save
        Close,   // the closing save, nothing else waiting
    };
    // One run of the scenario: at most one of the two faults is set, and `step` says which
    // operation of that kind fails, counted from 1.
    struct Case {
        std::string what;
        Fault beforeDelete; // in Bob's last save before he is deleted
        Fault atDelete;     // in the save of the deletion
        int step;
        Then then;
    };
    std::vector<Case> cases;
    // Goes one step past the two renames the save makes. The third is never reached and its case
    // is skipped, which shows that the loop has covered every rename.
    for (int step = 1; step <= 3; ++step)
        cases.push_back({"a rename of Bob's last save refused", Fault::RefuseRename, Fault::None, step, Then::Nothing});
    cases.push_back({"the deletion's removal refused, the next start does it", Fault::None, Fault::RefuseRemove, 1,
                     Then::Nothing});
    for (const auto& [then, name] : std::vector<std::pair<Then, const char*>>{
             {Then::AddCid, "a later save of the list"},
             {Then::SaveAnn, "Ann's next save"},
             {Then::Close, "the closing save"}}) {
        cases.push_back({std::string("the deletion's journal refused, then ") + name, Fault::None,
                         Fault::RefuseJournal, 1, then});
        // The same search for the end of the save: just the first write is reached, so each of the
        // three later saves adds one failure to the total of 3.
        for (int step = 1; step <= 3; ++step)
            cases.push_back({std::string("the disk full in the deletion's save, then ") + name, Fault::None,
                             Fault::FailWrite, step, then});
    }
    int refusedRenames = 0;
    int failedWrites = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ", step " + std::to_string(c.step));
        Sandbox box;
        // Outlives the manager, because Bob's files are looked for after the restart.
        std::wstring bobFile;
        {
            TestProfileManager manager(box.Base());
            manager.LoadProfiles();
            ProfileBase* ann = manager.AddProfile(L"Ann");
            ProfileBase* bob = manager.AddProfile(L"Bob");
            bobFile = bob->GetFileName();
            bob->counterA = 7;
            bob->Save(); // a previous copy from now on
            bob->counterA = 8;
            VelkorEngine::SaveTransaction::InjectFault(c.beforeDelete, c.step);
            bob->Save();
            // Asked right after Bob's save and before another fault is armed, so the answer is
            // about this save.
            const bool refused = VelkorEngine::SaveTransaction::FaultReached();
            refusedRenames += refused;
            if (c.beforeDelete != Fault::None && !refused)
                continue; // past the save's renames
            // Bob is made active so that his deletion must also choose another active profile,
            // which the next start has to find stored.
            manager.SetActiveProfile(bob);
            VelkorEngine::SaveTransaction::InjectFault(c.atDelete, c.step);
            manager.DeleteProfile(L"Bob");
            const bool reached = VelkorEngine::SaveTransaction::FaultReached();
            // Disarmed before the later save, which must be able to succeed and finish the
            // deletion.
            VelkorEngine::SaveTransaction::InjectFault(Fault::None, 0);
            if (c.atDelete == Fault::FailWrite && !reached)
                continue; // past the save's writes
            failedWrites += c.atDelete == Fault::FailWrite;
            // A fault that was never reached would let the case pass without testing anything.
            EXPECT_EQ(reached, c.atDelete != Fault::None);
            // In memory the deletion stands whether or not its save went through: Bob is out of
            // the list and Ann has taken over.
            EXPECT_EQ(Names(manager), std::vector<std::wstring>{L"Ann"});
            EXPECT_EQ(manager.GetActiveProfile(), ann);
            if (c.then != Then::Nothing) {
                EXPECT_TRUE(fs::exists(box.temp.File("profiles/" + VelkorEngine::WideToUtf8(bobFile))))
                    << "a deletion rolled back leaves Bob on disk for now";
                // The manager remembers what the rolled-back save did not remove and hands it to
                // the next save.
                EXPECT_TRUE(manager.HasPendingRemovals());
            }
            if (c.then == Then::AddCid)
                manager.AddProfile(L"Cid");
            else if (c.then == Then::SaveAnn)
                ann->Save();
            else if (c.then == Then::Close)
                manager.SaveWhatWaits();
            // Also holds where the removal itself was refused: that save was not rolled back, and
            // the work left over is in its journal instead of the manager.
            EXPECT_FALSE(manager.HasPendingRemovals());
        }
        // The next start.
        VelkorEngine::RecoverInterruptedSave(box.Base());
        // Recovery and clean-up come before the load, as the journal's removals must be done by
        // the time the folder is searched below; loading alone does not do them.
        VelkorEngine::RemoveStaleTemporaryFiles(box.temp.Path());
        TestProfileManager again(box.Base());
        again.LoadProfiles();
        std::vector<std::wstring> expected{L"Ann"};
        if (c.then == Then::AddCid)
            expected.push_back(L"Cid");
        EXPECT_EQ(Names(again), expected);
        EXPECT_FALSE(again.WasProfileRemoved());
        ASSERT_NE(again.GetActiveProfile(), nullptr);
        EXPECT_EQ(again.GetActiveProfile()->GetDisplayName(), L"Ann");
        // The stem is shared by the profile's file, its previous copy and its folder, so one
        // search for names that begin with it finds anything left. rfind with position 0 returns 0
        // exactly when the name starts with the stem.
        const std::string stem = VelkorEngine::WideToUtf8(bobFile.substr(0, bobFile.size() - 4));
        for (const auto& entry : fs::directory_iterator(box.ProfilesOs()))
            EXPECT_NE(entry.path().filename().string().rfind(stem, 0), 0u) << "left of Bob: " << entry.path();
    }
    EXPECT_EQ(refusedRenames, 2) << "Bob's save renames his file and its previous copy";
    EXPECT_EQ(failedWrites, 3) << "the deletion's save writes the list, once for each later save tried";
}

// A deleted profile whose removals are refused in the run and again at the
// next start: its file is still there, but the save's journal removes it.
// The start neither lists it nor takes it for a damaged profile, a new
// profile of the same name does not take its file or folder, and the first
// save that can remove it does, sparing the new one.
TEST(ProfileList, AProfileWaitingForItsRemovalIsNeitherListedNorReportedCorrupted)
{
    using Fault = VelkorEngine::SaveTransaction::Fault;
    // A stem of 15 letters: its file name has no random digits.
    const std::wstring name = L"Grandmotherbear";
    // Removals in the order of the deletion's journal: the profile's file,
    // its previous copy, its folder.
    for (int refused = 1; refused <= 3; ++refused) {
        SCOPED_TRACE("removal " + std::to_string(refused) + " refused");
        Sandbox box;
        std::wstring oldFile;
        {
            TestProfileManager manager(box.Base());
            manager.LoadProfiles();
            // Ann is the active player: the next start has nothing to save.
            manager.SetActiveProfile(manager.AddProfile(L"Ann"));
            manager.SaveProfilesFile();
            ProfileBase* doomed = manager.AddProfile(name);
            // Together with the saved game written below, this gives the deletion three things to
            // remove, so each value of `refused` meets a real removal.
            doomed->Save(); // a previous copy
            oldFile = doomed->GetFileName();
            box.temp.Write("profiles/grandmotherbear/se/level.sif", "saved game");
            VelkorEngine::SaveTransaction::InjectFault(Fault::RefuseRemove, refused);
            manager.DeleteProfile(name);
            // If the fault were not reached, nothing would be left waiting and the rest of the
            // test would prove nothing.
            ASSERT_TRUE(VelkorEngine::SaveTransaction::FaultReached());
            VelkorEngine::SaveTransaction::InjectFault(Fault::None, 0);
        }
        // The file name is the lower-cased name with nothing random in it. A new profile of the
        // same name would therefore want the very same file, which is the clash this test needs.
        ASSERT_EQ(oldFile, L"grandmotherbear.upf");
        // The refused removal keeps the journal on the disk; that is how the next manager can know
        // that the file belongs to a deleted profile.
        ASSERT_TRUE(VelkorEngine::SaveTransaction::HasUnfinishedSave(box.Base()));
        // The next start cannot remove it either: its recovery leaves the
        // journal's work as the run left it (no recovery is run here).
        box.log.Clear();
        std::wstring newFile;
        {
            TestProfileManager again(box.Base());
            again.LoadProfiles();
            EXPECT_EQ(Names(again), std::vector<std::wstring>{L"Ann"});
            EXPECT_FALSE(again.WasProfileRemoved()) << "not reported as corrupted";
            EXPECT_TRUE(box.log.Errors().empty()) << VelkorEngine::WideToUtf8(box.log.Errors().front());
            for (const auto& entry : fs::directory_iterator(box.ProfilesOs()))
                EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
            // Loading has left the journal as it was, so it is the save made by AddProfile that
            // finishes the removal.
            ASSERT_TRUE(VelkorEngine::SaveTransaction::HasUnfinishedSave(box.Base()));
            // The player makes the name again while the old one waits; that
            // save finishes the removal and keeps the new profile's files.
            ProfileBase* made = again.AddProfile(name);
            ASSERT_NE(made, nullptr);
            newFile = made->GetFileName();
            // The old name is still due for removal. Had the new profile taken it, finishing the
            // journal would delete the new file.
            EXPECT_NE(newFile, oldFile);
        }
        EXPECT_FALSE(VelkorEngine::SaveTransaction::HasUnfinishedSave(box.Base()));
        EXPECT_FALSE(fs::exists(box.temp.File("profiles/grandmotherbear.upf")));
        EXPECT_FALSE(fs::exists(box.temp.File("profiles/grandmotherbear")));
        // A further recovery must find no leftover order that could still hit the new profile,
        // which has the same display name.
        VelkorEngine::RecoverInterruptedSave(box.Base());
        TestProfileManager third(box.Base());
        third.LoadProfiles();
        EXPECT_EQ(Names(third), (std::vector<std::wstring>{L"Ann", name}));
        ASSERT_NE(third.FindProfile(name), nullptr);
        EXPECT_EQ(third.FindProfile(name)->GetFileName(), newFile);
    }
}

// The closing save stores a profile's progress that a failed save left in
// memory, and writes nothing when nothing waits.
TEST(ProfileList, TheClosingSaveStoresWhatAFailedSaveLeftInMemory)
{
    Sandbox box;
    {
        TestProfileManager manager(box.Base());
        manager.LoadProfiles();
        // The cast gives access to failWrite, which belongs to the test's profile class.
        auto* ann = static_cast<frameworktest::TestProfile*>(manager.AddProfile(L"Ann"));
        // Armed for the very first write, so a fault that is not reached proves that the closing
        // save wrote nothing at all.
        VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::FailWrite, 1);
        manager.SaveWhatWaits();
        EXPECT_FALSE(VelkorEngine::SaveTransaction::FaultReached()) << "nothing waits: nothing is written";
        VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::None, 0);
        ann->counterA = 5;
        // Makes the profile's own save fail, and is switched off again before the closing save.
        // The value 5 is then held in memory alone until SaveWhatWaits stores it.
        ann->failWrite = true;
        ann->Save();
        ann->failWrite = false;
        EXPECT_TRUE(ann->HasUnsavedProgress());
        manager.SaveWhatWaits();
        EXPECT_FALSE(ann->HasUnsavedProgress());
    }
    TestProfileManager again(box.Base());
    again.LoadProfiles();
    ASSERT_NE(again.FindProfile(L"Ann"), nullptr);
    // Read by a new manager, so the value comes from the disk and not from the profile that held
    // it.
    EXPECT_EQ(again.FindProfile(L"Ann")->counterA, 5u);
}

TEST(ProfileList, AProfileThatFailsToLoadIsSetAsideNeverDeleted)
{
    Sandbox box;
    std::string brokenId;
    {
        TestProfileManager manager(box.Base());
        manager.LoadProfiles();
        manager.AddProfile(L"Good");
        ProfileBase* broken = manager.AddProfile(L"Broken");
        // The stem without ".upf", which names the profile's folder as well as its file.
        brokenId = VelkorEngine::WideToUtf8(broken->GetFileName().substr(0, broken->GetFileName().size() - 4));
    }
    std::string file = "profiles/" + brokenId + ".upf";
    std::string bytes = box.temp.Read(file);
    // Cuts the file to its first 20 bytes. The profile was added but never saved again, so there
    // is no previous copy to fall back to.
    box.temp.Write(file, bytes.substr(0, 20));
    box.temp.Write("profiles/" + brokenId + "/se/level.sif", "saved game");
    // Clears the log so that the errors read below belong to the load.
    box.log.Clear();

    TestProfileManager manager(box.Base());
    manager.LoadProfiles();
    EXPECT_EQ(Names(manager), std::vector<std::wstring>{L"Good"});
    EXPECT_TRUE(manager.WasProfileRemoved());
    std::vector<std::wstring> errors = box.log.Errors();
    ASSERT_FALSE(errors.empty());
    // The message names the file and the cause, not an empty name and
    // "Unknown error".
    const std::wstring& message = errors.back();
    EXPECT_NE(message.find(L"Profile file '"), std::wstring::npos) << VelkorEngine::WideToUtf8(message);
    // The opening bracket is followed by the cause; the check for "()" below makes sure that it is
    // not empty.
    EXPECT_NE(message.find(VelkorEngine::Utf8ToWide(brokenId) + L".upf' is corrupted ("), std::wstring::npos);
    EXPECT_EQ(message.find(L"Unknown error"), std::wstring::npos);
    EXPECT_EQ(message.find(L"()"), std::wstring::npos) << "a cause is given";
    // Everything the player had is still on the disk, out of the scan's way.
    EXPECT_EQ(box.temp.Read(file + ".damaged"), bytes.substr(0, 20));
    EXPECT_EQ(box.temp.Read("profiles/" + brokenId + ".damaged/se/level.sif"), "saved game");
    // The file was renamed, not copied: under its old name it would be loaded and reported again
    // at the next start.
    EXPECT_FALSE(fs::exists(box.temp.File(file)));

    TestProfileManager again(box.Base());
    again.LoadProfiles();
    EXPECT_FALSE(again.WasProfileRemoved()) << "a set-aside profile is reported once";
}

TEST(ProfileList, OnlyNamesEndingInUpfWithAStemAreProfileFiles)
{
    // The name must end in ".upf" and have something before it: ".upf" has no stem and "upf" no
    // dot, while "copy.upf.upf" is accepted with the stem "copy.upf".
    struct Case {
        const char* name;
        bool profile;
    };
    // clang-format off
    const Case cases[] = {
        {"anna_12345678.upf", true}, {"x.upf~", false},  {".upf", false},
        {"notes.upf.bak", false},    {"upf", false},      {"copy.upf.upf", true},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(GameFramework::ProfileManagerBase::IsProfileFileName(VelkorEngine::Utf8ToWide(c.name)), c.profile)
            << c.name;

    Sandbox box;
    std::string good;
    {
        TestProfileManager manager(box.Base());
        manager.LoadProfiles();
        ProfileBase* anna = manager.AddProfile(L"Anna");
        good = VelkorEngine::WideToUtf8(anna->GetFileName());
    }
    std::string bytes = box.temp.Read("profiles/" + good);
    // A full copy of a valid profile: if the scan took it, Anna would be found twice. The junk
    // file below would instead be reported as a damaged profile.
    box.temp.Write("profiles/" + good + "~", bytes);
    box.temp.Write("profiles/" + good + ".bak", "junk");
    TestProfileManager manager(box.Base());
    manager.LoadProfiles();
    EXPECT_EQ(Names(manager), std::vector<std::wstring>{L"Anna"});
    EXPECT_FALSE(manager.WasProfileRemoved());
    // Files that are not profiles are left on the disk unchanged, neither renamed nor removed.
    EXPECT_EQ(box.temp.Read("profiles/" + good + "~"), bytes);
    EXPECT_EQ(box.temp.Read("profiles/" + good + ".bak"), "junk");
}

TEST(ProfileList, OverlongNamesAreRefusedWithoutAFatalError)
{
    Sandbox box;
    TestProfileManager manager(box.Base());
    manager.LoadProfiles();
    // One character over the limit: 255 are refused with a single logged error and a null result,
    // and the list stays empty.
    EXPECT_EQ(manager.AddProfile(std::wstring(255, L'n')), nullptr);
    EXPECT_EQ(box.log.Errors().size(), 1u);
    EXPECT_TRUE(manager.GetProfiles().empty());
    // 257 characters are passed, but without the two spaces in front and the one behind 254
    // remain. The name is accepted, so the limit applies to the trimmed name.
    EXPECT_NE(manager.AddProfile(L"  " + std::wstring(254, L'n') + L" "), nullptr);
}

// A profile whose save stops where a play-mode folder cannot be made.
class FolderlessProfile : public testsupport::StatelessProfile {
public:
    using StatelessProfile::StatelessProfile;
    void Write(VelkorEngine::FileBinary& file) override
    {
        // The normal content is written first, so the error comes in the middle of a save that has
        // already begun.
        ProfileBase::Write(file);
        throw VelkorEngine::Error(L"Error creating folder '" + GetProfileFolder() + L"\\se'!");
    }
};

TEST(ProfileList, AFailedSaveIsLoggedWithItsFileAndCauseToldAndTheGameGoesOn)
{
    // `folderless` chooses the profile class and how the save is made to fail; `cause` is the text
    // that must be logged with the file's path.
    struct Case {
        const char* what;
        bool folderless;
        std::wstring cause;
    };
    const Case cases[] = {
        {"the profiles folder cannot be made (a file stands there)", false,
         VelkorEngine::Utf8ToWide(std::strerror(ENOTDIR))},
        {"a play-mode folder cannot be made", true, L"Error creating folder '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        // A plain file called "profiles" stands where the folder is needed, so nothing can be
        // created below it.
        if (!c.folderless)
            box.temp.Write("profiles", "not a folder");
        std::vector<std::vector<VelkorEngine::SaveFailure>> told;
        // The listener refers to the local `told`, so it has to be taken away again before this
        // pass of the loop ends. Every call adds one entry, which makes the number of entries the
        // number of times the game was told.
        VelkorEngine::SaveTransaction::SetFailureListener(
            [&](const std::vector<VelkorEngine::SaveFailure>& failures) { told.push_back(failures); });
        // Declared outside so that it can be assigned within EXPECT_NO_THROW, but read just in the
        // blocks below, while the manager that returned it exists.
        ProfileBase* added = nullptr;
        if (c.folderless) {
            testsupport::ProfileListOf<FolderlessProfile> manager(box.Base());
            EXPECT_NO_THROW(added = manager.AddProfile(L"Zoe"));
            ASSERT_NE(added, nullptr) << "the player keeps the profile for this run";
            // The failed save does not change the rule that adding a profile leaves the active one
            // alone.
            EXPECT_EQ(manager.GetActiveProfile(), nullptr);
            const std::wstring upf = added->GetFilePath();
            EXPECT_FALSE(fs::exists(VelkorEngine::ToOsPath(upf)));
            EXPECT_FALSE(fs::exists(box.temp.File("profiles.pmf"))) << "the list file is part of the same save";
            // Any one line will do, but the path and the cause must stand in the same line.
            bool named = false;
            for (const std::wstring& line : box.log.Errors())
                named = named || (line.find(L"Failed to save '" + upf + L"': ") != std::wstring::npos &&
                                  line.find(c.cause) != std::wstring::npos);
            EXPECT_TRUE(named);
        } else {
            TestProfileManager manager(box.Base());
            EXPECT_NO_THROW(added = manager.AddProfile(L"Zoe"));
            ASSERT_NE(added, nullptr);
            bool named = false;
            // Stricter than the branch above: the system's error text must follow directly after
            // the path.
            for (const std::wstring& line : box.log.Errors())
                named = named || (line.find(L"Failed to save '" + added->GetFilePath() + L"': " + c.cause) !=
                                  std::wstring::npos);
            EXPECT_TRUE(named);
        }
        VelkorEngine::SaveTransaction::SetFailureListener(nullptr);
        ASSERT_EQ(told.size(), 1u) << "one save, told once";
        EXPECT_FALSE(told[0].empty());
        EXPECT_FALSE(VelkorEngine::SaveTransaction::LastSucceeded());
        // Searches the whole temporary folder, since a failed save must not leave its half-written
        // files anywhere in it.
        for (const auto& entry : fs::recursive_directory_iterator(box.temp.Path()))
            EXPECT_FALSE(VelkorEngine::IsTemporaryWriteName(entry.path().filename().string())) << entry.path();
    }
}

TEST(ProfileList, ADamagedProfileFileFallsBackToItsPreviousCopyBeforeBeingSetAside)
{
    Sandbox box;
    std::string id;
    {
        TestProfileManager manager(box.Base());
        manager.LoadProfiles();
        ProfileBase* profile = manager.AddProfile(L"Ann");
        profile->counterA = 7;
        profile->Save(); // keeps the first save's file as the previous copy
        // Adding saved the profile once, and the save with 7 kept that file as the previous copy.
        // Saving 8 now moves the file with 7 to ".prev", so the copy is one save behind.
        profile->counterA = 8;
        profile->Save();
        // The whole file name, with ".upf"; the previous copy adds ".prev" to it.
        id = VelkorEngine::WideToUtf8(profile->GetFileName());
    }
    const std::string file = "profiles/" + id;
    const std::string previous = box.temp.Read(file + ".prev");
    // Damages the newest file and leaves the copy alone, so the load has to fall back from 8 to 7.
    box.temp.Write(file, box.temp.Read(file).substr(0, 30));
    box.log.Clear();

    TestProfileManager manager(box.Base());
    manager.LoadProfiles();
    ASSERT_EQ(Names(manager), std::vector<std::wstring>{L"Ann"});
    EXPECT_FALSE(manager.WasProfileRemoved());
    // The counter tells which file was read: 8 would be the damaged one, 7 is the copy.
    EXPECT_EQ(manager.GetProfiles()[0]->counterA, 7u) << "the save before the last";
    bool logged = false;
    for (const std::wstring& line : box.log.Texts(VelkorEngine::MessageWarning))
        logged = logged || line.find(L"loaded from its previous copy") != std::wstring::npos;
    EXPECT_TRUE(logged);
    // The log says what happened: the file was not set aside.
    for (const std::wstring& line : box.log.Errors())
        EXPECT_EQ(line.find(L"set aside"), std::wstring::npos) << VelkorEngine::WideToUtf8(line);
    EXPECT_TRUE(fs::exists(box.temp.File(file)));

    // A damaged file never replaces the good copy; with both damaged the
    // profile is set aside, both files with it.
    manager.GetProfiles()[0]->Save();
    // The save above has replaced the damaged file with a good one without touching the copy. The
    // file is now broken behind the manager's back, and the next save must not keep this "x" as
    // the previous copy.
    box.temp.Write(file, "x");
    EXPECT_EQ(box.temp.Read(file + ".prev"), previous);
    manager.GetProfiles()[0]->Save();
    EXPECT_EQ(box.temp.Read(file + ".prev"), previous);
    box.temp.Write(file, "x");
    box.temp.Write(file + ".prev", "y");
    // With both files unreadable there is nothing left to load, so this start ends with an empty
    // list.
    TestProfileManager again(box.Base());
    again.LoadProfiles();
    EXPECT_TRUE(again.GetProfiles().empty());
    // The damaged copy keeps its content under its own new name, so it is set aside like the main
    // file.
    EXPECT_EQ(box.temp.Read(file + ".prev.damaged"), "y");
}

} // namespace
