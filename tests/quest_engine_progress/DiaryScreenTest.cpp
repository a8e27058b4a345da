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
    diary->GetPlayer()->GetLayerContainer()->SetAcceptsInput(false);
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
        {"diary", "diary", {233 + 900, 84 + 600}},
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
        EXPECT_FLOAT_EQ(player->FindLayer("book/bonus_chapter")->GetSprite()->GetAlpha(), c.entry);
        EXPECT_FLOAT_EQ(player->FindLayer("book/bonus_chapter/lamp_lit")->GetSprite()->GetAlpha(), c.lastLine);
    }
}

// The sample game's diary saved, then the game updated with a layer added to
// the diary's scene: the saved state no longer fits and is refused whole; the
// diary opens fresh and its saved file stays as it was.
TEST_F(SampleBooks, ADiarySavedBeforeItsSceneGainedALayerOpensFresh)
{
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
    Copy("diary/scene.xml");
    Copy("diary/diary.lua");
    variables.SetVariable("_gameplay_type", "se");
    auto profile = std::make_unique<ProfileHOG>(g.UserW(), GameFramework::ProfileBase::ModeNew, L"Dan");
    profile->Reset(GameFramework::ProfileBase::ModeNew);
    const DiarySettings settings{"diary", "data\\diary\\scene.xml", "", ""};
    {
        DiaryScreen diary(settings, g.s.gui->GetRootWindow(), nullptr, nullptr, nullptr, &variables);
        diary.Open();
        diary.Update(false);
        diary.SaveState(*profile);
    }
    std::string folder = VelkorEngine::WideToUtf8(profile->GetProfileFolder());
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    const std::string saved = ReadBytes(folder + "/se/diary.scf");
    ASSERT_FALSE(saved.empty());

    std::string scene = SourceFile("content/data/diary/scene.xml");
    const std::size_t layers = scene.find("<layers>");
    ASSERT_NE(layers, std::string::npos);
    scene.insert(layers + 8, "<added shader='quad' size='10 10'/>");
    g.s.WriteData("data\\diary\\scene.xml", scene);
    g.s.log.Clear();
    DiaryScreen again(settings, g.s.gui->GetRootWindow(), nullptr, nullptr, nullptr, &variables);
    EXPECT_NO_THROW(again.LoadState(*profile));
    ASSERT_FALSE(g.s.log.Errors().empty());
    EXPECT_NE(g.s.log.Errors().back().find(L"diary.scf"), std::wstring::npos);
    // The open flag lives in the profile's variables and still comes back.
    EXPECT_TRUE(again.IsOpen());
    again.Update(false);
    EXPECT_TRUE(ReadBytes(folder + "/se/diary.scf") == saved);
}

// The diary shows a spread of two pages, a page per written entry in the
// order the entries were first found written; the corner tabs turn the
// spreads, hide at either end, and the spread shown is kept.
TEST_F(SampleBooks, TheDiaryTurnsItsSpreadsAndStopsAtEitherEnd)
{
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
    Copy("diary/scene.xml");
    Copy("diary/diary.lua");
    const VelkorEngine::Vector2 previous{233 + 50, 84 + 550};
    const VelkorEngine::Vector2 next{233 + 850, 84 + 550};
    SceneTools::SceneVariableManager store;
    store.SetVariable("_gameplay_type", "se");
    // Entries found written at the same opening take their pages in the
    // story's order, whatever order they were written in.
    for (const char* place : {"square", "harbour", "attic"})
        store.SetVariable(std::string("diary_entry_") + place, "1");
    DiaryScreen screen({"diary", "data\\diary\\scene.xml", "", ""}, g.s.gui->GetRootWindow(), nullptr, nullptr,
                       nullptr, &store);
    SceneTools::ScenePlayer* player = screen.GetPlayer();
    const auto settle = [&] {
        g.s.Pass({0, 0}, false, false);
        for (int frame = 0; frame < 3; ++frame)
            screen.Update(false);
    };
    const auto click = [&](VelkorEngine::Vector2 point) {
        g.s.Pass(point, false, false);
        screen.Update(false);
        g.s.Pass(point, true, true);
        screen.Update(false);
        settle();
    };
    const auto alpha = [&](const std::string& layer) { return player->FindLayer(layer)->GetSprite()->GetAlpha(); };
    const auto x = [&](const std::string& layer) { return player->FindLayer(layer)->GetSprite()->GetPosition().x; };
    // The entries shown, each with the side of the book it stands on.
    const auto shown = [&] {
        std::string out;
        for (const char* place : {"harbour", "square", "attic", "workshop", "puzzle_hall"}) {
            const std::string layer = std::string("book/entries/") + place;
            if (alpha(layer) > 0.5f)
                out += std::string(out.empty() ? "" : " ") + place + (x(layer) < 450.0f ? ":L" : ":R");
        }
        return out;
    };
    const auto tabs = [&] {
        return std::string(alpha("book/previous_page") > 0.5f ? "<" : "-") +
               (alpha("book/next_page") > 0.5f ? ">" : "-");
    };

    screen.Open();
    settle();
    EXPECT_EQ(store.GetVariable("_diary_order"), "harbour,square,attic");
    EXPECT_EQ(store.GetVariable("_diary_page"), "1");
    EXPECT_EQ(shown(), "harbour:L square:R");
    EXPECT_EQ(tabs(), "->");
    // The hidden tab takes no click: the first spread stays.
    click(previous);
    EXPECT_EQ(store.GetVariable("_diary_page"), "1");

    click(next);
    EXPECT_EQ(store.GetVariable("_diary_page"), "2");
    EXPECT_EQ(shown(), "attic:L");
    EXPECT_EQ(tabs(), "<-");
    click(next);
    EXPECT_EQ(store.GetVariable("_diary_page"), "2");
    EXPECT_EQ(shown(), "attic:L");

    // Closed and opened again with nothing new: the same spread.
    screen.Close();
    settle();
    screen.Open();
    settle();
    EXPECT_EQ(shown(), "attic:L");
    click(previous);
    EXPECT_EQ(shown(), "harbour:L square:R");
    EXPECT_EQ(tabs(), "->");

    // A place reached since: the book opens at its page, after the others.
    screen.Close();
    settle();
    store.SetVariable("diary_entry_puzzle_hall", "1");
    screen.Open();
    settle();
    EXPECT_EQ(store.GetVariable("_diary_order"), "harbour,square,attic,puzzle_hall");
    EXPECT_EQ(store.GetVariable("_diary_page"), "2");
    EXPECT_EQ(shown(), "attic:L puzzle_hall:R");
    EXPECT_EQ(tabs(), "<-");
    // The workshop, written after the hall, takes the page after it.
    screen.Close();
    settle();
    store.SetVariable("diary_entry_workshop", "1");
    screen.Open();
    settle();
    EXPECT_EQ(store.GetVariable("_diary_page"), "3");
    EXPECT_EQ(shown(), "workshop:L");
}

// In the bonus chapter's play mode its page follows the pages of the places,
// on the side of the book its place in the order gives it; it stops short
// of the corner tabs, which stay clickable beside it.
TEST_F(SampleBooks, TheBonusChapterPageFollowsThePlacesPages)
{
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
    Copy("diary/scene.xml");
    Copy("diary/diary.lua");
    SceneTools::SceneVariableManager store;
    store.SetVariable("_gameplay_type", "ce");
    for (const char* place : {"harbour", "square"})
        store.SetVariable(std::string("diary_entry_") + place, "1");
    DiaryScreen screen({"diary", "data\\diary\\scene.xml", "", ""}, g.s.gui->GetRootWindow(), nullptr, nullptr,
                       nullptr, &store);
    SceneTools::ScenePlayer* player = screen.GetPlayer();
    const auto settle = [&] {
        for (int frame = 0; frame < 3; ++frame)
            screen.Update(false);
    };
    screen.Open();
    g.s.Pass({0, 0}, false, false);
    settle();
    EXPECT_EQ(store.GetVariable("_diary_order"), "harbour,square,bonus_chapter");
    EXPECT_EQ(store.GetVariable("_diary_page"), "1");
    const SceneTools::SceneLayer* chapter = player->FindLayer("book/bonus_chapter");
    EXPECT_FLOAT_EQ(chapter->GetSprite()->GetAlpha(), 0.0f);

    const VelkorEngine::Vector2 next{233 + 850, 84 + 550};
    g.s.Pass(next, true, true);
    screen.Update(false);
    g.s.Pass(next, false, false);
    settle();
    EXPECT_EQ(store.GetVariable("_diary_page"), "2");
    EXPECT_FLOAT_EQ(chapter->GetSprite()->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(chapter->GetSprite()->GetPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(player->FindLayer("book/entries/square")->GetSprite()->GetAlpha(), 0.0f);
    // The previous tab, in the left page's corner, is not under the page.
    const VelkorEngine::Vector2 previous{233 + 50, 84 + 550};
    g.s.Pass(previous, true, true);
    screen.Update(false);
    g.s.Pass(previous, false, false);
    settle();
    EXPECT_EQ(store.GetVariable("_diary_page"), "1");
}

// Damaged or stale page records are read within the book: the spread is
// kept between the first and the last, and a recorded name that is unknown,
// repeated or no longer written takes no page.
TEST_F(SampleBooks, TheDiaryReadsDamagedPageRecordsWithinTheBook)
{
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
    Copy("diary/scene.xml");
    Copy("diary/diary.lua");
    const struct {
        const char* page;
        const char* order;
        const char* pageAfter;
        const char* orderAfter;
    } cases[] = {
        {"", "", "1", "harbour,square,attic"},
        {"9", "harbour,square,attic", "2", "harbour,square,attic"},
        {"0", "harbour,square,attic", "1", "harbour,square,attic"},
        {"-3", "harbour,square,attic", "1", "harbour,square,attic"},
        {"two", "harbour,square,attic", "1", "harbour,square,attic"},
        {"1.5", "harbour,square,attic", "1", "harbour,square,attic"},
        {"nan", "harbour,square,attic", "1", "harbour,square,attic"},
        {"inf", "harbour,square,attic", "2", "harbour,square,attic"},
        // A repeated, an unknown and an unwritten name are dropped; the
        // written entries keep the recorded order.
        {"2", "attic,attic,cellar,,workshop,harbour,square", "2", "attic,harbour,square"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("page '") + c.page + "' order '" + c.order + "'");
        SceneTools::SceneVariableManager store;
        store.SetVariable("_gameplay_type", "se");
        for (const char* place : {"harbour", "square", "attic"})
            store.SetVariable(std::string("diary_entry_") + place, "1");
        store.SetVariable("_diary_page", c.page);
        store.SetVariable("_diary_order", c.order);
        DiaryScreen screen({"diary", "data\\diary\\scene.xml", "", ""}, g.s.gui->GetRootWindow(), nullptr,
                           nullptr, nullptr, &store);
        screen.Open();
        screen.Update(false);
        EXPECT_EQ(store.GetVariable("_diary_page"), c.pageAfter);
        EXPECT_EQ(store.GetVariable("_diary_order"), c.orderAfter);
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
