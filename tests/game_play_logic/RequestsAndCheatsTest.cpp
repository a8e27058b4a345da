// The scripted requests and the cheat keys of the level logic over the
// fixture locations: each is served in the frame that asks for it, and its
// variable is emptied.
#include "game_play_logic/LocationFixture.h"

#include "engine/gui/GUIButton.h"
#include "engine/gui/GUITextLabel.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/LevelManager.h"
#include "game/shell/MusicManager.h"
#include "game/play/dialog/Dialog.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/ItemFlight.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/diary/DiaryScreen.h"
#include "quest_engine/glints/GlintManager.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace locationtest;

// Serves as both the gtest fixture and the World, so the tests reach the location's helpers and
// variables as their own members. gtest builds a new object for each test, so what one test sets
// in those members does not carry over to the next.
class Requests : public ::testing::Test, public World {
protected:
    Requests()
    {
        // An error reported through this hook fails the running test without stopping it, so the
        // later expectations are still checked.
        onError = [](const std::wstring& message) { ADD_FAILURE() << VelkorEngine::WideToUtf8(message); };
    }
    void Idle(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(Vector2{790, 590});
    }
    // The label's text counts only while the box's timing is active. Otherwise the result is
    // empty, so a text left over in the label is not taken for a comment on show.
    std::wstring Comment() const
    {
        const TheGame::CommentBox* box = Peer().hud()->commentBox.get();
        return box->timing.Active() ? box->label->GetText() : std::wstring();
    }
};

TEST_F(Requests, CommentsDialogsScreensMusicAndGlints)
{
    // The harbour's glint on its key, and the texts the requests name.
    for (auto* child : levelTree->GetChild("main_game")->GetChildren())
        if (const char* place = child->GetAttribute("place"); place != nullptr && std::string(place) == "harbour")
            const_cast<GameTools::XMLNodeA*>(child)->SetAttribute("glints_file", "glints.xml", true);
    // The glint is called shine, the name that the hide and show requests below use. The file and
    // the attribute pointing to it are set up before the harbour is entered.
    s.WriteData("data\\scenes\\harbour\\glints.xml", "<glints><shine layer='pier/key'/></glints>");
    texts.texts["gameplay/comments/scenes/greeting"] = L"Fair winds.";
    // The only text put under moods, so the random choice has a single expected result.
    texts.texts["gameplay/comments/scenes/moods/calm"] = L"Calm sea.";
    texts.texts["gameplay/dialogs/talk/1"] = L"Hello there.";
    TheGame::MusicManager music;
    // The local variable hides the member of the same name, hence the explicit this.
    this->music = &music;
    EnterAndLoad("harbour");

    // The cases share one location and their order matters: the glint is hidden before it is
    // shown, so the show case has a change to prove, and the artefact comes last because it stays
    // open until it is closed below.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> set;
        std::function<bool()> served;
    } cases[] = {
        {"comment", {{"_show_comment", "greeting"}}, [&] { return Comment() == L"Fair winds."; }},
        {"random comment", {{"_show_random_comment", "moods"}}, [&] { return Comment() == L"Calm sea."; }},
        {"playlist", {{"_change_playlist", "storm"}}, [&] { return music.playlistName == "storm"; }},
        {"hide glint", {{"_hide_glint", "shine"}}, [&] { return !Peer().glints()->FindGlint("shine")->visible; }},
        {"show glint", {{"_show_glint", "shine"}}, [&] { return Peer().glints()->FindGlint("shine")->visible; }},
        {"artefact", {{"_ui_open_artefact", "1"}}, [&] { return Peer().artefact()->IsOpen() && Peer().artefactOpen(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, value] : c.set)
            SetVar(name, value);
        // Exactly one frame runs between setting the variables and checking them, so a request
        // that is served or emptied a frame later fails its case.
        Frame(Vector2{790, 590});
        EXPECT_TRUE(c.served());
        for (const auto& request : c.set)
            EXPECT_EQ(Var(request.first), "");
    }

    // A dialog runs until a script stops it; its request then goes.
    Peer().artefact()->Close();
    Idle(2);
    SetVar("_start_dialog", "talk");
    Frame(Vector2{790, 590});
    ASSERT_TRUE(Peer().dialog()->active);
    EXPECT_TRUE(Peer().dialogRunning());
    SetVar("_stop_dialog", "1");
    // Stopping is not held to a single frame: the dialog has 40 frames to end and to empty both
    // variables.
    Idle(40);
    EXPECT_FALSE(Peer().dialog()->active);
    EXPECT_FALSE(Peer().dialogRunning());
    EXPECT_EQ(Var("_stop_dialog"), "");
    EXPECT_EQ(Var("_start_dialog"), "");
}

TEST_F(Requests, ACollectionPieceFliesAndThenAnnouncesItsIndex)
{
    EnterAndLoad("harbour");
    SetVar("_collect_collection_piece_layer_name", "pier/key");
    SetVar("_collect_collection_piece_index", "7");
    Frame(Vector2{790, 590});
    // A fatal check, because without a flight the loop below would end at once. At this point the
    // layer name is already used up but the piece is not yet announced.
    ASSERT_NE(Peer().pieceFlight(), nullptr);
    EXPECT_EQ(Var("_collect_collection_piece_layer_name"), "");
    EXPECT_EQ(Var("_collection_new_piece_found"), "");
    // Ends as soon as the flight is gone. The limit of 100 frames turns a flight that never lands
    // into a failure of the next check instead of an endless loop.
    for (int i = 0; i < 100 && Peer().pieceFlight() != nullptr; ++i)
        Frame(Vector2{790, 590});
    EXPECT_EQ(Peer().pieceFlight(), nullptr);
    EXPECT_EQ(Var("_collection_new_piece_found"), "7");
    EXPECT_EQ(Var("_collect_collection_piece_index"), "");
}

TEST_F(Requests, TheCameraAnimationFollowsItsModelStateAndSpeed)
{
    // The lambda is called on the spot, so the encoded model can be const although building it
    // takes several steps.
    const auto path = [] {
        auto model = tools::models::MakeAnimatedQuad(8, 0.0f);
        model.flags |= tools::models::kShown;
        return tools::models::EncodeModel(model);
    }();
    s.WriteData("data\\cam\\path.mdl", path);
    s.WriteData("data\\cam\\res.xml", "<resources><model name='path' file_name='path.mdl'/></resources>");
    // Loaded before the request is made, so that the name path, which _scene_animation gives, can
    // be found as a model.
    s.keeper->Load("data\\cam\\res.xml", true);
    EnterAndLoad("harbour");
    SetVar("_scene_animation", "path");
    SetVar("_scene_animation_state", "loop");
    SetVar("_scene_animation_speed", "2.5");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Peer().cameraAnimation()->GetModelName(), "path");
    EXPECT_FLOAT_EQ(Peer().cameraAnimation()->speed, 2.5f);
    for (const char* request : {"_scene_animation", "_scene_animation_state", "_scene_animation_speed"})
        EXPECT_EQ(Var(request), "") << request;
    // The playing state is checked after a second frame, while the three requests had to be empty
    // after the first.
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_scene_animation_playing"), "playing");
    SetVar("_scene_animation_state", "stop");
    Idle(2);
    EXPECT_EQ(Var("_scene_animation_playing"), "");
}

TEST_F(Requests, TheMenuButtonLeavesWhileTheInterfaceIsHidden)
{
    s.WriteData("data\\ui\\gui_loaded.xml",
                "<gui><layers><window_game_logic_bottom size='10 10'/><window_game_logic_upper size='10 10'/>"
                "<window_cursor size='10 10'/><window_main_menu_bottom size='10 10'/>"
                "<window_credits size='10 10'/></layers><animations/><maps/></gui>");
    // The interface has variables of its own: _hide_ui is set among the location's, while
    // _disable_menu is read from these.
    SceneTools::SceneVariableManager uiVariables;
    TheGame::GUIGameUI ui(nullptr, &uiVariables, nullptr, nullptr, s.keeper.get());
    gameUI = &ui;
    EnterAndLoad("harbour");
    const struct {
        const char* hideUi;
        bool shown;
    } steps[] = {{"1", false}, {"", true}};
    // Hiding comes first, then showing again: "1" must take the button away and set _disable_menu
    // to "1", and the empty value must bring the button back and empty _disable_menu.
    for (const auto& step : steps) {
        SetVar("_hide_ui", step.hideUi);
        Frame(Vector2{790, 590});
        EXPECT_EQ(ui.IsMenuButtonShown(), step.shown) << step.hideUi;
        EXPECT_EQ(uiVariables.GetVariable("_disable_menu"), step.shown ? "" : "1");
    }
    // The interface and its variables are locals that die at the end of this body, before the
    // fixture's members, so the logic using them is dropped first.
    logic.reset();
}

class CheatKeys : public Requests {
protected:
    CheatKeys()
    {
        // Set on the class and not on an instance, so it is in place before a test enters a
        // location.
        GameFramework::GameLogicBase::cheatModeFlag = &cheat;
        // Only main_game names a jump scene, the attic; bonus has none. The key tests depend on
        // this difference. The file must be written before LoadLevels is called.
        s.WriteData("data\\levels\\levels.xml",
                    "<levels><main_game jump_to_scene='attic'><level place='attic'/><level place='harbour'/>"
                    "</main_game><bonus><level place='ce_pier'/></bonus></levels>");
        levels.LoadLevels();
    }
    // Null both when the layer is missing and when its window is not a button, so callers check
    // the result before clicking.
    VelkorEngine::GUIButton* HintButton() const
    {
        SceneTools::SceneLayer* layer = Peer().hud()->player->FindLayer(TheGame::UI::HintButtonPath);
        return layer != nullptr ? dynamic_cast<VelkorEngine::GUIButton*>(layer->GetWindow()) : nullptr;
    }
    void EnterWithLevels(const std::string& place)
    {
        levelManager = &levels;
        EnterAndLoad(place);
    }
    TheGame::LevelManager levels;
};

TEST_F(CheatKeys, GoToLeavesForAKnownPlaceAndLogsAnUnknownOne)
{
    const struct {
        const char* place;
        bool leaves;
    } cases[] = {{"nowhere", false}, {"attic", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        EnterWithLevels("harbour");
        // Cleared after entering, so the count below covers only what the frame itself logs.
        s.log.Clear();
        Peer().goTo() = c.place;
        Frame(Vector2{790, 590});
        EXPECT_EQ(Peer().goTo(), "");
        EXPECT_EQ(logic->runState == GameFramework::GameLogicBase::Finished, c.leaves);
        const auto errors = s.log.Texts(VelkorEngine::MessageError);
        // For nowhere exactly one such error is expected, so a message repeated within the frame
        // fails too; for attic there must be none.
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [](const std::wstring& text) {
                                    return text.find(L"Cannot find location 'nowhere'!") != std::wstring::npos;
                                }),
                  c.leaves ? 0 : 1);
        logic.reset();
    }
}

// F5 with either control key must leave the harbour, as main_game has a jump scene. F5 expected
// without control, and F6 and F7 with it, must leave the location running.
TEST_F(CheatKeys, ControlWithF5ToF7JumpsToItsStagesJumpScene)
{
    // clang-format off
    const struct {
        const char* key;
        const char* control;
        bool leaves;
    } cases[] = {{"F5", "LCTRL", true}, {"F5", "RCTRL", true}, {"F5", nullptr, false}, {"F6", "LCTRL", false},
                 {"F7", "RCTRL", false}};
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.control ? c.control : ""));
        EnterWithLevels("harbour");
        if (c.control != nullptr)
            s.controls.held[c.control] = true;
        Frame(Vector2{790, 590}, false, c.key);
        EXPECT_EQ(logic->runState == GameFramework::GameLogicBase::Finished, c.leaves);
        logic.reset();
    }
}

TEST_F(CheatKeys, F11TogglesTheUpperWindowAndTabTheHighlights)
{
    EnterWithLevels("attic");
    VelkorEngine::GUIWindow* upper = s.gui->GetRootWindow(); // the window the logic stands in
    ASSERT_NE(upper, nullptr);
    // With no highlights the inner loop below would pass without checking anything.
    ASSERT_FALSE(Peer().cheatHighlights().empty());
    // Each key is pressed twice. In the first round F11 hides the window and TAB shows the
    // highlights; in the second both go back, which is why the highlights are compared with the
    // opposite of shown.
    for (bool shown : {false, true}) {
        Frame(Vector2{790, 590}, false, "F11");
        EXPECT_EQ(upper->visible, shown);
        Frame(Vector2{790, 590}, false, "TAB");
        EXPECT_EQ(Peer().cheatHighlightsShown(), !shown);
        for (const auto& highlight : Peer().cheatHighlights())
            EXPECT_EQ(highlight->GetControl()->visible, !shown);
    }
}

// The two ways of finding every item at once.
class FindAllCheat : public CheatKeys, public ::testing::WithParamInterface<const char*> {};

TEST_P(FindAllCheat, FindsEveryItemOfTheLocation)
{
    EnterWithLevels("attic");
    ASSERT_NE(HintButton(), nullptr);
    if (std::string(GetParam()) == "SPACE") {
        Frame(Vector2{790, 590}, false, "SPACE");
    } else {
        // Here the frame is taken apart: after the pass, the control key and the button's click
        // are set by hand, and then only the logic's update runs.
        s.Pass(Vector2{790, 590}, false, false);
        s.controls.held["LCTRL"] = true;
        HintButton()->clicked = true;
        Guard([&] { logic->Update(); });
        // Released so that the SPACE press in the harbour below is made without control.
        s.controls.held.clear();
    }
    for (const char* item : {"anchor", "rope"}) {
        ASSERT_NE(Item(item), nullptr);
        EXPECT_TRUE(Item(item)->found) << item;
        EXPECT_EQ(Var(std::string("_collected-attic-room/") + item), "1") << item;
    }
    // One flight for each of the two items, anchor and rope.
    EXPECT_EQ(Peer().flights().size(), 2u);
    EXPECT_TRUE(Peer().rapidClicks()->clicks.empty());

    // A location without item groups has nothing to find.
    logic.reset();
    EnterWithLevels("harbour");
    Frame(Vector2{790, 590}, false, "SPACE");
    EXPECT_TRUE(Peer().flights().empty());
}

// The parameter itself becomes the end of the test's name, as in
// Ways/FindAllCheat.FindsEveryItemOfTheLocation/SPACE. gtest accepts only letters, digits and
// underscores there, so a new value must keep to them.
INSTANTIATE_TEST_SUITE_P(Ways, FindAllCheat, testing::Values("SPACE", "LCTRL"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
