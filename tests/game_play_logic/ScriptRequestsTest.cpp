/*
 * Checks the small decisions that turn script variables into requests: a place's construction
 * marks, hidden-object availability, music ducking, full-screen video and map choices. The
 * functions mostly take plain values and return a value, so no running game is needed. Two tests
 * need a helper: the first passes a variable store that is changed in place, and the last counts
 * the errors logged for bad map choices.
 */
#include "game/play/logic/ScriptRequests.h"

#include "scene_tools/variables/SceneVariableManager.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptRequests, ConstructionVariables)
{
    // Each row holds both marks before the call and after it. The mark moves when the first is "1"
    // and the second is empty, so "1" and "" become "" and "1"; a "0" stays where it is.
    struct Row {
        const char* completed;
        const char* allCollected;
        const char* completedAfter;
        const char* allCollectedAfter;
    } rows[] = {
        {"1", "", "", "1"},   // an old completion mark moves over
        {"1", "1", "1", "1"}, // both already set: unchanged
        {"", "", "", ""},
        {"0", "", "0", ""},
    };
    for (const Row& row : rows) {
        SceneTools::SceneVariableManager v;
        v.SetVariable("_hidden_completed-square", row.completed);
        v.SetVariable("_all_items_collected_on-square", row.allCollected);
        // Set beforehand so that the empty value expected after the call shows it was cleared, not
        // merely never set.
        v.SetVariable("_is_collectors_edition", "1");
        TheGame::ApplyConstructionVariables(v, "square", false);
        EXPECT_EQ(v.GetVariable("_hidden_completed-square"), row.completedAfter);
        EXPECT_EQ(v.GetVariable("_all_items_collected_on-square"), row.allCollectedAfter);
        EXPECT_EQ(v.GetVariable("_gameplay_type"), "se");
        EXPECT_EQ(v.GetVariable("_is_collectors_edition"), "");
        EXPECT_EQ(v.GetVariable("_vorrel_build"), "1");
        EXPECT_EQ(v.GetVariable("_current_place"), "square");
    }
    // With true as the last argument the type becomes "ce" instead of "se", even in a store where
    // nothing was set before.
    SceneTools::SceneVariableManager bonus;
    TheGame::ApplyConstructionVariables(bonus, "lighthouse", true);
    EXPECT_EQ(bonus.GetVariable("_gameplay_type"), "ce");
}

TEST(ScriptRequests, HiddenObjectAvailability)
{
    // The name joins both parts with hyphens and puts them in lower case, so "Tools_A" ends up as
    // "tools_a".
    EXPECT_EQ(TheGame::HoAvailableVariableName("Square", "Tools_A"), "_ho_available-square-tools_a");
    // An empty value becomes "0" whatever the flag is. After that "0" with false gives "1", and
    // "1" with true goes back to "0".
    EXPECT_EQ(TheGame::NextHoAvailableValue("", false), "0");
    EXPECT_EQ(TheGame::NextHoAvailableValue("", true), "0");
    EXPECT_EQ(TheGame::NextHoAvailableValue("0", false), "1");
    EXPECT_EQ(TheGame::NextHoAvailableValue("1", true), "0");
}

TEST(ScriptRequests, MusicDuckingFadesOnceEachWay)
{
    // A fade is asked for when the two arguments differ. The result's ducked value is what the
    // next decision takes as its second argument, which keeps a fade from starting again every
    // frame.
    auto open = TheGame::DecideMusicDucking(true, false);
    EXPECT_TRUE(open.fade);
    EXPECT_FLOAT_EQ(open.target, 0.3f);
    EXPECT_FLOAT_EQ(open.seconds, 1.0f);
    EXPECT_TRUE(open.ducked);
    EXPECT_FALSE(TheGame::DecideMusicDucking(true, true).fade);
    auto close = TheGame::DecideMusicDucking(false, true);
    EXPECT_TRUE(close.fade);
    EXPECT_FLOAT_EQ(close.target, 1.0f);
    EXPECT_FALSE(close.ducked);
    EXPECT_FALSE(TheGame::DecideMusicDucking(false, false).fade);
}

TEST(ScriptRequests, FullScreenVideoRequests)
{
    using Kind = TheGame::VideoRequest::Kind;
    // Text that is not a number, such as "tall" or "-", falls back to 528 and 160 just as empty
    // text does. "stopped" gives no request although it begins with "stop".
    struct Row {
        const char* state;
        const char* size;
        const char* position;
        Kind kind;
        bool fade, loop;
        float sizeOut, positionOut;
    } rows[] = {
        {"start", "", "", Kind::Start, false, false, 528, 160},
        {"start_fade_loop", "400", "100.5", Kind::Start, true, true, 400, 100.5f},
        {"start", "tall", "-", Kind::Start, false, false, 528, 160},
        {"stop_fade", "", "", Kind::Stop, true, false, 528, 160},
        {"stopped", "", "", Kind::None, false, false, 528, 160},
        {"playing", "", "", Kind::None, false, false, 528, 160},
        {"", "", "", Kind::None, false, false, 528, 160},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        const auto r = TheGame::ParseVideoRequest(row.state, row.size, row.position);
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.fade, row.fade);
        EXPECT_EQ(r.loop, row.loop);
        EXPECT_FLOAT_EQ(r.size, row.sizeOut);
        EXPECT_FLOAT_EQ(r.position, row.positionOut);
    }
}

TEST(ScriptRequests, MapChoiceIsRangeChecked)
{
    testsupport::LogCapture log;
    // Choices count from 1, so "1" picks index 0. The empty third place can be chosen and returns
    // the same "" as a bad choice; the error log is what tells the two apart.
    const std::vector<std::string> places{"harbour", "square", ""};
    EXPECT_EQ(TheGame::MapChoiceToPlace("1", places), "harbour");
    EXPECT_EQ(TheGame::MapChoiceToPlace("2", places), "square");
    EXPECT_EQ(TheGame::MapChoiceToPlace("3", places), "");
    EXPECT_TRUE(log.Errors().empty());
    // "0" and "4" lie just outside the three places, "2x" has text after its number, and the last
    // value is too big for a 64-bit integer.
    for (const char* bad : {"0", "4", "-1", "", "2x", "99999999999999999999"})
        EXPECT_EQ(TheGame::MapChoiceToPlace(bad, places), "") << bad;
    EXPECT_EQ(log.Errors().size(), 6u);
}

} // namespace
