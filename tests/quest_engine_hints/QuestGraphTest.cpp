// Quests, their kinds and conditions, the quest graph's load errors, the
// progress in both phases and the saved state.
#include "HintTestSupport.h"

#include "engine/files/FileBinary.h"
#include "support/TempFolder.h"

using namespace hinttest;

namespace {

// A quest file that must be refused, with the exact text of the fatal error; what labels the row
// in a failure.
struct LoadError {
    const char* what;
    std::string xml;
    std::string message;
};

TEST(QuestGraph, BrokenFilesStopWithTheirMessages)
{
    testsupport::LogCapture log;
    // Quest names are unique across the whole file, not per scene: the second a stands in another
    // scene and has another kind. An inventory item may likewise be collected by one quest only,
    // even if the quest names differ. Each row has a single defect, so its message cannot come
    // from a different check.
    const LoadError cases[] = {
        {"no final quest", "<q><s><a type='click'/></s></q>", "final_quest attribute not found in quest_se.xml"},
        {"no type", "<q final_quest='a'><s><a/></s></q>", "type attribute not found in quest_se.xml"},
        {"name twice", "<q final_quest='a'><s><a type='click'/></s><t><a type='dialog'/></t></q>",
         "Hint system: Quest 'a' already exist!"},
        {"item collected twice",
         "<q final_quest='a'><s><a type='inventory_item' inventory_item='key'/>"
         "<b type='inventory_item' inventory_item='key'/></s></q>",
         "Hint system: Get inventory item quest with item 'key' is already exist!"},
        {"apply without item", "<q final_quest='a'><s><a type='apply_item' drop_zone='z'/></s></q>",
         "Rureve: Quest 'a' has empty item name !"},
        {"condition without layer", "<q final_quest='a'><s><a type='condition' condition=\"x='1'\"/></s></q>",
         "Rureve: Quest 'a' has no layer to highlight!"},
        {"condition that reduces to no value",
         "<q final_quest='a'><s><a type='condition' condition=\"x='1'|\" highlight_layer='l'/></s></q>",
         "Error in expression: x='1'|"},
        {"unknown dependency", "<q final_quest='a'><s><a type='click'><dependency><zz/></dependency></a></s></q>",
         "Hint system: Can't find 'zz' quest to set dependency for 'a'!"},
        {"dependency twice",
         "<q final_quest='a'><s><a type='click'><dependency><b/><b/></dependency></a><b type='click'/></s></q>",
         "Hint system: Parent quest 'b' for 'ais already exist!"},
    };
    // No variable manager is passed, so the malformed condition has to be found while loading,
    // without any variable values.
    for (const LoadError& c : cases)
        EXPECT_EQ(FatalText([&] { Quests(c.xml); }), c.message) << c.what;
}

TEST(QuestGraph, ReadsKindsListsScenesAndDependencies)
{
    testsupport::LogCapture log;
    // The demo list holds one unknown name, the glints hold spaces, a tab and empty parts, and b
    // depends on a quest from a later scene.
    auto graph = Quests("<q final_quest='end' demo_final_quests='b|nope|a' max_demo_progress='40'>"
                        "<hall><a type='click' click_layer='door'/>"
                        "<odd type='teleport'><dependency><a/></dependency></odd>"
                        "<b type='dialog' dialog='guide'><dependency><end/><a/></dependency></b></hall>"
                        "<yard><end type='complete_mini_game' mini_game_name='lock' glints=' g1 |\tg2||'/>"
                        "<c type='click' click_layer='door'/></yard></q>");
    // An unknown kind is logged and left out of both passes.
    EXPECT_EQ(log.Errors(), std::vector<std::wstring>{L"Hints: Unknown quest type 'odd'!"});
    EXPECT_EQ(graph->FindQuest("odd"), nullptr);
    ASSERT_EQ(graph->finalQuest, graph->FindQuest("end"));
    // The unknown name nope is dropped and the other two keep their order. It adds nothing to the
    // error log, which holds just the entry for odd.
    ASSERT_EQ(graph->demoFinalQuests.size(), 2u);
    EXPECT_EQ(graph->demoFinalQuests[0]->name, "b");
    EXPECT_EQ(graph->maxDemoProgress, 40.0f);
    const QuestItem* b = graph->FindQuest("b");
    ASSERT_EQ(b->dependencies.size(), 2u);
    // This works only if dependencies are resolved after all quests are known, since end stands in
    // the next scene.
    EXPECT_EQ(b->dependencies[0]->name, "end"); // a dependency may stand further down the file
    EXPECT_EQ(b->scene, "hall");
    EXPECT_EQ(graph->GetSceneQuests("hall")->size(), 2u);
    // Parts are split at |, trimmed of spaces and tabs, and dropped when empty.
    EXPECT_EQ(graph->FindQuest("end")->glints, (std::vector<std::string>{"g1", "g2"}));
    // The first quest of a kind matching exactly, scene included for clicks.
    EXPECT_EQ(graph->FindClickQuest("door", "yard"), graph->FindQuest("c"));
    EXPECT_EQ(graph->FindClickQuest("door", "hall"), graph->FindQuest("a"));
    EXPECT_EQ(graph->FindClickQuest("Door", "hall"), nullptr);
    EXPECT_EQ(graph->FindDialogQuest("guide"), b);
    EXPECT_EQ(graph->FindMiniGameQuest("lock"), graph->FindQuest("end"));
    EXPECT_EQ(graph->FindMiniGameQuest("other"), nullptr);

    // Available: not done and every dependency done.
    EXPECT_TRUE(graph->HasAvailableQuest("hall"));
    // A scene name that no quest uses gives false, not an error.
    EXPECT_FALSE(graph->HasAvailableQuest("nowhere"));
    SetDone(*graph, {"a"});
    EXPECT_FALSE(graph->HasAvailableQuest("hall")); // b still waits for end
    // end belongs to the yard but opens b in the hall: dependencies cross scenes, and a change in
    // one scene can make a quest available in another.
    SetDone(*graph, {"end"});
    EXPECT_TRUE(graph->HasAvailableQuest("hall"));
}

struct HintCase {
    const char* what;
    std::string element;
    std::string layer;
    std::string item;
    // 0.5 is expected wherever the element has no priority attribute.
    float priority;
};

TEST(QuestGraph, EachKindFillsItsHint)
{
    // Where highlight_layer is missing, the layer falls back to a field of the kind: drop zone,
    // item name or click layer. A mini-game has no such fallback and gives an empty layer. An
    // apply quest shows the item to be applied, so its highlight_inventory_item (lamp) is ignored,
    // while a collect quest does use that attribute (x).
    const HintCase cases[] = {
        {"apply without layer points at its zone and shows its own item",
         "<a type='apply_item' inventory_item='key' drop_zone='door' highlight_inventory_item='lamp'/>", "door", "key",
         0.5f},
        {"apply with a layer", "<a type='apply_item' inventory_item='key' drop_zone='door' highlight_layer='lock'/>",
         "lock", "key", 0.5f},
        {"collect without layer points at the layer named like the item",
         "<a type='inventory_item' inventory_item='key' highlight_inventory_item='x' priority='0.25'/>", "key", "x",
         0.25f},
        {"click without layer points at its click layer", "<a type='click' click_layer='room/door'/>", "room/door",
         "", 0.5f},
        {"dialog", "<a type='dialog' dialog='d' highlight_layer='man' highlight_inventory_item='i'/>", "man", "i",
         0.5f},
        {"mini-game", "<a type='complete_mini_game' mini_game_name='m' priority='0.9'/>", "", "", 0.9f},
        {"condition", "<a type='condition' condition=\"v='1'\" highlight_layer='l'/>", "l", "", 0.5f},
    };
    for (const HintCase& c : cases) {
        auto graph = Quests("<q final_quest='a'><s>" + c.element + "</s></q>");
        HintResult result;
        // A leftover from an earlier hint. FillHint has to overwrite it even when the quest has no
        // item, as in the click and mini-game rows, or the old item would still be shown.
        result.inventoryItem = "old";
        graph->FindQuest("a")->FillHint(result);
        EXPECT_EQ(result.layer, c.layer) << c.what;
        EXPECT_EQ(result.inventoryItem, c.item) << c.what;
        // The comparison is exact, so the text 0.9 has to be read to the same float as the literal
        // 0.9f.
        EXPECT_EQ(graph->FindQuest("a")->priority, c.priority) << c.what;
    }
}

TEST(QuestGraph, FlagsCountWhenNotZero)
{
    // Both flags are numbers in the file: 2 and 1 count as true, while 0 and a missing attribute
    // count as false.
    auto graph = Quests("<q final_quest='a'><s><a type='click' ignore_for_game_progress='2' "
                        "inactive_for_current_scene_search='1'/><b type='click' ignore_for_game_progress='0'/>"
                        "<c type='click'/></s></q>");
    EXPECT_TRUE(graph->FindQuest("a")->ignoreForGameProgress);
    EXPECT_TRUE(graph->FindQuest("a")->inactiveForCurrentSceneSearch);
    EXPECT_FALSE(graph->FindQuest("b")->ignoreForGameProgress);
    EXPECT_FALSE(graph->FindQuest("c")->ignoreForGameProgress);
    EXPECT_FALSE(graph->FindQuest("c")->inactiveForCurrentSceneSearch);
}

TEST(QuestConditions, TransitionConditionsTokeniseIntoQuestComparisons)
{
    struct Case {
        std::string condition;
        // The number is the token type as these rows use it: 1 for a quest name, 0 for an operator
        // or bracket. Spaces separate tokens and produce none, and an underscore belongs to the
        // name.
        std::vector<std::pair<int, std::string>> tokens;
        std::string expression;
    };
    // clang-format off
    const Case cases[] = {
        {"key_found^!door_open", {{1, "key_found"}, {0, "^"}, {0, "!"}, {1, "door_open"}},
         "(key_found='1')^!(door_open='1')"},
        {" a | b ", {{1, "a"}, {0, "|"}, {1, "b"}}, "(a='1')|(b='1')"},
        {"(a)", {{0, "("}, {1, "a"}, {0, ")"}}, "((a='1'))"},
        {"a=b", {{1, "a"}, {0, "="}, {1, "b"}}, "(a='1')=(b='1')"},
        {"", {}, ""},
        {"   ", {}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<ConditionToken> tokens = TokenizeCondition(c.condition);
        std::vector<std::pair<int, std::string>> seen;
        for (const ConditionToken& token : tokens)
            seen.emplace_back(token.type, token.text);
        EXPECT_EQ(seen, c.tokens) << c.condition;
        // Each name becomes a bracketed comparison with '1' and operators are copied as they are,
        // so a|b turns into (a='1')|(b='1'). Brackets are not balanced here; a condition such as
        // (a|b keeps its gap and fails when the transition is loaded.
        EXPECT_EQ(BuildConditionExpression(tokens), c.expression) << c.condition;
    }
}

TEST(QuestConditions, ConditionQuestFollowsTheVariablesBothWays)
{
    // Declared before the graph, which is given its address, so it is destroyed after the graph.
    SceneTools::SceneVariableManager variables;
    auto graph = Quests("<q final_quest='a'><s><open type='condition' condition=\"door='open'^key!='lost'\" "
                        "highlight_layer='door'/><a type='click'/></s></q>",
                        &variables);
    graph->UpdateConditionQuests();
    // door reads as empty, which is not 'open'. The second half, key!='lost', already holds for an
    // empty key, so only door is missing.
    EXPECT_FALSE(graph->FindQuest("open")->done); // variables that do not exist read as empty
    EXPECT_EQ(variables.Size(), 0u);              // and are not created by the reading
    variables.SetVariable("door", "open");
    // The done flags are renewed first and the progress then counts them: one of two quests gives
    // 50.
    graph->UpdateConditionQuests();
    graph->UpdateProgress();
    EXPECT_TRUE(graph->FindQuest("open")->done);
    EXPECT_EQ(graph->GetProgress(), 50);
    variables.SetVariable("key", "lost");
    graph->UpdateConditionQuests();
    graph->UpdateProgress();
    // A condition quest is not done for good. When key becomes 'lost' the condition fails, the
    // flag is cleared and the progress drops back to 0.
    EXPECT_FALSE(graph->FindQuest("open")->done);
    EXPECT_EQ(graph->GetProgress(), 0);
}

// n plain click quests q0..q(n-1) in one scene, with extra attributes for some.
std::string ClickQuests(int count, const std::string& rootAttributes, const std::string& extra = "")
{
    // q0 is the final quest in every generated file, whatever the demo attributes say.
    std::string xml = "<q final_quest='q0' " + rootAttributes + "><s>";
    for (int i = 0; i < count; ++i)
        xml += "<q" + std::to_string(i) + " type='click'/>";
    // The extra elements join the same scene but are not part of count, so they do not follow the
    // q0, q1 naming.
    return xml + extra + "</s></q>";
}

// Without demo quests the result is done * 100 / total, cut to a whole number: 3 of 8 is 37.5 and
// gives 37. While a demo final quest is open it is done * share / (done + open demo quests): 3 *
// 40 / (3 + 5) = 15. With nothing to count at all, the game is taken as complete, 100.
TEST(QuestProgress, ComputedInBothPhasesAndHeldInRange)
{
    struct Case {
        const char* what;
        std::string xml;
        int done;      // q0 .. q(done-1) are done
        uint32_t mark; // demoDoneMark before the computation
        // After the demo the result is share + (100 - share) * (done - mark) / (total - mark).
        // With mark 2 and 1 of 10 done that is 40 - 7.5, cut to 32. With share 10 and mark 9 it
        // would be -710 and is held at 0. When total equals the mark the result is 100, and a mark
        // above the total leaves the demo share, 40.
        int32_t progress;
        // While the demo part is open the mark follows the number of done quests, so it goes from
        // 0 to 3 in the row with five open demo quests. Once the demo final quests are done it is
        // left alone, even if fewer quests are done than it says.
        uint32_t markAfter;
    };
    // clang-format off
    const Case cases[] = {
        {"no demo quests: 3 of 8", ClickQuests(8, ""), 3, 0, 37, 0},
        {"ignored quests do not count", ClickQuests(4, "", "<x type='click' ignore_for_game_progress='1'/>"), 1, 0,
         25, 0},
        {"demo part: 3 done, 5 demo quests open",
         "<q final_quest='q7' demo_final_quests='q7' max_demo_progress='40'><s><q0 type='click'/><q1 type='click'/>"
         "<q2 type='click'/><q3 type='click'/><q4 type='click'/><q5 type='click'/><q6 type='click'/>"
         "<q7 type='click'><dependency><q3/><q4/><q5/><q6/></dependency></q7></s></q>",
         3, 0, 15, 3},
        {"after the demo: from its mark to 100", ClickQuests(10, "demo_final_quests='q0' max_demo_progress='40'"), 6,
         2, 40 + 60 * 4 / 8, 2},
        {"all quests were done at the mark (0 / 0)", ClickQuests(4, "demo_final_quests='q0' max_demo_progress='40'"),
         4, 4, 100, 4},
        {"no counted quest at all", "<q final_quest='a'><s><a type='click' ignore_for_game_progress='1'/></s></q>",
         0, 0, 100, 0},
        {"fewer done than the mark", ClickQuests(10, "demo_final_quests='q0' max_demo_progress='40'"), 1, 2, 32, 2},
        {"far fewer done than the mark", ClickQuests(10, "demo_final_quests='q0' max_demo_progress='10'"), 1, 9, 0,
         9},
        {"a mark above the total", ClickQuests(3, "demo_final_quests='q0' max_demo_progress='40'"), 1, 7, 40, 7},
        {"a demo share above 100", ClickQuests(4, "demo_final_quests='q3' max_demo_progress='900'"), 2, 0, 100, 2},
        {"a demo final quest that is ignored", ClickQuests(2, "demo_final_quests='x'", "<x type='click' "
                                                                                       "ignore_for_game_progress='1'/>"),
         0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto graph = Quests(c.xml);
        // Only the numbered quests are set, so an extra x stays open in every row.
        for (int i = 0; i < c.done; ++i)
            graph->FindQuest("q" + std::to_string(i))->done = true;
        // Set directly, as LoadState would do. This is how marks that do not fit the done flags
        // come about, such as 7 in a file of three quests.
        graph->demoDoneMark = c.mark;
        graph->UpdateProgress();
        // The limit applies to the result, not to the share: with a share of 900 and 2 done, 2 *
        // 900 / 3 = 600 is held at 100. Limiting the share first would have given 66.
        EXPECT_EQ(graph->GetProgress(), c.progress) << c.what;
        EXPECT_EQ(graph->demoDoneMark, c.markAfter) << c.what;
    }
}

TEST(QuestProgress, DemoPartCountsOnlyWhatLeadsToItsFinalQuests)
{
    // d <- c <- b, a is off the demo path, i is ignored and not expanded.
    auto graph = Quests("<q final_quest='d' demo_final_quests='d' max_demo_progress='30'><s>"
                        "<a type='click'/><z type='click'/><b type='click'/>"
                        "<i type='click' ignore_for_game_progress='1'><dependency><z/></dependency></i>"
                        "<c type='click'><dependency><b/><i/></dependency></c>"
                        "<d type='click'><dependency><c/></dependency></d></s></q>");
    // a does not lead to d but still counts as done, above and below the division. With b alone
    // the result would be 1 * 30 / 3 = 10.
    SetDone(*graph, {"a", "b"});
    // The walk goes from d back through the dependencies. It stops at the ignored quest i, so z is
    // not reached; if z counted as open demo work, the result would be 2 * 30 / 5 = 12.
    graph->UpdateProgress();
    // reached d, c, b (3), done among them 1, done overall 2: 2 * 30 / 4.
    EXPECT_EQ(graph->GetProgress(), 15);
    // The mark takes every counted quest that is done, a included, not just those on the demo
    // path.
    EXPECT_EQ(graph->demoDoneMark, 2u);
}

std::vector<uint8_t> Saved(QuestGraph& graph, const std::wstring& path)
{
    {
        // The inner block destroys the file object before the same path is read again below, so
        // the bytes are read only after writing has ended.
        VelkorEngine::FileBinary file(path, true, 0, false);
        graph.SaveState(file);
    }
    std::ifstream in(VelkorEngine::WideToUtf8(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(QuestState, SavedInNameOrderAndReadBack)
{
    testsupport::TempFolder folder;
    // The stored length includes the closing zero: 254 letters and the zero make 255, the largest
    // value of one byte.
    const std::string longName(254, 'n'); // the longest name a length byte can hold
    const std::string xml = "<q final_quest='b' demo_final_quests='b' max_demo_progress='50'><s><b type='click'/>"
                            "<a type='click'/><" + longName + " type='click'/><B type='click'/></s></q>";
    auto graph = Quests(xml);
    SetDone(*graph, {"a"});
    // clang-format on
    graph->FindQuest(longName)->done = true;
    const std::wstring path = VelkorEngine::Utf8ToWide(folder.Path()) + L"/state.ffs";
    // UpdateProgress is not called in this test, yet the saved mark is 2 for the two done quests,
    // so saving brings the mark up to date by itself. Each record is a length, the name with its
    // zero and one byte for done: B is stored as 2, 'B', 0, 0. The two leading numbers take four
    // bytes each, lowest byte first.
    const std::vector<uint8_t> bytes = Saved(*graph, path);

    // demoDoneMark 2 (the demo part is open), 4 quests, byte-wise order B, a, b, n...
    std::vector<uint8_t> expected = {2, 0, 0, 0, 4, 0, 0, 0, 2, 'B', 0, 0, 2, 'a', 0, 1, 2, 'b', 0, 0, 255};
    // Adds the rest of the last record after its length 255: the name, its closing zero and the
    // done flag 1.
    for (char c : longName + std::string(1, '\0') + std::string(1, '\1'))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(bytes, expected);

    auto other = Quests(xml);
    // b is done here but open in the saved bytes, which shows that loading also clears flags and
    // does not merely add to them.
    SetDone(*other, {"b"});
    auto file = VelkorEngine::FileBinary::FromMemory(L"state.ffs", bytes.data(), bytes.size());
    other->LoadState(*file);
    EXPECT_EQ(other->demoDoneMark, 2u);
    EXPECT_TRUE(other->FindQuest("a")->done);
    EXPECT_FALSE(other->FindQuest("b")->done); // the saved flag replaces the current one
    EXPECT_TRUE(other->FindQuest(longName)->done);
}

TEST(QuestState, UnknownNamesAreSkippedAndShortRecordsFail)
{
    // The records come as gone, c, a: reading finds quests by name and does not rely on the name
    // order that saving uses.
    auto graph = Quests("<q final_quest='a'><s><a type='click'/><c type='click'/></s></q>");
    // "gone" no longer exists; reading goes on with "c".
    const std::vector<uint8_t> bytes = {0, 0, 0, 0, 3, 0, 0, 0, 5, 'g', 'o', 'n', 'e', 0, 1,
                                        2, 'c', 0, 1, 2, 'a', 0, 1};
    auto file = VelkorEngine::FileBinary::FromMemory(L"state.ffs", bytes.data(), bytes.size());
    // The name and flag of an unknown quest still have to be read. Otherwise the next length would
    // be taken from the wrong byte and c and a would be lost.
    graph->LoadState(*file);
    EXPECT_TRUE(graph->FindQuest("a")->done);
    EXPECT_TRUE(graph->FindQuest("c")->done);

    // A count far beyond the bytes, and a name length beyond them.
    for (std::vector<uint8_t> cut : {std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255, 2, 'a', 0, 0},
                                     std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 200, 'a'},
                                     std::vector<uint8_t>{0, 0}}) {
        // The three inputs end at different places: after one complete record although the count
        // says 4,294,967,295, inside a name of announced length 200, and inside the leading mark.
        // All of them must end in a FileError, not in a read past the data.
        auto broken = VelkorEngine::FileBinary::FromMemory(L"state.ffs", cut.data(), cut.size());
        EXPECT_THROW(graph->LoadState(*broken), VelkorEngine::FileError);
    }
    // A failed load is not rolled back: a was done before, and the first input's single record
    // cleared it before the error. After a FileError the graph may hold a mixture of old and
    // loaded flags.
    EXPECT_FALSE(graph->FindQuest("a")->done); // the first record was read before the end
}

} // namespace
