/*
 * Exercises the score popups' data from XML table to saved profile. Most tests parse inline XML
 * into a manager built with the Empty tag, so no table files are needed; the last one uses the
 * default constructor, which reads them through the published FileManager. Granted ids and queued
 * plates are followed from the queue into a ScoreState and back, and the state's byte layout is
 * checked against a record built by hand. Choosing a popup slot is tested on its own with plain
 * vectors.
 */
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/xml/XMLParser.h"
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/ScoreSystem.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TheGame::ScoreManager;
using TheGame::ScorePlateQueue;
using TheGame::ScoreState;

// The caller owns the tree. The tests pass .get() of the temporary, so the tree is destroyed when
// the load statement ends, and a loader must not keep pointers into it.
std::unique_ptr<GameTools::XMLNode<char>> Parse(const std::string& xml)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().ParseBuffer(xml.data(), xml.size(), L"score.xml", root);
    return root;
}

TEST(ScoreManagerTest, TableEntriesReadAsStoredWithDefaultsAndReplacement)
{
    // The five elements below carry four different names, so four items are expected: the second
    // "vase" overwrites the first.
    testsupport::LogCapture log;
    ScoreManager scores{ScoreManager::Empty{}};
    // clang-format off
    scores.LoadItemsFrom(Parse(R"(<score>
        <bonus name="vase" points="50"/>
        <plate name="hero" points="500" icon_name="icon_hero" add_score="0"/>
        <bonus name="coin" points="10" icon_name="ignored" add_score="7"/>
        <bonus name="vase" points="75"/>
        <bonus name="nothing"/>
    </score>)").get());
    // clang-format on

    EXPECT_EQ(scores.items.size(), 4u);
    EXPECT_FALSE(scores.GetItem("vase").plate);
    EXPECT_EQ(scores.GetItem("vase").points, 75u); // the later entry replaces the earlier
    EXPECT_TRUE(scores.GetItem("vase").addsToScore);
    EXPECT_TRUE(scores.GetItem("hero").plate);
    EXPECT_EQ(scores.GetItem("hero").iconName, "icon_hero");
    // The add_score attribute is honoured as written here, while "vase" has none and so counts
    // towards the score by default.
    EXPECT_FALSE(scores.GetItem("hero").addsToScore);
    EXPECT_EQ(scores.GetItem("coin").iconName, ""); // icons belong to plates only
    // For add_score, 7 reads as true, just as 1 would.
    EXPECT_TRUE(scores.GetItem("coin").addsToScore);
    // No points is worth nothing, with an error in the log rather than a huge
    // value that would turn the 32-bit total negative.
    EXPECT_EQ(scores.GetItem("nothing").points, 0u);
    // An assertion that stops the test, because the next line indexes the first error.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find(L"nothing"), std::wstring::npos);

    // Looking up an unknown name throws instead of handing back a default item, and the name is
    // part of the message.
    try {
        scores.GetItem("missing");
        FAIL();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"ScoreManager:: score.xml does not contain item: missing");
    }
}

TEST(ScoreManagerTest, SettingsDisplacementAndMissingValueIsFatal)
{
    ScoreManager scores{ScoreManager::Empty{}};
    // The "other" node comes first and has a value of its own, which must not be taken for the
    // displacement.
    scores.LoadSettingsFrom(Parse(R"(<s><other value="9 9"/><popup_displacement value="12.5 -4"/></s>)").get());
    EXPECT_FLOAT_EQ(scores.popupDisplacement[0], 12.5f);
    EXPECT_FLOAT_EQ(scores.popupDisplacement[1], -4.0f);
    // Loading into the same manager again shows that the missing second number overwrites the
    // earlier -4 with 0 instead of leaving it.
    scores.LoadSettingsFrom(Parse(R"(<s><popup_displacement value="3"/></s>)").get());
    EXPECT_FLOAT_EQ(scores.popupDisplacement[1], 0.0f); // a missing number is 0

    try {
        // A short value is tolerated, but an absent attribute is not.
        scores.LoadSettingsFrom(Parse(R"(<s><popup_displacement/></s>)").get());
        FAIL();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"ScoreManager:LoadSettings(): score_settings.xml : 'popup_displacement' node "
                                 L"has no 'value' attribute");
    }
}

// ChangeItem takes name, points, kind, icon and add_score as text, and an empty string leaves that
// field as it is.
TEST(ScoreManagerTest, ChangeItemCreatesPlateAndChangesOnlyGivenFields)
{
    ScoreManager scores{ScoreManager::Empty{}};
    scores.LoadItemsFrom(Parse(R"(<score><bonus name="vase" points="50" add_score="0"/></score>)").get());

    // Unlike GetItem, an unknown name is no error here: it creates a plate with default values.
    scores.ChangeItem("new_plate", "", "", "", "");
    const TheGame::ScoreItem& created = scores.GetItem("new_plate");
    EXPECT_TRUE(created.plate);
    EXPECT_EQ(created.points, 0u);
    EXPECT_TRUE(created.addsToScore);

    scores.ChangeItem("vase", "120", "", "star", "");
    EXPECT_EQ(scores.GetItem("vase").points, 120u);
    EXPECT_FALSE(scores.GetItem("vase").plate);
    // An icon given this way stays on a bonus, although the table loader drops one.
    EXPECT_EQ(scores.GetItem("vase").iconName, "star");
    EXPECT_FALSE(scores.GetItem("vase").addsToScore);
    // Turning the bonus into a plate and switching add_score on are independent of points, which
    // this call leaves alone.
    scores.ChangeItem("vase", "", "plate", "", "2");
    EXPECT_TRUE(scores.GetItem("vase").plate);
    EXPECT_TRUE(scores.GetItem("vase").addsToScore);
    scores.ChangeItem("vase", "", "bonus", "", "0");
    EXPECT_FALSE(scores.GetItem("vase").plate);
    EXPECT_FALSE(scores.GetItem("vase").addsToScore);
}

TEST(ScoreIdsTest, IdsGrantedOnceIncludingEmptyAndOverlongRefused)
{
    testsupport::LogCapture log;
    ScoreManager scores{ScoreManager::Empty{}};
    ScorePlateQueue plates;
    // The saved length is one byte and counts the closing zero: 254 characters store as 255, which
    // still fits, while 255 characters would need 256.
    const std::string longest(254, 'x');
    const std::string tooLong(255, 'x');

    struct Case {
        std::string id;
        bool first;
        bool second;
    };
    for (const Case& c : {Case{"a", true, false}, Case{"", true, false}, Case{longest, true, false},
                          Case{tooLong, false, false}}) {
        SCOPED_TRACE(c.id.size());
        // Each id is tried twice on both objects. Bonus ids and plate ids are kept apart, so a
        // grant by the manager does not use up the same id in the queue.
        EXPECT_EQ(scores.GrantBonusId(c.id), c.first);
        EXPECT_EQ(scores.GrantBonusId(c.id), c.second);
        EXPECT_EQ(plates.Push("p", "i", 1, true, c.id), c.first);
        EXPECT_EQ(plates.Push("p", "i", 1, true, c.id), c.second);
    }
    // A refused id must not be recorded, or it would reach the saved profile anyway.
    EXPECT_EQ(scores.grantedBonusIds.count(tooLong), 0u);
    EXPECT_EQ(plates.plates.size(), 3u);
    EXPECT_EQ(log.Errors().size(), 4u); // every refused overlong id is logged
    // An overlong plate name would corrupt the profile just the same.
    EXPECT_FALSE(plates.Push(tooLong, "i", 1, true, "fresh"));
    // Refusing the plate because of its name must leave its id unused, so that a valid plate can
    // still claim it.
    EXPECT_FALSE(plates.IsGranted("fresh"));
}

TEST(ScorePlateQueueTest, FirstInFirstOutAndStateRoundTrip)
{
    ScorePlateQueue queue;
    ASSERT_TRUE(queue.Push("first", "icon1", 100, true, "id1"));
    ASSERT_TRUE(queue.Push("second", "icon2", 200, false, "id2"));
    ASSERT_TRUE(queue.Push("third", "icon3", -1, true, "id3"));

    // Pop hands the plate over to the caller.
    std::unique_ptr<TheGame::ScorePlate> front = queue.Pop();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->plateName, "first");
    EXPECT_EQ(front->points, 100);

    // Plates still queued move into the profile and come back in order.
    ScoreState state;
    queue.SaveTo(state);
    ASSERT_EQ(state.pendingPlates.size(), 2u);
    // PendingPlate lists the icon before the name, the reverse of the arguments to Push.
    EXPECT_EQ(state.pendingPlates[0], (ScoreState::PendingPlate{"icon2", "second", 200, false}));
    // "id1" stays granted although its plate has already been popped; otherwise the same plate
    // could be awarded again after loading.
    EXPECT_EQ(state.grantedPlateIds, (std::set<std::string>{"id1", "id2", "id3"}));

    ScorePlateQueue next;
    // Gives the second queue contents of its own, to show that LoadFrom replaces and does not
    // merge.
    next.Push("stale", "", 0, true, "old");
    next.LoadFrom(state);
    EXPECT_FALSE(next.IsGranted("old"));
    EXPECT_TRUE(next.IsGranted("id1"));
    EXPECT_EQ(next.Pop()->plateName, "second");
    EXPECT_EQ(next.Pop()->plateName, "third");
    // Null marks an empty queue, and also proves that the "stale" plate is gone.
    EXPECT_EQ(next.Pop(), nullptr);
}

// The record as the profile stores it, built by hand.
std::string HandBuiltRecord()
{
    using namespace std::string_literals;
    // clang-format off
    return "\x01\x00\x00\x00"s                 // one pending plate
           "\x03ic\x00"s                       // icon "ic"
           "\xfe\xff\xff\xff"s                 // points -2
           "\x04" "pla\x00"s                   // name "pla"
           "\x01"s                             // adds to the score
           "\x02\x00\x00\x00"s "\x02" "a\x00"s "\x02" "b\x00"s // plate ids a, b
           "\x01\x00\x00\x00"s "\x01\x00"s;    // bonus ids: the empty id
    // clang-format on
}

TEST(ScoreStateTest, HandBuiltBytesLoadAndSaveBackIdentically)
{
    testsupport::TempFolder folder;
    const std::string bytes = HandBuiltRecord();
    auto in = VelkorEngine::FileBinary::FromMemory(L"profile", bytes.data(), bytes.size());
    ScoreState state;
    state.Load(*in);
    ASSERT_EQ(state.pendingPlates.size(), 1u);
    EXPECT_EQ(state.pendingPlates[0], (ScoreState::PendingPlate{"ic", "pla", -2, true}));
    EXPECT_EQ(state.grantedPlateIds, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(state.grantedBonusIds, (std::set<std::string>{""}));
    // Load must stop exactly at the end of the record, neither leaving bytes behind nor wanting
    // more.
    EXPECT_EQ(in->GetRemaining(), 0u);

    const std::string osPath = folder.File("state.bin");
    const std::wstring path(osPath.begin(), osPath.end());
    {
        // The inner block destroys the writer before the file is read back.
        VelkorEngine::FileBinary out(path, true, 0, false);
        state.Save(out);
        out.Commit();
    }
    // The id sets iterate in sorted order, so the bytes can match only because the hand-built
    // record lists "a" before "b".
    EXPECT_EQ(folder.Read("state.bin"), bytes);
}

TEST(ScoreStateTest, DamagedRecordsRaiseFormatErrorAndLeaveRecordEmpty)
{
    using namespace std::string_literals;
    const std::string good = HandBuiltRecord();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The good record is 34 bytes: 4 for the plate count, 14 for the plate, 10 for the plate ids
    // and 6 for the bonus ids. Cutting at 10 therefore ends halfway through the four bytes of
    // points, and dropping 6 removes the whole bonus list. The oversized plate count is
    // little-endian, 0x0fffffff.
    const Case cases[] = {
        {"plate count beyond the bytes left", "\xff\xff\xff\x0f"s + good.substr(4)},
        {"id count beyond the bytes left", good.substr(0, good.size() - 6) + "\xff\xff\xff\xff\x01\x00"s},
        {"cut inside a plate", good.substr(0, 10)},
        {"cut before the bonus ids", good.substr(0, good.size() - 6)},
        {"text of 255 bytes without its zero",
         "\x00\x00\x00\x00\x01\x00\x00\x00\xff"s + std::string(255, 'z') + "\x00\x00\x00\x00"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto in = VelkorEngine::FileBinary::FromMemory(L"profile", c.bytes.data(), c.bytes.size());
        ScoreState state;
        // An id present beforehand shows that a failed Load also clears old contents.
        state.grantedBonusIds.insert("before");
        EXPECT_THROW(state.Load(*in), VelkorEngine::FileError);
        // Some cases fail late: without the bonus list, one plate and two ids have already been
        // read, yet none of them may remain.
        EXPECT_TRUE(state.pendingPlates.empty());
        EXPECT_TRUE(state.grantedPlateIds.empty());
        EXPECT_TRUE(state.grantedBonusIds.empty());
    }
}

} // namespace

namespace {

TEST(PopupSlotsTest, FirstFreeSlotElseFaintest)
{
    using TheGame::PopupItemsManager;
    struct Case {
        const char* what;
        std::vector<bool> inUse;
        std::vector<float> alphas;
        int expected;
    };
    // A free slot wins whatever the alphas are, and ties go to the lower index: with 0.3 in slots
    // 1 and 2, slot 1 is reused. With no slots the answer is -1, which callers must not use as an
    // index.
    const Case cases[] = {
        {"first free", {true, false, false, true, true}, {1, 0, 0, 1, 1}, 1},
        {"all in use: the faintest", {true, true, true, true, true}, {0.9f, 0.5f, 0.2f, 0.7f, 1.0f}, 2},
        {"all in use, equal: the first of them", {true, true, true, true, true}, {0.9f, 0.3f, 0.3f, 0.7f, 1.0f}, 1},
        {"no slots", {}, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopupItemsManager::ChooseSlot(c.inUse, c.alphas), c.expected) << c.what;
}

} // namespace

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"

namespace {

TEST(ScoreManagerFilesTest, SampleTablesLoadAndAMissingTableIsFatal)
{
    testsupport::LogCapture log;
    {
        testsupport::PublishedValue<VelkorEngine::FileManager> files(
            VelkorEngine::Utf8ToWide(std::string(VELKOR_TEST_SOURCE_DIR) + "/content"), false);
        // The default constructor reads both the item table and the settings, so a FileManager has
        // to be published first.
        ScoreManager scores;
        EXPECT_TRUE(scores.GetItem("first_steps").plate);
        EXPECT_FALSE(scores.GetItem("minigame_skipped").addsToScore);
        EXPECT_FLOAT_EQ(scores.popupDisplacement[1], -40.0f);
        EXPECT_TRUE(log.Errors().empty());
    }
    // The folder holds no tables, and the constructor must throw instead of starting with an empty
    // manager.
    testsupport::TempFolder empty;
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(empty.Path()), false);
    EXPECT_THROW(ScoreManager{}, VelkorEngine::FatalError);
}

} // namespace
