// The saved play state of one play mode: the record inside the profile file,
// the location files, the optional files of the play-mode folder and the
// names that are never made into paths.
#include "ProgressTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Errors.h"
#include "engine/files/SaveTransaction.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/gameplay/SavedName.h"

using namespace QuestEngine;
using namespace progresstest;

namespace {

// The fixture under the GameplayFiles tests. GameplayState gets the mode name "se" and the profile
// folder as separate arguments and puts its files in a subfolder of that name, which is where Se()
// looks for them with forward slashes for the standard file calls.
struct GameplayFiles : ::testing::Test {
    std::wstring Folder() const { return g.UserW() + L"\\profile"; }
    std::string Se(const std::string& name) const { return g.User() + "/profile/se/" + name; }
    Game g;
};

// Fills a state with values that differ from field to field, so a swapped pair shows in the bytes,
// then loads those bytes into a second state. The expected bytes are built by hand, so a layout
// change made alike in Save and Load still fails here.
TEST_F(GameplayFiles, PlayModeRecordByteForByteAndBack)
{
    GameplayState state(L"se", Folder());
    state.Clear();
    state.currentStage = 2;
    state.currentLevel = 7;
    state.valueC = 0.5f;
    state.valueD = 9;
    state.playTime = 125.25f;
    state.completed = true;
    state.GetProfileScene("attic");
    state.GetProfileScene("harbour");
    state.GetProfileScene("attic"); // the same record again
    *state.subscreenState = {};
    state.subscreenState->currentName = "boathouse";
    state.subscreenState->values[0] = 1;
    state.subscreenState->values[1] = 2;
    state.closeUpState->parentName = "bag";
    *state.dialog = {true, false, "keeper", 4};
    state.inventory->items.push_back({"rope", {"mast", "well"}, 2});
    state.variables->SetVariable("_current_place", "attic");

    const std::string bytes = g.Written([&](VelkorEngine::FileBinary& file) { state.Save(file); });
    // The scene count is 2 although GetProfileScene ran three times, and the names stand in the
    // order of their first request. The subscreen and close-up records share one layout of two
    // strings and two numbers; parentName is the second string, so "bag" follows an empty one. The
    // dialog comes last.
    const std::string expected = U32(2) + U32(7) + F32(0.5f) + U32(9) + F32(125.25f) + B(true) + U32(2) +
                                 C("attic") + C("harbour") + C("boathouse") + C("") + U32(1) + U32(2) + C("") +
                                 C("bag") + U32(0) + U32(0) + B(true) + B(false) + C("keeper") + U32(4);
    EXPECT_EQ(bytes, expected);
    // The play-mode files come with the record; the location files do not.
    EXPECT_EQ(ReadBytes(Se("_inventory.ffs")),
              U32(1) + C("rope") + U32(2) + C("mast") + C("well") + U32(2) + U32(0) + B(true));
    EXPECT_TRUE(g.Exists("profile/se/_hint_system_state.ffs"));
    // The magic follows a four-byte number, hence offset 4. The damage cases for this file further
    // down cut at the same offsets, 4 and 9.
    EXPECT_EQ(ReadBytes(Se("_variables.ffs")).substr(4, 5), "SVMSF");
    EXPECT_FALSE(g.Exists("profile/se/attic.sif"));

    // The inventory and the variables are not part of the bytes handed to Load, so the checks on
    // them below pass only if Load also reads the play-mode files that Save left on disk.
    GameplayState back(L"se", Folder());
    back.Clear();
    back.Load(*g.Reading(bytes));
    EXPECT_EQ(back.currentStage, 2u);
    EXPECT_EQ(back.currentLevel, 7u);
    EXPECT_EQ(back.valueC, 0.5f);
    EXPECT_EQ(back.valueD, 9u);
    EXPECT_EQ(back.playTime, 125.25f);
    EXPECT_TRUE(back.completed);
    ASSERT_EQ(back.profileScenes.size(), 2u);
    EXPECT_EQ(back.profileScenes[1]->locationName, "harbour");
    EXPECT_EQ(back.subscreenState->currentName, "boathouse");
    EXPECT_EQ(back.subscreenState->values[1], 2u);
    EXPECT_EQ(back.closeUpState->parentName, "bag");
    EXPECT_EQ(*back.dialog, *state.dialog);
    EXPECT_EQ(*back.inventory, *state.inventory);
    EXPECT_EQ(back.variables->GetVariable("_current_place"), "attic");
}

// Checks the written layout of a location file first, then loads good, missing and broken versions
// of it over a record that already holds data.
TEST_F(GameplayFiles, LocationFileByteForByteAndItsLoadCases)
{
    ProfileScene record("attic");
    record.GetGroupOrder(0) = {"g1", "g2"};
    record.GetItems(0) = {{"key", true}, {"coin", false}};
    // Asking for set 2 creates set 1 as well, which is saved as two zero counts: no groups and no
    // items.
    record.GetItems(2) = {{"lamp", true}};
    record.SetCurrent(2);
    // The current set and the set count come first. Each set then has its group order, as a count
    // and names, followed by its items, as a count and pairs of name and flag.
    const std::string sif = U32(2) + U32(3) + U32(2) + C("g1") + C("g2") + U32(2) + C("key") + B(true) + C("coin") +
                            B(false) + U32(0) + U32(0) + U32(0) + U32(1) + C("lamp") + B(true);
    ProfileSceneFile::Save(Folder() + L"\\se", record);
    EXPECT_EQ(ReadBytes(Se("attic.sif")), sif);

    const struct {
        const char* what;
        std::string bytes; // empty: no file
        // The number of sets in the file, or the record's own 4 where nothing usable is read.
        uint32_t sets;
        uint32_t current;
        // Items in set 0 after the load: 2 when the file replaced the old one, 0 when the set was
        // emptied.
        std::size_t firstItems;
    } cases[] = {
        {"three sets, current 2", sif, 3, 2, 2},
        {"a current set beyond the sets reads as 0", U32(5) + sif.substr(4), 3, 0, 2},
        {"a negative current set reads as 0", U32(0xFFFFFFFFu) + sif.substr(4), 3, 0, 2},
        {"no file: the first set emptied, the others kept", "", 4, 0, 0},
        {"a set count beyond the bytes left", U32(0) + U32(0x7FFFFFFF) + U32(0), 4, 0, 0},
        {"an item cut short", sif.substr(0, 30), 4, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Removes what the previous row, or the save above, left behind, so that the row without
        // bytes really finds no file.
        std::filesystem::remove(Se("attic.sif"));
        if (!row.bytes.empty())
            VelkorTools::WriteWholeFile(Se("attic.sif"), row.bytes);
        // A record that already knew four sets: loading never shrinks it.
        ProfileScene loaded("attic");
        // Set 3 lies beyond the three sets in the file and shows that loading keeps it. Set 0 gets
        // an item too, so that both replacing and emptying it can be seen.
        loaded.GetItems(3) = {{"old", true}};
        loaded.GetItems(0) = {{"old", true}};
        g.s.log.Clear();
        ProfileSceneFile::Load(Folder() + L"\\se", loaded);
        // A file with 3 sets read into a record with 4 gives max(3, 4) = 4.
        EXPECT_EQ(loaded.sets.size(), std::max<std::size_t>(row.sets, 4));
        EXPECT_EQ(loaded.GetCurrent(), row.current);
        EXPECT_EQ(loaded.GetItems(0).size(), row.firstItems);
        // A damaged file is reported and left where it is.
        const bool damaged = !row.bytes.empty() && row.firstItems == 0;
        // A missing file is a normal case and logs nothing. Only rows that have bytes but end with
        // an empty first set count as damaged, with one error each.
        EXPECT_EQ(g.s.log.Errors().size(), damaged ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(Se("attic.sif")), !row.bytes.empty());
    }
}

// Inventory, variables and hint state are loaded twice, first without files and then from damaged
// ones. Both times the inventory returns to its defaults and the variables stay as they were in
// memory; only the damaged files are logged.
TEST_F(GameplayFiles, MissingOrDamagedFilesFallBackToDefaults)
{
    GameplayState state(L"se", Folder());
    state.Clear();
    state.inventory->items.push_back({"rope", {}, 1});
    // The default flag is true, so clearing it here lets the comparison with a default record
    // prove that the load restores it.
    state.inventory->flag = false;
    state.variables->SetVariable("kept", "yes");

    // Nothing on disk: empty inventory with its flag set, variables unchanged.
    state.LoadInventory();
    state.LoadVariables();
    state.LoadHintSystemState();
    EXPECT_EQ(*state.inventory, InventoryRecord{});
    EXPECT_EQ(state.variables->GetVariable("kept"), "yes");
    EXPECT_TRUE(g.s.log.Errors().empty());

    // Damaged files: defaults again, an error each, and the files stay.
    for (const char* name : {"_inventory.ffs", "_variables.ffs", "_hint_system_state.ffs"})
        VelkorTools::WriteWholeFile(Se(name), U32(0x7FFFFFFF) + "xy");
    // The first load emptied the inventory, so it needs an item again for the second reset to be
    // visible.
    state.inventory->items.push_back({"rope", {}, 1});
    state.LoadInventory();
    state.LoadVariables();
    state.LoadHintSystemState();
    EXPECT_EQ(*state.inventory, InventoryRecord{});
    EXPECT_EQ(state.variables->GetVariable("kept"), "yes");
    EXPECT_EQ(g.s.log.Errors().size(), 3u);
    for (const char* name : {"_inventory.ffs", "_variables.ffs", "_hint_system_state.ffs"})
        EXPECT_TRUE(std::filesystem::exists(Se(name))) << name;
}

// SaveVariables keeps the file it replaces as a ".prev" copy, and LoadVariables turns to that copy
// when the main file does not load. The test follows the pair through two saves, several kinds of
// damage, damage to both files and a reset.
TEST_F(GameplayFiles, ADamagedVariablesFileFallsBackToItsPreviousGoodCopy)
{
    GameplayState state(L"se", Folder());
    state.Clear();
    state.variables->SetVariable("crank", "in the boathouse");
    state.SaveVariables();
    EXPECT_FALSE(g.Exists("profile/se/_variables.ffs.prev")) << "nothing before the first save";
    state.variables->SetVariable("crank", "taken");
    state.SaveVariables();
    // After two saves the copy holds "in the boathouse" and the main file "taken", so the value
    // read later tells which of the two was used.
    const std::string good = ReadBytes(Se("_variables.ffs.prev"));
    ASSERT_FALSE(good.empty());
    const std::string latest = ReadBytes(Se("_variables.ffs"));

    struct Damage {
        const char* what;
        std::string bytes;
    };
    // Each entry is made from the latest good file or replaces it outright. One extra byte at the
    // end is damage too: the content has to end exactly where the file does.
    const Damage damages[] = {
        {"cut short", latest.substr(0, latest.size() - 3)},
        {"empty", ""},
        {"a wrong magic", latest.substr(0, 4) + "XXXXX" + latest.substr(9)},
        {"a count past the end", U32(0x7FFFFFFF) + "xy"},
        {"one byte more", latest + "!"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        VelkorTools::WriteWholeFile(Se("_variables.ffs"), d.bytes);
        g.s.log.Clear();
        // A new state has no "crank" in memory, so the value checked below must come from disk.
        GameplayState back(L"se", Folder());
        back.Clear();
        back.LoadVariables();
        EXPECT_EQ(back.variables->GetVariable("crank"), "in the boathouse") << "the save before the last";
        bool told = false;
        for (const std::wstring& line : g.s.log.Texts(VelkorEngine::MessageWarning))
            told = told || line.find(L"_variables.ffs' is damaged; its previous copy '") != std::wstring::npos;
        EXPECT_TRUE(told);
        // A save over the damaged file keeps the good copy.
        back.SaveVariables();
        // If the save had moved the damaged file into the copy's place, the last good data would
        // be lost, and the next row would have nothing to fall back to.
        EXPECT_EQ(ReadBytes(Se("_variables.ffs.prev")), good);
        // The state was loaded from the copy and not changed, so saving it writes the same bytes
        // again.
        EXPECT_EQ(ReadBytes(Se("_variables.ffs")), ReadBytes(Se("_variables.ffs.prev")));
    }

    // Both damaged: fresh variables, said so, both files kept.
    VelkorTools::WriteWholeFile(Se("_variables.ffs"), "x");
    VelkorTools::WriteWholeFile(Se("_variables.ffs.prev"), "y");
    g.s.log.Clear();
    GameplayState fresh(L"se", Folder());
    fresh.Clear();
    fresh.LoadVariables();
    EXPECT_EQ(fresh.variables->GetVariable("crank"), "");
    bool told = false;
    for (const std::wstring& line : g.s.log.Errors())
        told = told || line.find(L"do not load") != std::wstring::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(ReadBytes(Se("_variables.ffs.prev")), "y");

    // A play mode started anew keeps no copy of the old run's variables.
    state.SaveVariables();
    // The first save replaces the damaged "x", which is not worth keeping as a copy; the second
    // finds a good file to keep.
    state.SaveVariables();
    ASSERT_TRUE(g.Exists("profile/se/_variables.ffs.prev"));
    {
        // Reset and the save after it share one transaction, and the save must not take the old
        // run's file for its previous copy. The block closes the transaction before the files are
        // checked.
        VelkorEngine::SaveTransaction save(g.UserW());
        state.Reset(state.GetFolder());
        state.SaveVariables();
    }
    EXPECT_TRUE(g.Exists("profile/se/_variables.ffs"));
    EXPECT_FALSE(g.Exists("profile/se/_variables.ffs.prev"));
}

// Clear and Reset cover different parts of the state. Clear empties the dialog but keeps valueD
// and the scene records; Reset zeroes valueD, drops the scene records and deletes the play-mode
// folder, but leaves the dialog alone.
TEST_F(GameplayFiles, ClearAndResetKeepWhatEachShould)
{
    GameplayState state(L"se", Folder());
    state.Clear();
    state.valueD = 3;
    state.GetProfileScene("attic");
    state.dialog->phraseList = "keeper";
    state.SaveVariables();
    ASSERT_TRUE(g.Exists("profile/se/_variables.ffs"));

    state.Clear();
    EXPECT_EQ(state.valueD, 3u);
    EXPECT_EQ(state.profileScenes.size(), 1u);
    EXPECT_EQ(state.dialog->phraseList, "");
    EXPECT_EQ(state.valueC, 1.0f);

    // Clear has just emptied the phrase list, so it is filled again to show that Reset does not
    // touch it.
    state.dialog->phraseList = "keeper";
    state.Reset(state.GetFolder());
    EXPECT_EQ(state.valueD, 0u);
    EXPECT_TRUE(state.profileScenes.empty());
    EXPECT_EQ(state.dialog->phraseList, "keeper");
    EXPECT_FALSE(g.Exists("profile/se"));
    // The new hint system reads the new variables.
    ASSERT_NE(state.hintSystem, nullptr);
    // Compares addresses, not contents: a quest graph still pointing at the replaced variables
    // would read an object the state no longer owns.
    EXPECT_EQ(state.hintSystem->GetQuestGraph()->variables, state.variables.get());
}

// A single dot inside a name is allowed, but two in a row are refused even in the middle, as are
// separators, a drive prefix, control characters and the empty name.
TEST(SavedNames, OnlyPlainNamesBecomePaths)
{
    // clang-format off
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"harbour_lighthouse", true}, {"lighthouse.tower", true}, {"", false},      {".", false},
        {"..", false},                {"..\\evil", false},        {"../evil", false}, {"a/b", false},
        {"a\\b", false},              {"/etc", false},            {"\\\\host", false}, {"C:evil", false},
        {"x..y", false},              {"tab\there", false},
    };
    // clang-format on
    for (const auto& row : cases) {
        // The narrow and the wide overload must agree on each name.
        EXPECT_EQ(IsSafeFileName(std::string(row.name)), row.safe) << row.name;
        EXPECT_EQ(IsSafeFileName(VelkorEngine::ToWide(row.name)), row.safe) << row.name;
    }
    // Harmless characters are not enough, as length counts too: with ".sif" added, this name would
    // have 259 characters, more than the 255 that common file systems allow.
    EXPECT_FALSE(IsSafeFileName(std::string(255, 'a')));
}

TEST_F(GameplayFiles, UnsafeLocationNamesInARecordAreSkipped)
{
    // A record naming "..\\attic": no file outside the play-mode folder is
    // read, and the rest of the record still loads.
    VelkorTools::WriteWholeFile(g.User() + "/profile/attic.sif", U32(0) + U32(1) + U32(0) + U32(1) + C("x") + B(true));
    // The file written above is a valid location file placed exactly where "..\\attic" would lead
    // from the play-mode folder. The closing 7 is a marker: it arrives in phraseIndex only if
    // skipping the bad name leaves the reading position right.
    const std::string record = U32(1) + U32(2) + F32(1.0f) + U32(0) + F32(0.0f) + B(false) + U32(2) +
                               C("..\\attic") + C("harbour") + C("") + C("") + U32(0) + U32(0) + C("") + C("") +
                               U32(0) + U32(0) + B(false) + B(false) + C("") + U32(7);
    GameplayState state(L"se", Folder());
    state.Clear();
    state.Load(*g.Reading(record));
    ASSERT_EQ(state.profileScenes.size(), 1u);
    EXPECT_EQ(state.profileScenes[0]->locationName, "harbour");
    EXPECT_EQ(state.dialog->phraseIndex, 7u);
    // The one error is for the refused name; "harbour" has no location file, and that is not
    // reported.
    EXPECT_EQ(g.s.log.Errors().size(), 1u);

    // Saving a record of such a name writes nothing.
    ProfileScene bad("../evil");
    ProfileSceneFile::Save(Folder() + L"\\se", bad);
    EXPECT_FALSE(g.Exists("profile/evil.sif"));
}

// Infinite and NaN values, and a negative play time, are replaced by 1.0 for valueC and 0.0 for
// playTime, while the rest of the record still loads.
TEST_F(GameplayFiles, AValueCOrPlayTimeThatIsNoNumberTakesItsFreshValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float valueC, playTime;
        float expectedC, expectedTime;
    } cases[] = {{0.5f, 12.0f, 0.5f, 12.0f}, {inf, nan, 1.0f, 0.0f}, {nan, inf, 1.0f, 0.0f}, {-inf, -3.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        const std::string record = U32(1) + U32(2) + F32(c.valueC) + U32(0) + F32(c.playTime) + B(false) + U32(0) +
                                   C("") + C("") + U32(0) + U32(0) + C("") + C("") + U32(0) + U32(0) + B(false) +
                                   B(false) + C("") + U32(7);
        GameplayState state(L"se", Folder());
        state.Clear();
        g.s.log.Clear();
        state.Load(*g.Reading(record));
        EXPECT_EQ(state.valueC, c.expectedC) << c.valueC;
        EXPECT_EQ(state.playTime, c.expectedTime) << c.playTime;
        EXPECT_EQ(state.dialog->phraseIndex, 7u);
        // Each replaced field logs one error, and the bad rows have two bad fields each. NaN
        // equals nothing, so its row also takes the branch that expects 2.
        EXPECT_EQ(g.s.log.Errors().size(), c.expectedC == c.valueC ? 0u : 2u);
    }
}

// The record ends right after a scene count of 0x40000000. Load has to reject that count against
// the bytes left and throw, unlike a damaged location file, which is logged and gives defaults. No
// scene record may be added before the throw.
TEST_F(GameplayFiles, RecordCountsAreBoundedByTheBytesLeft)
{
    GameplayState state(L"se", Folder());
    state.Clear();
    const std::string record = U32(1) + U32(2) + F32(1.0f) + U32(0) + F32(0.0f) + B(false) + U32(0x40000000);
    EXPECT_THROW(state.Load(*g.Reading(record)), VelkorEngine::FileError);
    EXPECT_TRUE(state.profileScenes.empty());
}

} // namespace
