/*
 * Checks how a level manager turns "data/levels/levels.xml" into stages and levels, and how the
 * game logic logs its level and answers function keys. The description is written into a Sandbox
 * first, and the Sandbox's log then shows what was reported. TestLevelManager supplies plain
 * records for loading to fill. The logic test takes the records of a loaded level, then drives
 * Update with a set of controls and a cheat flag that the test changes from case to case.
 */
#include "FrameworkTestSupport.h"

#include "engine/input/Controls.h"
#include "game_framework/GameLogicBase.h"
#include "game_framework/LevelManagerBase.h"
#include "support/PublishedValue.h"

#include <gtest/gtest.h>

namespace {

using frameworktest::Sandbox;
using GameFramework::LevelInfo;
using GameFramework::StageInfo;

class TestLevelManager : public GameFramework::LevelManagerBase {
public:
    // Plain base records are enough: the tests read the indexes, the level count and the XML
    // element that loading fills in.
    StageInfo* CreateStageInfo() override { return new StageInfo; }
    LevelInfo* CreateLevelInfo() override { return new LevelInfo; }
};

// Records what the function-key hook was given, on top of the base's flag.
class RecordingLogic : public GameFramework::GameLogicBase {
public:
    using GameLogicBase::GameLogicBase;
    void OnLevelJumpKey(bool shiftHeld, int32_t functionKey) override
    {
        // The base runs first, so its own levelJump flag is set as usual and can be checked beside
        // the recorded arguments.
        GameLogicBase::OnLevelJumpKey(shiftHeld, functionKey);
        shift = shiftHeld;
        key = functionKey;
    }
    // Written when the hook is called and at no other time, so the test clears both before each
    // key; otherwise a case without a jump would show the values of the one before.
    bool shift = false;
    int32_t key = 0;
};

TEST(LevelManager, ReadsStagesAndLevelsInFileOrder)
{
    Sandbox box;
    // Stages are counted by element, whatever the tag: "chapter" is the second stage, while the
    // comment and the bare text between levels count for nothing.
    box.temp.Write("data/levels/levels.xml", R"(<?xml version="1.0"?>
<levels>
  <stage name="one"><level place="hall"/><level place="attic"/><level place="cellar"/></stage>
  <!-- a comment is not a stage -->
  <chapter name="two"><level place="garden"/>text<level place="pond"/></chapter>
  <stage name="empty"/>
</levels>)");
    TestLevelManager manager;
    manager.LoadLevels();

    ASSERT_EQ(manager.GetStageCount(), 3u);
    const int counts[] = {3, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.GetStage(i)->stageIndex, i);
        EXPECT_EQ(manager.GetStage(i)->levelCount, counts[i]);
        EXPECT_EQ(manager.GetLevels()[i].size(), static_cast<std::size_t>(counts[i]));
    }
    EXPECT_STREQ(manager.GetStage(1)->element->GetAttribute("name"), "two");
    LevelInfo* pond = manager.GetLevel(1, 1);
    ASSERT_NE(pond, nullptr);
    EXPECT_EQ(pond->stageIndex, 1);
    EXPECT_EQ(pond->levelIndex, 1);
    EXPECT_STREQ(pond->element->GetAttribute("place"), "pond");
    // The third stage exists but is empty, so even its level 0 is out of range and gives null
    // instead of an error.
    EXPECT_EQ(manager.GetLevel(2, 0), nullptr);
    // The total is summed over the stages: 3 + 2 + 0 = 5.
    EXPECT_EQ(box.log.Texts(VelkorEngine::MessageNormal).back(), L"Level Manager: Found 3 stages with 5 levels...\n");
}

TEST(LevelManager, AMissingBrokenOrEmptyDescriptionIsFatal)
{
    struct Case {
        const char* what;
        const char* content; // null: no file
        std::wstring message;
    };
    const Case cases[] = {
        {"missing", nullptr, L"Failed to open"},
        {"broken", "<levels><stage></levels>", L"XML format error in file"},
        {"no root", "<!-- nothing -->", L"Incorrect \"data\\levels\\levels.xml\" file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        if (c.content)
            box.temp.Write("data/levels/levels.xml", c.content);
        TestLevelManager manager;
        try {
            manager.LoadLevels();
            ADD_FAILURE() << "loaded";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(c.message), std::wstring::npos) << VelkorEngine::WideToUtf8(error.message);
            // One failure gives one fatal line, which wraps the exception's message in a prefix
            // and a newline.
            ASSERT_EQ(box.log.Texts(VelkorEngine::MessageFatal).size(), 1u);
            EXPECT_EQ(box.log.Texts(VelkorEngine::MessageFatal)[0], L"PROGRAM ABORTING: " + error.message + L"\n");
        }
    }
}

TEST(GameLogic, LogsTheLevelAndJumpsOnFunctionKeysInCheatModeOnly)
{
    Sandbox box;
    box.temp.Write("data/levels/levels.xml", R"(<levels><stage><level place="lighthouse"/></stage></levels>)");
    TestLevelManager levels;
    levels.LoadLevels();
    // Drops the lines of the loading, so that the two read below come from the logic's
    // constructor.
    box.log.Clear();

    RecordingLogic logic(levels.GetLevel(0, 0), levels.GetStage(0));
    std::vector<std::wstring> lines = box.log.Texts(VelkorEngine::MessageNormal);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"");
    // Indexes start at 0 but the log counts from 1, so stage 0, level 0 reads "1-1", followed by
    // the level's "place" attribute.
    EXPECT_EQ(lines[1], L"Loading level 1-1 (lighthouse) ...");
    EXPECT_EQ(logic.runState, GameFramework::GameLogicBase::Running);

    testsupport::PublishedValue<VelkorEngine::Controls> controls;
    struct Case {
        bool cheat;
        const char* held;
        const char* pressed;
        bool jumps;
        bool shift;
        int32_t key;
    };
    // clang-format off
    const Case cases[] = {
        {true, nullptr, "F3", true, false, 3},  {true, "LSHIFT", "F3", true, true, 3},
        {true, "RSHIFT", "F12", true, true, 12}, {false, nullptr, "F3", false, false, 0},
        {true, nullptr, "A", false, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        bool cheat = c.cheat;
        // The flag is a pointer to a variable that lives for one pass of the loop, so it is set
        // anew in each pass and cleared after the last.
        GameFramework::GameLogicBase::cheatModeFlag = &cheat;
        controls.Reset();
        if (c.held)
            controls.held[c.held] = true;
        // A key that goes down in this frame is both held and pressed; the shift keys are just
        // held.
        controls.held[c.pressed] = true;
        controls.pressed[c.pressed] = true;
        logic.levelJump = false;
        logic.shift = false;
        logic.key = 0;
        logic.Update();
        EXPECT_EQ(logic.levelJump, c.jumps) << c.pressed << " cheat " << c.cheat;
        EXPECT_EQ(logic.shift, c.shift) << c.pressed;
        EXPECT_EQ(logic.key, c.key) << c.pressed;
    }
    GameFramework::GameLogicBase::cheatModeFlag = nullptr;
    testsupport::Withdrawn<VelkorEngine::Controls> noControls;

    logic.Pause(1);
    EXPECT_EQ(logic.runState, GameFramework::GameLogicBase::Paused);
}

} // namespace
