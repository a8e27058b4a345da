// The diary screen: click handlers by layer path, opening and closing with
// their handlers once, the close request lasting one update, and the open
// state carried through a save.
#include "ProgressTestSupport.h"

#include "quest_engine/diary/DiaryScreen.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <gtest/gtest.h>

using namespace QuestEngine;
using namespace progresstest;
using scenetest::Box;
using Lines = std::vector<std::wstring>;

namespace {

struct Diary : ::testing::Test {
    Diary()
    {
        g.s.WriteData("data\\diary\\scene.xml",
                      "<diary><layers>" + Box("page", 0, 0, 200, 200) +
                          Box("tabs", 300, 0, 200, 200, "", Box("next", 0, 0, 100, 100)) +
                          "</layers><maps/><scripts><script file_name='diary.lua'/></scripts></diary>");
        g.s.WriteData("data\\diary\\diary.lua", "function ON_OPEN(scene) Write('open') end\n"
                                                "function ON_CLOSE(scene) Write('close') end\n"
                                                "function ON_CLICK_page(scene) Write('page') end\n"
                                                "function ON_CLICK_tabs___next(scene) Write('next') end\n");
    }
    std::unique_ptr<DiaryScreen> Make()
    {
        return std::make_unique<DiaryScreen>(
            DiarySettings{"diary", "data\\diary\\scene.xml", "sounds/ui/book_open", "sounds/ui/book_close"},
            g.s.gui->GetRootWindow(), nullptr, nullptr, nullptr, &variables);
    }
    Lines Click(DiaryScreen& diary, VelkorEngine::Vector2 point)
    {
        g.s.TakeLines();
        g.s.Pass(point, true, true);
        diary.Update(false);
        g.s.Pass(point, false, false);
        return g.s.TakeLines();
    }
    Game g;
    SceneTools::SceneVariableManager variables;
};

TEST(DiaryHandlers, NamesFollowTheLayerPath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"page", "ON_CLICK_page"},
        {"tabs/next", "ON_CLICK_tabs___next"},
        {"a/b/c", "ON_CLICK_a___b___c"},
        {"", "ON_CLICK_"},
    };
    for (const auto& [path, handler] : cases)
        EXPECT_EQ(DiaryScreen::ClickHandlerName(path), handler);
}

TEST_F(Diary, ClicksOpenCloseAndTheCloseRequest)
{
    auto diary = Make();
    EXPECT_EQ(variables.GetVariable("_diary_state-diary"), "closed");
    // Closed: a click calls nothing.
    EXPECT_EQ(Click(*diary, {50, 50}), Lines{});

    g.s.TakeLines();
    diary->Open();
    diary->Open(); // already open: no second handler
    EXPECT_EQ(g.s.TakeLines(), Lines{L"open"});
    EXPECT_EQ(Click(*diary, {50, 50}), Lines{L"page"});
    EXPECT_EQ(variables.GetVariable("_diary_state-diary"), "opened");
    EXPECT_EQ(Click(*diary, {350, 50}), Lines{L"next"});
    // A scene that takes no input calls nothing.
    diary->GetPlayer()->GetLayerContainer()->acceptsInput = false;
    EXPECT_EQ(Click(*diary, {50, 50}), Lines{});

    // The close request is seen in one update only.
    variables.SetVariable("_diary_close-diary", "yes");
    diary->Update(false);
    EXPECT_TRUE(diary->IsCloseRequested());
    diary->Update(false);
    EXPECT_FALSE(diary->IsCloseRequested());

    diary->Close();
    diary->Close();
    EXPECT_EQ(g.s.TakeLines(), Lines{L"close"});
    diary->Update(false);
    EXPECT_EQ(variables.GetVariable("_diary_state-diary"), "closed");
}

TEST_F(Diary, OpenStateComesBackWithoutTheOpenHandler)
{
    auto profile = std::make_unique<ProfileHOG>(g.UserW(), GameFramework::ProfileBase::ModeNew, L"Bob");
    profile->Reset(GameFramework::ProfileBase::ModeNew);
    {
        auto diary = Make();
        diary->Open();
        diary->SaveState(*profile);
    }
    EXPECT_EQ(variables.GetVariable("_diary_saved_"), "1");
    EXPECT_EQ(variables.GetVariable("_profile_diary_state_diary"), "1");
    g.s.TakeLines();
    auto again = Make();
    again->LoadState(*profile);
    again->Update(false);
    EXPECT_TRUE(again->IsOpen());
    EXPECT_EQ(variables.GetVariable("_diary_state-diary"), "opened");
    EXPECT_EQ(g.s.TakeLines(), Lines{});
}

} // namespace
