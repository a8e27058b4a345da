// The diary screen: click handlers by layer path, opening and closing with
// their handlers once, the close request lasting one update, and the open
// state carried through a save.
#include "ProgressTestSupport.h"

#include "quest_engine/diary/DiaryScreen.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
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

// A pause switches the whole scene off, down to its layers, and back on.
TEST_F(Diary, PauseDisablesTheSceneDownToItsLayers)
{
    auto diary = Make();
    VelkorEngine::GUIWindow* page = diary->GetPlayer()->FindLayer("page")->GetWindow();
    ASSERT_NE(page, nullptr);
    for (bool paused : {true, true, false, true, false}) {
        diary->Update(paused);
        EXPECT_EQ(diary->GetPlayer()->GetRootWindow()->effectiveEnabled, !paused);
        EXPECT_EQ(page->effectiveEnabled, !paused);
    }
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

namespace {

// The sample game's diary, artefact and map scenes over their own scripts.
struct SampleBooks : ::testing::Test {
    void Copy(const std::string& relative)
    {
        std::string data = "data\\" + relative;
        for (char& c : data)
            if (c == '/')
                c = '\\';
        g.s.WriteData(data, SourceFile("content/data/" + relative));
    }
    Game g;
    SceneTools::SceneVariableManager variables;
};

TEST_F(SampleBooks, CloseButtonsAskToClose)
{
    const struct {
        const char* name;
        const char* folder;
        VelkorEngine::Vector2 closeButton;
    } books[] = {
        {"diary", "diary", {233 + 880, 84 + 20}},
        {"artefact", "artefact", {333 + 680, 134 + 20}},
    };
    // The books show and hide themselves with their own animations, so
    // they play with the real animation kinds.
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        Copy(std::string(book.folder) + "/scene.xml");
        Copy(std::string(book.folder) + "/" + book.name + ".lua");
        DiaryScreen screen({book.name, "data\\" + std::string(book.folder) + "\\scene.xml", "", ""},
                           g.s.gui->GetRootWindow(), nullptr, nullptr, nullptr, &variables);
        screen.Open();
        // Opened, the book shows itself in its next update.
        g.s.Pass(book.closeButton, false, false);
        screen.Update(false);
        g.s.Pass(book.closeButton, true, true);
        screen.Update(false);
        // The click's handler asks, and the same update sees the request.
        EXPECT_TRUE(screen.IsCloseRequested());
        g.s.Pass(book.closeButton, false, false);
        screen.Update(false);
        EXPECT_FALSE(screen.IsCloseRequested());
    }
}

TEST_F(SampleBooks, TheBonusChapterEntryShowsInItsPlayModeAndItsLastLineOnceTheLampBurns)
{
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
    Copy("diary/scene.xml");
    Copy("diary/diary.lua");
    const struct {
        const char* playMode;
        const char* lampLit;
        float entry;
        float lastLine;
    } cases[] = {
        {"se", "", 0.0f, 0.0f},
        {"se", "1", 0.0f, 0.0f},
        {"ce", "", 1.0f, 0.0f},
        {"ce", "1", 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.playMode) + " lit '" + c.lampLit + "'");
        SceneTools::SceneVariableManager store;
        store.SetVariable("_gameplay_type", c.playMode);
        store.SetVariable("lighthouse_lamp_lit", c.lampLit);
        DiaryScreen screen({"diary", "data\\diary\\scene.xml", "", ""}, g.s.gui->GetRootWindow(), nullptr, nullptr,
                           nullptr, &store);
        // Shown as opened: the entry's look is settled by the next updates.
        screen.Open();
        for (int frame = 0; frame < 3; ++frame)
            screen.Update(false);
        SceneTools::ScenePlayer* player = screen.GetPlayer();
        ASSERT_NE(player->FindLayer("book/bonus_chapter"), nullptr);
        EXPECT_FLOAT_EQ(player->FindLayer("book/bonus_chapter")->sprite->GetAlpha(), c.entry);
        EXPECT_FLOAT_EQ(player->FindLayer("book/bonus_chapter/lamp_lit")->sprite->GetAlpha(), c.lastLine);
    }
}

TEST_F(SampleBooks, MapScenesHaveEveryListedIcon)
{
    for (const std::string mode : {"", "_ce"}) {
        SCOPED_TRACE(mode);
        Copy("map/scene" + mode + ".xml");
        Copy("map/map.lua");
        const std::string names = SourceFile("content/data/map/scenes_names" + mode + ".xml");
        const std::string navigation =
            SourceFile("content/data/hint_system/navigation_" + std::string(mode.empty() ? "se" : "ce") + ".xml");
        auto player = g.s.Player("data\\map\\scene" + mode + ".xml", &variables);
        player->Start();
        std::size_t icons = 0;
        for (std::size_t at = names.find("name=\""); at != std::string::npos; at = names.find("name=\"", at + 1)) {
            const std::size_t open = names.rfind('<', at);
            const std::string element = names.substr(open + 1, names.find(' ', open) - open - 1);
            const std::string name = names.substr(at + 6, names.find('"', at + 6) - at - 6);
            EXPECT_TRUE(player->IsLayer("root_container/" + element + "/slot/opened_picture")) << element;
            EXPECT_TRUE(player->IsLayer("root_container/" + element + "/slot/scene_name_label")) << element;
            EXPECT_NE(navigation.find("map_location=\"" + name + "\""), std::string::npos) << name;
            ++icons;
        }
        EXPECT_EQ(icons, mode.empty() ? 5u : 1u);
    }
}

} // namespace
