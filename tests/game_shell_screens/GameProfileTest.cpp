// The game's profile: its records in the ".upf" file byte for byte, their
// round trip, a reset, damaged files and the cross-play-mode variables.
#include "game/shell/GameProfile.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "tests/support/TempUserFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using TheGame::Profile;
using GameFramework::ProfileBase;
namespace fs = std::filesystem;

// Gives the four bytes lowest first, whatever the byte order of the machine: 250 becomes FA 00 00
// 00, and uint32_t(-7) becomes F9 FF FF FF. The braces build the string from a list of characters,
// so zero bytes are kept rather than ending the text.
std::string U32(uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A narrow text record is one length byte, the characters and a closing zero. The length includes
// that zero, so "-1" gives 3, '-', '1', 0 and an empty text gives 1, 0. With a single byte for the
// count, this helper fits texts of up to 254 characters.
std::string Counted(const std::string& text) { return char(text.size() + 1) + text + '\0'; }

std::string CountedWide(const std::wstring& text)
{
    std::string out(1, char(text.size() + 1));
    // Each character is cut to its low 16 bits, so a test name has to stay within U+FFFF where
    // wchar_t is wider than that.
    for (wchar_t c : text)
        out += {char(c & 0xFF), char((c >> 8) & 0xFF)};
    return out + std::string(2, '\0');
}

// Reads what is on disk, so a test has to call Save first. The name comes from the profile itself,
// which keeps the tests free of any assumption about how a player's name becomes a file name.
std::string FileOf(const testsupport::TempUserFolder& box, const Profile& profile)
{
    return box.temp.Read("profiles/" + VelkorEngine::WideToUtf8(profile.GetFileName()));
}

// The game's records close the file: the play-mode records and the
// framework's fields come before them. Empty when the file does not end
// with exactly `expected`.
std::string GameRecords(const std::string& file, const std::string& expected)
{
    // Without this check the subtraction below would wrap around for a short file and substr would
    // throw instead of letting the comparison fail.
    if (file.size() < expected.size())
        return {};
    // The tail is returned whatever it holds. The caller's EXPECT_EQ does the comparing, so a
    // mismatch prints the bytes really found next to the expected ones.
    return file.substr(file.size() - expected.size());
}

// A per-user folder that also holds the game data a profile reads: the play
// modes' quest and navigation graphs.
struct GameFolder : testsupport::TempUserFolder {
    GameFolder()
    {
        // The folder has to exist first, because copy_file does not create missing directories.
        fs::create_directories(temp.File("data/hint_system"));
        for (const char* name : {"quest_se.xml", "quest_ce.xml", "navigation_se.xml", "navigation_ce.xml"})
            fs::copy_file(fs::path(VELKOR_TEST_SOURCE_DIR) / "content/data/hint_system" / name,
                          temp.File(std::string("data/hint_system/") + name));
    }
};

// A profile just created for a player, in a folder of its own. Its constructor resets it, so each
// test starts from the default records and has only to state what it changes.
struct NewProfile {
    explicit NewProfile(const std::wstring& name) : profile(box.Base(), ProfileBase::ModeNew, name)
    {
        profile.Reset(ProfileBase::ModeNew);
    }
    // Declared before the profile, so the folder is there when the profile is constructed from
    // box.Base() and is removed only after the profile has gone.
    GameFolder box;
    Profile profile;
};

TEST(GameProfileFile, ANewProfileWritesItsResetRecords)
{
    NewProfile p(L"Ann");
    p.profile.Save();
    // Braces and parentheses mean different things here: std::string{0, 1, 1} is three bytes,
    // while std::string(1, 0) is a single zero byte. In the last line {1, 0} is the first-start
    // flag, set, and the completed flag, clear, followed by the mahjong number. The records come
    // to 63 bytes, and the never-used piece list takes only its zero count.
    std::string expected = Counted("-1") + U32(0) + U32(0) + std::string{0, 1, 1} + U32(0) // difficulty, score
                           + U32(0) + U32(0) + U32(0)                                      // score state
                           + U32(0)                                                        // pieces
                           + std::string(1, 0) + U32(0) + U32(0) + U32(0) + U32(0)         // extras puzzle
                           + Counted("") + CountedWide(L"") + std::string{1, 0} + U32(0);
    EXPECT_EQ(GameRecords(FileOf(p.box, p.profile), expected), expected);
}

// Gives the game's records recognisable values, nearly all unlike the defaults, so that a skipped
// or swapped record shows up. The tests below depend on these exact values: the expected bytes,
// the 33-byte offset in the damage test and the checks after a reset all have to change with them.
void Fill(Profile& profile)
{
    profile.difficulty.mode = "expert";
    profile.difficulty.hintMode = 1;
    profile.difficulty.skipMode = 3;
    profile.difficulty.hiddenObjectPenalty = true;
    profile.difficulty.sparklesInScenes = false;
    profile.difficulty.sparklesOnHiddenObjects = true;
    profile.totalScore = -7;
    profile.score.pendingPlates.push_back({"icon_a", "plate_a", 250, false});
    // Deliberately out of order: the file is expected to hold "a" before "z", so the ids are
    // written sorted and not in the order they were given.
    profile.score.grantedPlateIds = {"z", "a"};
    profile.score.grantedBonusIds = {"bonus"};
    profile.collectedPieces.Collect(2);
    // 44 is the last index of the 45-entry list, so this also covers its upper end.
    profile.collectedPieces.Collect(44);
    // The middle list is left empty between two filled ones, so its zero count has to be written
    // and read in its place for the third list to come back right.
    profile.extrasPuzzle = {true, {1, -2}, {}, {3}, 9};
    profile.narrowText = "note";
    profile.creatureName = L"Im\u00e9";
    profile.SetFirstStart(false);
    profile.SetPlayModeCompleted(true);
    profile.extrasMahjongNumber = 12;
}

TEST(GameProfileFile, EveryRecordIsWrittenInOrderAndReadBack)
{
    NewProfile p(L"Bo");
    Fill(p.profile);
    p.profile.Save();

    // A piece list is its count and then four bytes per piece, collected or not: 4 + 45 * 4 = 184
    // bytes, with a 1 only at indexes 2 and 44.
    std::string pieces = U32(45);
    for (uint32_t i = 0; i < 45; ++i)
        pieces += U32(i == 2 || i == 44 ? 1 : 0);
    // The order in the file is not always that of the structures. A pending plate is filled in as
    // icon, plate, amount, flag, but stored as icon, amount 250, plate, flag. Changing the order
    // of these terms changes the file format the test pins down, and with it whether existing
    // profiles can be read.
    std::string expected = Counted("expert") + U32(1) + U32(3) + std::string{1, 0, 1} + U32(uint32_t(-7)) +
                           U32(1) + Counted("icon_a") + U32(250) + Counted("plate_a") + std::string(1, 0) + U32(2) +
                           Counted("a") + Counted("z") + U32(1) + Counted("bonus") + pieces + std::string(1, 1) +
                           U32(2) + U32(1) + U32(uint32_t(-2)) + U32(0) + U32(1) + U32(3) + U32(9) + Counted("note") +
                           CountedWide(L"Im\u00e9") + std::string{0, 1} + U32(12);
    EXPECT_EQ(GameRecords(FileOf(p.box, p.profile), expected), expected);

    // A second object over the same folder, opened by file name rather than by player name, so the
    // values checked below can only have come from the file.
    Profile read(p.box.Base(), ProfileBase::ModeExisting, p.profile.GetFileName());
    // Reset comes before Load, so that the checks see what the file gave and not what a reset put
    // there.
    read.Reset(ProfileBase::ModeExisting);
    read.Load();
    EXPECT_EQ(read.difficulty.mode, "expert");
    EXPECT_EQ(read.difficulty.hintMode, 1u);
    EXPECT_EQ(read.difficulty.skipMode, 3u);
    EXPECT_TRUE(read.difficulty.hiddenObjectPenalty);
    EXPECT_FALSE(read.difficulty.sparklesInScenes);
    EXPECT_EQ(read.totalScore, -7);
    EXPECT_EQ(read.score, p.profile.score);
    EXPECT_EQ(read.collectedPieces, p.profile.collectedPieces);
    EXPECT_TRUE(read.collectedPieces.IsCollected(44));
    EXPECT_FALSE(read.collectedPieces.IsCollected(3));
    EXPECT_EQ(read.extrasPuzzle, p.profile.extrasPuzzle);
    EXPECT_EQ(read.narrowText, "note");
    EXPECT_EQ(read.creatureName, L"Im\u00e9");
    EXPECT_FALSE(read.IsFirstStart());
    EXPECT_TRUE(read.IsPlayModeCompleted());
    EXPECT_EQ(read.extrasMahjongNumber, 12u);
}

TEST(GameProfileFile, ACollectedPieceListOfAnotherLengthLoadsEmpty)
{
    // The list is valid only with 45 entries. The lengths tried are none, one, and one to either
    // side of 45; each loads as an empty list, not as a cut or padded one.
    for (uint32_t count : {0u, 1u, 44u, 46u}) {
        NewProfile p(L"Cy");
        // Fills the list directly, because lengths like these are not meant to arise through
        // Collect.
        p.profile.collectedPieces.pieces.assign(count, 1);
        p.profile.Save();
        Profile read(p.box.Base(), ProfileBase::ModeExisting, p.profile.GetFileName());
        read.Reset(ProfileBase::ModeExisting);
        read.Load();
        EXPECT_TRUE(read.collectedPieces.pieces.empty()) << count;
        EXPECT_EQ(read.extrasMahjongNumber, 0u) << "the records after the list still line up";
    }
}

// Rewrites the header's size and sums so that only the body is damaged.
std::string Seal(std::string file)
{
    // The three sums run over the body, which starts at offset 25: one over all its bytes, one
    // over the odd and one over the even offsets. Parity is that of the position in the file, so
    // the first body byte counts as odd. Body bytes 1, 2, 3 give 6, 4 and 2. Unsigned addition
    // wraps around on overflow.
    uint32_t all = 0, odd = 0, even = 0;
    for (std::size_t i = 25; i < file.size(); ++i) {
        uint8_t b = uint8_t(file[i]);
        all += b;
        (i & 1 ? odd : even) += b;
    }
    // Both replacements put in as many bytes as they take out, so no offset moves. The size goes
    // to offset 0 and the sums to offsets 13 to 24, which the loop above leaves out, so writing
    // them does not change what was summed.
    file.replace(0, 4, U32(uint32_t(file.size())));
    file.replace(13, 12, U32(all) + U32(odd) + U32(even));
    return file;
}

TEST(GameProfileFile, ADamagedProfileIsSetAsideNotDeleted)
{
    GameFolder box;
    std::wstring fileName;
    {
        // The inner scope ends this manager before the file is altered, so the later managers find
        // the profile only through the disk.
        TheGame::ProfileManager manager(box.Base());
        manager.LoadProfiles();
        auto* profile = static_cast<Profile*>(manager.AddProfile(L"Dee"));
        Fill(*profile);
        profile->Save();
        fileName = profile->GetFileName();
    }
    std::string path = "profiles/" + VelkorEngine::WideToUtf8(fileName);
    std::string bytes = box.temp.Read(path);
    // The third extras-puzzle list's count, 33 bytes before the end.
    ASSERT_EQ(bytes.substr(bytes.size() - 33, 4), U32(1));
    // Counting back from the end: mahjong number 4, two flags 2, wide name 9, "note" 6, the
    // puzzle's number 4, the list's one entry 4 and its count 4 make 33. The new count claims over
    // four billion entries with only 29 bytes left, so the loader must refuse it rather than trust
    // it for an allocation.
    std::string hugeCount = bytes;
    hugeCount.replace(bytes.size() - 33, 4, U32(0xFFFFFFF0u));
    // The second save kept the first one's file as the previous copy, which
    // a damaged file falls back to; without it the profile is set aside.
    ASSERT_TRUE(fs::exists(box.temp.File(path + ".prev")));
    fs::remove(box.temp.File(path + ".prev"));
    // One file lacks the last byte of its final number, the other carries the huge count. Both are
    // sealed, so the size and sums in the header agree with the body and the failure has to come
    // from reading the records.
    for (const std::string& damaged : {Seal(bytes.substr(0, bytes.size() - 1)), Seal(hugeCount)}) {
        box.temp.Write(path, damaged);
        TheGame::ProfileManager manager(box.Base());
        manager.LoadProfiles();
        EXPECT_TRUE(manager.GetProfiles().empty());
        EXPECT_EQ(box.temp.Read(path + ".damaged"), damaged);
        // Removed so that the next round checks the copy made from its own damaged file and not
        // one left over from this round.
        fs::remove(box.temp.File(path + ".damaged"));
    }
    // The sealed but intact file still loads: the damage, not the sealing, failed it.
    box.temp.Write(path, Seal(bytes));
    TheGame::ProfileManager manager(box.Base());
    manager.LoadProfiles();
    EXPECT_EQ(manager.GetProfiles().size(), 1u);
}

TEST(GameProfileReset, SeedsAchievementsAndClearsOnlyTheResetRecords)
{
    NewProfile p(L"Eve");
    Fill(p.profile);
    // This is the second reset, now over a filled profile. It tells apart the records a reset puts
    // back, such as difficulty, score state and mahjong number, from those it leaves alone.
    p.profile.Reset(ProfileBase::ModeNew);

    const auto& achievements = p.profile.GetAchievements()->achievements;
    // An ASSERT, because the fixed indexes below would read past the end of a shorter list. The
    // list starts at achievement_01, so index 6 is achievement_07.
    ASSERT_EQ(achievements.size(), 17u);
    EXPECT_EQ(achievements[0]->name, "achievement_01");
    EXPECT_EQ(achievements[6]->name, "achievement_07");
    EXPECT_EQ(achievements[6]->target, 7);
    EXPECT_EQ(achievements[9]->name, "achievement_10");
    EXPECT_EQ(achievements[9]->target, -1);
    EXPECT_EQ(achievements[16]->name, "achievement_17");

    EXPECT_EQ(p.profile.difficulty.mode, "-1");
    EXPECT_EQ(p.profile.difficulty.hintMode, 0u);
    EXPECT_FALSE(p.profile.difficulty.hiddenObjectPenalty);
    EXPECT_TRUE(p.profile.difficulty.sparklesInScenes);
    EXPECT_TRUE(p.profile.score.pendingPlates.empty());
    EXPECT_TRUE(p.profile.score.grantedBonusIds.empty());
    EXPECT_EQ(p.profile.extrasMahjongNumber, 0u);
    // Kept across a reset.
    EXPECT_EQ(p.profile.totalScore, -7);
    EXPECT_FALSE(p.profile.IsFirstStart());
    EXPECT_EQ(p.profile.creatureName, L"Im\u00e9");
    EXPECT_TRUE(p.profile.extrasPuzzle.flag);
    EXPECT_TRUE(p.profile.collectedPieces.IsCollected(2));
}

TEST(GameProfileFile, UiSceneStatesAreNamedPerPlayMode)
{
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(Profile::UiSceneStateName(Profile::MainPlayMode), "_ui_se.ffs");
    EXPECT_STREQ(Profile::UiSceneStateName(Profile::BonusPlayMode), "_ui_ce.ffs");
}

// A profile whose play modes have variable stores.
class StoresProfile : public Profile {
public:
    using Profile::Profile;
    // The mode is used directly as the index, so only the two play modes 0 and 1 are valid here.
    // Calls made while Profile's own constructor runs do not reach this override, since the
    // derived part does not exist yet.
    SceneTools::SceneVariableManager* GetPlayModeVariables(int32_t mode) override { return &stores[mode]; }
    SceneTools::SceneVariableManager stores[2];
};

TEST(CrossGameplayVariables, TheFirstWriteFillsTheCurrentStoreThenItFeedsTheOther)
{
    GameFolder box;
    fs::create_directories(box.temp.File("data/levels"));
    box.temp.Write("data/levels/cross_gameplay_vars.xml",
                   "<vars><var name=\"key_found\"/><!-- note --><var name=\"door\"/><var/></vars>");
    // A var without a name still yields an entry, an empty one, while the comment between the
    // elements yields none.
    ASSERT_EQ(TheGame::LoadCrossGameplayVariableNames(), (std::vector<std::string>{"key_found", "door", ""}));

    StoresProfile profile(box.Base(), ProfileBase::ModeNew, L"Fay");
    profile.Reset(ProfileBase::ModeNew);
    auto& main = profile.stores[0];
    auto& bonus = profile.stores[1];
    bonus.SetVariable("key_found", "1");
    main.SetVariable("door", "open");
    main.SetVariable("unlisted", "x");
    // The main store lacks the init variable, so this save copies the listed variables from the
    // bonus store into it and then marks it. An absent value is copied too: "door" goes from
    // "open" to empty.
    profile.Save();
    EXPECT_EQ(main.GetVariable(Profile::CrossGameplayInitVariable), "1");
    EXPECT_EQ(main.GetVariable("key_found"), "1");
    EXPECT_EQ(main.GetVariable("door"), "") << "the bonus store had no value";
    EXPECT_EQ(bonus.GetVariable(Profile::CrossGameplayInitVariable), "");

    main.SetVariable("door", "shut");
    // The main store is marked by now, so the direction turns: its listed variables go to the
    // bonus store. "unlisted" stays behind because it is not in the file of names.
    profile.Save();
    EXPECT_EQ(bonus.GetVariable("door"), "shut");
    EXPECT_EQ(bonus.GetVariable("unlisted"), "");

    // In the bonus play mode the bonus store is the current one.
    profile.SetCurrentPlayMode(Profile::BonusPlayMode);
    main.SetVariable("key_found", "2");
    // The earlier copies never marked the bonus store, so its first save as the current one fills
    // it from the main store: "key_found" becomes "2", and only then is the mark set.
    profile.Save();
    EXPECT_EQ(bonus.GetVariable(Profile::CrossGameplayInitVariable), "1");
    EXPECT_EQ(bonus.GetVariable("key_found"), "2");
}

TEST(CrossGameplayVariables, WithoutTheListOnlyTheInitVariableIsSet)
{
    GameFolder box;
    EXPECT_TRUE(TheGame::LoadCrossGameplayVariableNames().empty());
    SceneTools::SceneVariableManager current, other;
    other.SetVariable("a", "1");
    // With no names there is nothing to copy, yet the current store is still marked as
    // initialised, so the next save would take it as the source.
    TheGame::CopyCrossGameplayVariables(current, other, TheGame::LoadCrossGameplayVariableNames());
    EXPECT_EQ(current.GetVariable(Profile::CrossGameplayInitVariable), "1");
    EXPECT_EQ(current.GetVariable("a"), "");
}

} // namespace

namespace {

TEST(GameProfileFile, PlayModesAndAchievementsComeBackWithTheProfile)
{
    NewProfile p(L"Gil");
    // Only the bonus mode gets a level and only the main mode a play time. The main level is
    // expected back as (0, 0), which shows that each mode keeps its own.
    p.profile.SetCurrentLevel(Profile::BonusPlayMode, {1, 2});
    p.profile.AddPlayTime(Profile::MainPlayMode, 12.5f);
    p.profile.GetPlayModeVariables(Profile::MainPlayMode)->SetVariable("door", "open");
    p.profile.GetAchievements()->SetProgress("achievement_05", "gear");
    p.profile.Save();

    Profile read(p.box.Base(), ProfileBase::ModeExisting, p.profile.GetFileName());
    read.Reset(ProfileBase::ModeExisting);
    read.Load();
    EXPECT_EQ(read.GetCurrentLevel(Profile::BonusPlayMode), TheGame::LevelIndex(1, 2));
    EXPECT_EQ(read.GetCurrentLevel(Profile::MainPlayMode), TheGame::LevelIndex(0, 0));
    EXPECT_FLOAT_EQ(read.GetPlayTime(Profile::MainPlayMode), 12.5f);
    EXPECT_EQ(read.GetPlayModeVariables(Profile::MainPlayMode)->GetVariable("door"), "open");
    EXPECT_EQ(read.GetAchievements()->FindAchievement("achievement_05")->progress, 1);
}

TEST(GameProfileFile, AnUnreadableSavedDiaryStartsOverInsteadOfLosingTheProfile)
{
    GameFolder box;
    {
        TheGame::ProfileManager manager(box.Base());
        manager.LoadProfiles();
        auto* profile = static_cast<Profile*>(manager.AddProfile(L"Hal"));
        SceneTools::SceneVariableManager* main = profile->GetPlayModeVariables(Profile::MainPlayMode);
        // The variables claim a saved and open diary although no scene state for it exists.
        // Loading has to clear both claims, and keep the unrelated "door" and the total score.
        main->SetVariable(Profile::DiarySavedVariable, "1");
        main->SetVariable(Profile::DiaryOpenVariable, "1");
        main->SetVariable("door", "open");
        profile->totalScore = 40;
        profile->Save(); // no diary scene state was ever written
    }
    TheGame::ProfileManager manager(box.Base());
    manager.LoadProfiles();
    // Has to stop the test on failure, because front() on an empty list is undefined. The profile
    // still belongs to the manager, which must outlive the pointer taken below.
    ASSERT_EQ(manager.GetProfiles().size(), 1u);
    auto* loaded = static_cast<Profile*>(manager.GetProfiles().front().get());
    SceneTools::SceneVariableManager* main = loaded->GetPlayModeVariables(Profile::MainPlayMode);
    EXPECT_EQ(main->GetVariable(Profile::DiarySavedVariable), "");
    EXPECT_EQ(main->GetVariable(Profile::DiaryOpenVariable), "");
    EXPECT_EQ(main->GetVariable("door"), "open");
    EXPECT_EQ(loaded->totalScore, 40);
}

} // namespace
