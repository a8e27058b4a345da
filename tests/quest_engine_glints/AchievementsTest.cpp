/*
 * Exercises the achievement manager: counting tokens towards targets, and storing the result in a
 * file. Tokens go in through SetProgress, which updates progress and the unlocked flag; GetSummary
 * turns those into text, and SaveToFile and LoadFromFile carry them to disk and back. The file
 * holds no key for matching, so a reader must add its achievements in the writer's order before it
 * loads. The fixture gives each test its own temporary folder and log capture, so files and
 * messages don't leak between tests. Expected error lines are compared as well as values, since
 * bad names are reported only through the log.
 */
#include "quest_engine/achievements/AchievementManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QuestEngine;

namespace {

struct QuestAchievements : ::testing::Test {
    // Gives the wide-character path the manager takes, while folder.Read and folder.Write use the
    // bare name.
    std::wstring Path(const std::string& name = AchievementManager::FileName) const
    {
        return VelkorEngine::Utf8ToWide(folder.File(name));
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    // Must stay below folder: members are built in declaration order and this one is built from
    // folder.Path(). Destruction runs in reverse, so the file manager goes before the folder it
    // was built on.
    testsupport::PublishedValue<VelkorEngine::FileManager> files{VelkorEngine::Utf8ToWide(folder.Path()), false};
};

// One row: the tokens fed in order to a new achievement, then the state expected after the last of
// them.
struct Progress {
    const char* what;
    // -1 means no target, so the first token unlocks; 0 is a real target that the first token also
    // meets.
    int32_t target;
    std::vector<std::string> tokens;
    // Stays at the target once reached, and becomes -1 when an achievement without a target
    // unlocks.
    int32_t progress;
    bool unlocked;
    // Reads "unlocked", "locked" while progress is 0, or progress/target in between.
    const char* summary;
};

TEST_F(QuestAchievements, DistinctTokensCountUpToTheTarget)
{
    const Progress cases[] = {
        {"target 7, a b a c", 7, {"a", "b", "a", "c"}, 3, false, "3/7"},
        {"no target, nothing yet", -1, {}, 0, false, "locked"},
        {"no target, first token", -1, {"x"}, -1, true, "unlocked"},
        {"no target, the empty token", -1, {""}, -1, true, "unlocked"},
        {"target 4 reached by the fourth distinct token", 4, {"a", "b", "c", "d"}, 4, true, "unlocked"},
        {"a fifth token keeps progress at the target", 4, {"a", "b", "c", "d", "e"}, 4, true, "unlocked"},
        {"tokens are compared case-sensitively", 5, {"a", "A", "a"}, 2, false, "2/5"},
        {"target 0: progress stays 0 and unlocks", 0, {"a"}, 0, true, "unlocked"},
    };
    for (const Progress& c : cases) {
        // A new manager for each row, because the rows reuse one name and earlier tokens would
        // still count.
        AchievementManager manager;
        Achievement* achievement = manager.AddAchievement("achievement_01", c.target);
        // Only a token not seen before counts: a, b, a, c gives 1, 2, 2, 3, hence "3/7".
        for (const std::string& token : c.tokens)
            manager.SetProgress("achievement_01", token);
        EXPECT_EQ(achievement->progress, c.progress) << c.what;
        EXPECT_EQ(achievement->unlocked, c.unlocked) << c.what;
        EXPECT_EQ(manager.IsUnlocked("achievement_01"), c.unlocked) << c.what;
        EXPECT_EQ(manager.GetSummary(), c.summary) << c.what;
    }
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(QuestAchievements, SummaryJoinsInListOrderAndBadNamesOnlyLog)
{
    AchievementManager manager;
    EXPECT_EQ(manager.GetSummary(), "");
    Achievement* first = manager.AddAchievement("b_first", 2);
    manager.AddAchievement("a_second", 5);
    manager.AddAchievement("c_third", 3);
    manager.SetProgress("b_first", "x");
    manager.SetProgress("b_first", "y");
    manager.SetProgress("c_third", "x");
    // The order is that of the AddAchievement calls, not alphabetical. The middle one has a target
    // of 5 but shows "locked" rather than "0/5", as it has no token yet.
    EXPECT_EQ(manager.GetSummary(), "unlocked|locked|1/3");

    // Adding a name twice returns the existing achievement and ignores the new target, so it stays
    // 2 and not 9.
    EXPECT_EQ(manager.AddAchievement("b_first", 9), first);
    EXPECT_EQ(first->target, 2);
    manager.SetProgress("nobody", "x");
    EXPECT_FALSE(manager.IsUnlocked("nobody"));
    EXPECT_EQ(manager.achievements.size(), 3u);
    // Exactly two lines: the failed SetProgress logs, while asking IsUnlocked about an unknown
    // name just gives false.
    EXPECT_EQ(log.Errors(), (std::vector<std::wstring>{L"\nAchievement 'b_first' is already received!",
                                                       L"\nCan't find achievement 'nobody' to set progress!"}));
}

// The file of two achievements, byte for byte: the common header with its
// three sums over the body, then the records in list order.
TEST_F(QuestAchievements, FileIsWrittenByteForByte)
{
    AchievementManager manager;
    manager.AddAchievement("a1", 3);
    manager.AddAchievement("a2", -1);
    manager.SetProgress("a1", "x");
    manager.SetProgress("a2", "");
    manager.SaveToFile(Path());

    // Strings are stored as a length byte that counts the closing zero, then the characters and
    // that zero, so "a1" starts with 3 and an empty token is 1, 0. Numbers take four bytes, lowest
    // first, which makes -1 four 0xFF bytes.
    const std::vector<uint8_t> body = {
        3, 'a', '1', 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 'x', 0,                    // a1: 1/3, token "x"
        3, 'a', '2', 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, // a2: unlocked, token ""
    };
    uint32_t all = 0, odd = 0, even = 0;
    // Odd and even refer to the position in the whole file. The body starts at 25, so its first
    // byte (3) goes to the odd sum and the next ('a') to the even one.
    for (std::size_t i = 0; i < body.size(); ++i) {
        all += body[i];
        ((25 + i) % 2 ? odd : even) += body[i];
    }
    std::vector<uint8_t> expected;
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b)
            expected.push_back(uint8_t(v >> (8 * b)));
    };
    // The size includes the header itself: 25 + 39 = 64 here.
    u32(uint32_t(25 + body.size()));
    for (char c : std::string("TQ4PF"))
        expected.push_back(uint8_t(c));
    u32(101);
    u32(all);
    u32(odd);
    u32(even);
    expected.insert(expected.end(), body.begin(), body.end());

    const std::string bytes = folder.Read(AchievementManager::FileName);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    // No achievements: the header alone.
    AchievementManager empty;
    empty.SaveToFile(Path("empty.ffs"));
    // 4 bytes of size, 5 letters, 4 for the version and 12 for the three sums.
    EXPECT_EQ(folder.Read("empty.ffs").size(), 25u);
}

// The seventeen-achievement shape of a game profile, filled, saved and read
// back into a fresh manager with the same names.
TEST_F(QuestAchievements, RoundTripKeepsEveryField)
{
    auto make = [](AchievementManager& manager) {
        // Names run from achievement_01 to achievement_17: 100 + 7 gives "107", and dropping the
        // first digit leaves "07". Each third one has no target.
        for (int i = 1; i <= 17; ++i)
            manager.AddAchievement("achievement_" + std::to_string(100 + i).substr(1), i % 3 == 0 ? -1 : i);
    };
    AchievementManager saved;
    make(saved);
    // Odd numbers get as many tokens as their number, which just meets a target where there is
    // one; even ones stay untouched, so both locked and unlocked records are stored.
    for (int i = 1; i <= 17; i += 2)
        for (int t = 0; t < i; ++t)
            saved.SetProgress(saved.achievements[std::size_t(i - 1)]->name, "token_" + std::to_string(t));
    saved.SaveToFile(Path());

    AchievementManager loaded;
    make(loaded);
    EXPECT_EQ(loaded.LoadFromFile(Path()), AchievementManager::LoadResult::Loaded);
    for (std::size_t i = 0; i < 17; ++i) {
        const Achievement& a = *saved.achievements[i];
        const Achievement& b = *loaded.achievements[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.unlocked, a.unlocked) << a.name;
        EXPECT_EQ(b.progress, a.progress) << a.name;
        EXPECT_EQ(b.target, a.target) << a.name;
        EXPECT_EQ(b.tokens, a.tokens) << a.name;
    }
    EXPECT_EQ(loaded.GetSummary(), saved.GetSummary());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(QuestAchievements, StoredRecordsGoOnTheAchievementsByPosition)
{
    AchievementManager other;
    other.AddAchievement("second", 2);
    other.AddAchievement("first", 5);
    other.SetProgress("second", "t");
    other.SetProgress("second", "u");
    // Surplus records are no damage: the load below still returns Loaded.
    other.AddAchievement("extra", 1); // beyond the reader's count: not read
    other.SaveToFile(Path());

    AchievementManager manager;
    Achievement* first = manager.AddAchievement("first", 5);
    manager.AddAchievement("second", 2);
    first->tokens = {"kept"};
    ASSERT_EQ(manager.LoadFromFile(Path()), AchievementManager::LoadResult::Loaded);
    // The first record ("second", unlocked) lands on the first achievement,
    // whose name changes while the map keeps its key.
    EXPECT_EQ(first->name, "second");
    EXPECT_TRUE(first->unlocked);
    EXPECT_EQ(first->tokens, (std::vector<std::string>{"t", "u"}));
    // Lookup goes by the key given to AddAchievement, so "first" still finds the renamed, unlocked
    // achievement.
    EXPECT_TRUE(manager.IsUnlocked("first"));
    // A stored token count of 0 leaves the tokens as they were.
    Achievement* second = manager.FindAchievement("second");
    // This is the achievement at position 1, found by its key, though its own name is now "first".
    // It therefore receives the record of other.achievements[1].
    second->tokens = {"mine"};
    other.achievements[1]->tokens.clear();
    other.SaveToFile(Path());
    ASSERT_EQ(manager.LoadFromFile(Path()), AchievementManager::LoadResult::Loaded);
    EXPECT_EQ(second->tokens, (std::vector<std::string>{"mine"}));
}

// A missing file warns, a damaged one logs an error; either way every
// achievement keeps its values and the file stays where it was.
TEST_F(QuestAchievements, MissingOrDamagedFilesKeepTheDefaultsAndTheFile)
{
    auto make = [](AchievementManager& manager) {
        manager.AddAchievement("one", 2);
        manager.AddAchievement("two", -1);
        manager.AddAchievement("three", 4);
    };
    AchievementManager saved;
    make(saved);
    saved.SetProgress("one", "a");
    saved.SetProgress("two", "b");
    saved.SetProgress("three", "c");
    saved.SaveToFile(Path());
    const std::string good = folder.Read(AchievementManager::FileName);

    AchievementManager fresh;
    make(fresh);
    const std::string defaults = fresh.GetSummary();

    {
        AchievementManager manager;
        make(manager);
        EXPECT_EQ(manager.LoadFromFile(Path("absent.ffs")), AchievementManager::LoadResult::Missing);
        EXPECT_EQ(manager.GetSummary(), defaults);
        EXPECT_EQ(log.Texts(2).size(), 1u);
        EXPECT_TRUE(log.Errors().empty());
        log.Clear();
    }

    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // Byte 30 is the unlocked flag of "one": 25 for the header, then 5 for its name. The record
    // stays well formed, so only the sums give the change away.
    flipped[30] ^= 0x01;
    std::string version = good;
    // Byte 9 is the low byte of the version, after 4 bytes of size and 5 letters. The sums cover
    // the body alone and still match.
    version[9] = char(102);
    std::string longCount = good;
    // The first record's token count (after name, flag, progress and target).
    longCount[25 + 6 + 1 + 4 + 4] = char(0xFF);
    const Damage damages[] = {
        {"cut in the last record", good.substr(0, good.size() - 3)},
        {"a body byte changed", flipped},
        {"version 102", version},
        {"empty", ""},
        {"the header alone, no records", good.substr(0, 25)},
        {"a token count beyond the file", longCount},
    };
    for (const Damage& d : damages) {
        folder.Write(AchievementManager::FileName, d.bytes);
        AchievementManager manager;
        make(manager);
        EXPECT_EQ(manager.LoadFromFile(Path()), AchievementManager::LoadResult::Damaged) << d.what;
        // In the cut file the first two records are whole and "two" is unlocked, so this would
        // differ if records were applied before the entire file had been checked.
        EXPECT_EQ(manager.GetSummary(), defaults) << d.what;
        // The summary doesn't show tokens, so they are checked separately.
        for (const auto& a : manager.achievements)
            EXPECT_TRUE(a->tokens.empty()) << d.what;
        EXPECT_FALSE(log.Errors().empty()) << d.what;
        EXPECT_EQ(folder.Read(AchievementManager::FileName), d.bytes) << d.what;
        log.Clear();
    }
}

TEST_F(QuestAchievements, AFailedSaveLeavesTheOldFile)
{
    AchievementManager manager;
    manager.AddAchievement("one", 2);
    manager.SaveToFile(Path());
    const std::string before = folder.Read(AchievementManager::FileName);
    // A token too long for its counted form cannot be written.
    manager.achievements[0]->tokens.push_back(std::string(300, 't'));
    // With its closing zero the token needs a length of 301, more than one byte can hold.
    EXPECT_THROW(manager.SaveToFile(Path()), VelkorEngine::FileError);
    EXPECT_EQ(folder.Read(AchievementManager::FileName), before);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        entries += entry.is_regular_file() ? 1 : 0;
    // Only the old file may remain; a partly written one left beside it would make this 2.
    EXPECT_EQ(entries, 1u);
}

} // namespace
