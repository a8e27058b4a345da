// The credits screen: a roll exists only while the credits window is open,
// starts moving in its second frame, reports its end once and starts from
// the beginning when the window opens again.
#include "engine/gui_text/GUITextTool.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/ShellScreens.h"
#include "game_shell/ShellTestSupport.h"
#include "game_tools/credits/CreditsRoll.h"

#include <gtest/gtest.h>

namespace {

struct CreditsScreen : shelltest::ShellServices {
    CreditsScreen()
    {
        std::string layers;
        for (const char* name : TheGame::GUIGameUI::WindowLayers)
            layers += std::string("<") + name + " size='10 10'/>";
        WriteData("data\\ui\\gui_loaded.xml", "<gui><layers>" + layers + "</layers><animations/><maps/></gui>");
        ui = std::make_unique<TheGame::GUIGameUI>(nullptr, &variables, nullptr, profiles.get(), keeper.get());
        handler = std::make_unique<TheGame::GameHandlerGameCredits>(ui.get(), &texts);
    }
    ~CreditsScreen()
    {
        handler.reset();
        ui.reset();
    }
    GUITools::GUITextTool texts;
    std::unique_ptr<TheGame::GUIGameUI> ui;
    std::unique_ptr<TheGame::GameHandlerGameCredits> handler;
};

TEST(CreditsScreen, TheRollLivesWhileTheWindowIsOpenAndReportsItsEndOnce)
{
    CreditsScreen s;
    s.texts.texts = {{"credits/block_00/title", L"Team"}, {"credits/block_end/title", L"Thanks"}};
    s.handler->Update();
    EXPECT_EQ(s.handler->roll, nullptr);

    s.variables.SetVariable("_is_in_credits_wnd", "final");
    s.handler->Update();
    ASSERT_NE(s.handler->roll, nullptr);
    GameTools::CreditsRoll* roll = s.handler->roll.get();
    EXPECT_TRUE(roll->settings.endTitle);
    EXPECT_FLOAT_EQ(roll->settings.blockSpacing, 80.0f);
    EXPECT_FLOAT_EQ(roll->travelled, 0.0f) << "not updated in its first frame";

    // Finishing: the roll is told to close the window once.
    roll->finished = true;
    s.handler->Update();
    EXPECT_EQ(s.Var("_need_to_close_credits"), "1");
    s.variables.SetVariable("_need_to_close_credits", "");
    s.handler->Update();
    EXPECT_EQ(s.Var("_need_to_close_credits"), "");

    // Closing deletes the roll; reopening (not final) builds a fresh one.
    s.variables.SetVariable("_is_in_credits_wnd", "");
    s.handler->Update();
    EXPECT_EQ(s.handler->roll, nullptr);
    s.variables.SetVariable("_is_in_credits_wnd", "1");
    s.handler->Update();
    ASSERT_NE(s.handler->roll, nullptr);
    EXPECT_FALSE(s.handler->roll->settings.endTitle);
    EXPECT_FALSE(s.handler->roll->IsFinished());
    EXPECT_FALSE(s.handler->finishReported);
}

} // namespace
