#include "SceneTestSupport.h"

#include "engine/core/ClickReceivers.h"
#include "engine/core/Errors.h"
#include "engine/gui/GUIButton.h"
#include "engine/sound/SoundManager.h"
#include "support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace scenetest;

namespace {

using Lines = std::vector<std::wstring>;

const char* const kRecordingScript = "function init(scene) Write('init') end\n"
                                     "function startup(scene) Write('startup') end\n"
                                     "function update(scene) Write('update') end\n";

class Player : public ::testing::Test {
protected:
    Player()
    {
        s.WriteData("scenes\\room.lua", kRecordingScript);
        s.WriteData("scenes\\room.xml",
                    "<room><layers>" + Box("a", 0, 0, 100, 100, "maps='m'") +
                        "</layers><animations><show><fade/></show></animations>"
                        "<maps><m><e event='_init' animation='show'/></m></maps>"
                        "<scripts><script file_name='room.lua'/></scripts></room>");
    }
    SceneServices s;
};

TEST_F(Player, FirstFrameRunsInitStartupUpdateThenInitEvent)
{
    auto player = s.Player("scenes\\room.xml");
    EXPECT_EQ(player->GetName(), "room");
    player->Start();
    s.TakeLines();
    player->Update();
    EXPECT_EQ(s.TakeLines(), (Lines{L"init", L"startup", L"update", L"change a"}));
    EXPECT_FLOAT_EQ(player->GetSceneTime(), 0.5f);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_FLOAT_EQ(Changes()[0].clock, 0.0f); // "_init" comes before the layer clocks move
    player->Update();
    EXPECT_EQ(s.TakeLines(), (Lines{L"update"}));

    // Paused: no time, scripts or layer clocks; resuming goes on from there.
    player->Pause(true);
    const float clock = player->FindLayer("a")->GetClock();
    player->Update();
    EXPECT_EQ(s.TakeLines(), Lines{});
    EXPECT_FLOAT_EQ(player->GetSceneTime(), 1.0f);
    EXPECT_FLOAT_EQ(player->FindLayer("a")->GetClock(), clock);
    player->Start(); // changes nothing on a paused player
    EXPECT_EQ(player->GetPlayState(), ScenePlayer::Paused);
    player->Pause(false);
    player->Update();
    EXPECT_EQ(s.TakeLines(), (Lines{L"update"}));
    EXPECT_FLOAT_EQ(player->GetSceneTime(), 1.5f);

    // A fresh player that loads the state runs "startup" but neither "init"
    // nor "_init".
    std::unique_ptr<SceneState> state(player->CreateState());
    player->SaveState(*state);
    auto restored = s.Player("scenes\\room.xml");
    restored->LoadState(*state);
    restored->Start();
    s.TakeLines();
    restored->Update();
    EXPECT_EQ(s.TakeLines(), (Lines{L"startup", L"update"}));
    EXPECT_FLOAT_EQ(restored->GetSceneTime(), 2.0f);
}

TEST_F(Player, QueriesReportMissingThingsAsTheirMessagesSay)
{
    auto player = s.Player("scenes\\room.xml");
    struct Case {
        std::function<void()> call;
        const wchar_t* message;
    } cases[] = {
        {[&] { player->PlayAnimationOnLayer("show", "b"); },
         L"Scene 'room'. Function PlayAnimationOnLayer(): Can't find layer with name 'b'!"},
        {[&] { player->PlayAnimationOnLayer("hide", "a"); },
         L"Scene 'room' . Function PlayAnimationOnLayer(): Can't find animation with name 'hide'!"},
        {[&] { player->IsAnimationComplete("fade", "b"); },
         L"Scene 'room'. Function IsAnimationComplete(): Cannot find layer 'b'!"},
        {[&] { player->IsPlayingAnimation("bounce", "a"); },
         L"Scene 'room'. Function IsPlayingAnimation(): Unknown sub animation type 'bounce'!"},
        {[&] { player->IsPlayingAnimation("model", "a"); }, L"IsPlayingSubAnimation: Cannot find sub animation with type 1"},
        {[&] { player->IsButtonPushed("b"); }, L"Scene 'room'. Function IsButtonPushed(): Can't find button 'b' in scene!"},
        {[&] { player->IsButtonPushed("a"); }, L"Scene 'room'. Function IsButtonPushed(): Layer 'a' is not a button!"},
        {[&] { player->GetCheckBoxState("a"); },
         L"Scene 'room'. Function GetCheckBoxState(): Layer 'a' is not a checkbox!"},
        {[&] { player->GetEditBoxValue("b"); },
         L"Scene 'room'. Function GetEditBoxValue(): Can't find layer 'b' in scene!"},
        {[&] { player->GetSliderTick("a"); }, L"SceneLayerContainer::GetSliderTick: Cannot find slider 'a'!"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << VelkorEngine::ToNarrow(c.message);
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
    player->Start();
    player->PlayAnimationOnLayer("show", "a");
    EXPECT_TRUE(player->IsPlayingAnimation("fade", "a"));
    // Without input the input queries answer false or empty.
    player->GetLayerContainer()->SetAcceptsInput(false);
    EXPECT_FALSE(player->IsButtonPushed("nothing here"));
    EXPECT_EQ(player->GetEditBoxValue("nothing here"), "");
    EXPECT_FLOAT_EQ(player->GetLayerPosX("nothing"), 0.0f);
}

// Remembers what the creator asked of it.
struct RecordingKeeper : SceneStateKeeper {
    void StoreSceneState(ScenePlayer*, const std::string& name) override { calls.push_back("store " + name); }
    void RestoreSceneState(ScenePlayer*, const std::string& name) override { calls.push_back("restore " + name); }
    std::vector<std::string> calls;
};

TEST_F(Player, ChildSceneOpensAndClosesInTheFrameItIsSeen)
{
    s.WriteData("scenes\\inc.xml", "<l><closet file_name='closet.xml'/></l>");
    s.WriteData("scenes\\closet.xml", "<closet><layers>" + Box("shelf", 0, 0, 10, 10, "maps='m'") +
                                          "</layers><animations><glow><fade/></glow></animations>"
                                          "<maps><m><e event='_init' animation='glow'/></m></maps></closet>");
    s.WriteData("scenes\\house.xml",
                "<house include='inc.xml'><layers><door>" + Box("frame", 0, 0, 50, 50, "scene_player='closet' maps='m'") +
                    "</door><after/></layers><animations><opening><scene_player scene_player_state='open'/></opening>"
                    "<closing><scene_player scene_player_state='close'/></closing></animations>"
                    "<maps><m><e event='open_it' animation='opening'/><e event='close_it' animation='closing'/></m>"
                    "</maps></house>");
    RecordingKeeper keeper;
    SceneVariableManager store;
    ScenePlayerCreatorBase creator(s.keeper.get(), nullptr, nullptr, &store, &keeper);
    std::unique_ptr<ScenePlayer> house(
        creator.CreateScene("house", "scenes\\house.xml", s.gui->GetRootWindow(), nullptr, nullptr, false));
    house->SetCreator(&creator);
    ASSERT_EQ(house->GetChildScenes().size(), 1u);
    EXPECT_EQ(house->GetChildScenes()[0].layerPath, "door/frame");
    // The child's layers are drawn between "frame" and "after".
    EXPECT_EQ(house->FindLayer("after")->GetWindow()->layer, 4);

    house->Start();
    house->Update();
    Changes().clear();
    house->FireEvent("OPEN_IT");
    house->Update();
    ScenePlayer* child = house->GetChildScenes()[0].player.get();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetName(), "house/door/frame");
    EXPECT_EQ(child->GetVariables(), &store);
    EXPECT_EQ(keeper.calls, (std::vector<std::string>{"restore house.door.frame"}));
    ASSERT_EQ(Changes().size(), 1u); // the child's "_init", in the frame it opened
    EXPECT_EQ(Changes()[0].layer, "shelf");

    // The child pauses and resumes with its parent (its sounds with it), and a
    // child that a paused parent's loaded state opens starts paused.
    const struct {
        bool pause;
        ScenePlayer::PlayState state;
    } pauses[] = {{true, ScenePlayer::Paused}, {false, ScenePlayer::Playing}};
    for (const auto& p : pauses) {
        house->Pause(p.pause);
        EXPECT_EQ(child->GetPlayState(), p.state);
        std::unique_ptr<SceneState> state(house->CreateState());
        house->SaveState(*state);
        std::unique_ptr<ScenePlayer> loaded(
            creator.CreateScene("house", "scenes\\house.xml", s.gui->GetRootWindow(), nullptr, nullptr, false));
        loaded->SetCreator(&creator);
        loaded->LoadState(*state);
        ASSERT_NE(loaded->GetChildScenes()[0].player, nullptr);
        EXPECT_EQ(loaded->GetChildScenes()[0].player->GetPlayState(), p.state);
    }

    house->FireEvent("close_it");
    house->Update();
    EXPECT_EQ(house->GetChildScenes()[0].player, nullptr);
    EXPECT_EQ(keeper.calls.back(), "store house.door.frame");
}

TEST_F(Player, ClicksAndHoverGoToTheFrontMostLayerAcrossScenes)
{
    s.WriteData("scenes\\back.xml",
                "<back><layers>" + Box("door", 0, 0, 100, 100, "cursor='hand'", Box("knob", 10, 10, 10, 10)) +
                    "</layers><maps/></back>");
    s.WriteData("scenes\\front.xml",
                "<front><layers>" + Box("veil", 50, 50, 100, 100, "cursor='look' extra_height='5'") +
                    "</layers><maps/></front>");
    auto back = s.Player("scenes\\back.xml");
    auto front = s.Player("scenes\\front.xml");
    back->Start();
    front->Start();
    auto frame = [&](Vector2 point, bool click) {
        s.Pass(point, click, click);
        back->Update();
        if (front)
            front->Update();
    };

    frame(Vector2{15, 15}, true);
    EXPECT_TRUE(back->IsClickedOnLayer("door/knob"));
    EXPECT_FALSE(back->IsClickedOnLayer("door"));
    EXPECT_EQ(back->GetCursorName(), "");
    frame(Vector2{40, 40}, true);
    EXPECT_TRUE(back->IsClickedOnLayer("door"));
    EXPECT_EQ(back->GetCursorName(), "hand");

    // Where both scenes are under the cursor the front one answers, and its
    // cursor is every scene's cursor.
    frame(Vector2{75, 75}, false);
    EXPECT_EQ(back->GetLayerUnderCursor(), nullptr);
    ASSERT_NE(front->GetLayerUnderCursor(), nullptr);
    EXPECT_EQ(front->GetLayerUnderCursor()->GetPath(), "veil");
    EXPECT_TRUE(front->IsMouseOnLayer("veil"));
    EXPECT_FALSE(front->IsClickedOnLayer("veil"));
    EXPECT_EQ(back->GetCursorName(), "look");
    EXPECT_TRUE(back->GetLayerContainer()->AnyHovered());

    // A disabled layer never hovers.
    front->FindLayer("veil")->SetEnabled(false);
    frame(Vector2{75, 75}, false);
    EXPECT_EQ(back->GetLayerUnderCursor()->GetPath(), "door");
    front.reset();
    back->GetLayerContainer()->SetAcceptsInput(false);
    frame(Vector2{40, 40}, true);
    EXPECT_FALSE(back->IsClickedOnLayer("door"));
}

// A HUD's button lies over a close-up's dimmed backdrop. As in the game's
// frame, the close-up makes its hover pass and asks for its click before the
// HUD makes its own. When the pointer arrives and presses in one frame (a
// tap), every scene is asked about the new pointer: only the front-most
// layer there takes the click, whichever scene asks first.
TEST_F(Player, ATapGoesToTheFrontMostLayerUnderTheNewPointerOnly)
{
    s.WriteData("scenes\\closeup.xml",
                "<closeup><layers>" + Box("backdrop", 0, 0, 200, 200, "cursor='back'") + "</layers><maps/></closeup>");
    s.WriteData("scenes\\hud.xml", "<hud><layers>" + Box("button", 0, 0, 20, 20, "cursor='hand' extra_height='5'") +
                                       "</layers><maps/></hud>");
    auto closeup = s.Player("scenes\\closeup.xml");
    auto hud = s.Player("scenes\\hud.xml");
    closeup->Start();
    hud->Start();
    struct Answers {
        bool backdrop = false;
        bool button = false;
        std::string cursor;
    };
    // One frame; the answers the close-up gets before the HUD's own pass.
    auto frame = [&](Vector2 point, bool press) {
        s.Pass(point, press, press);
        closeup->Update();
        Answers early{closeup->IsClickedOnLayer("backdrop"), hud->IsClickedOnLayer("button"),
                      closeup->GetCursorName()};
        hud->Update();
        // After every scene's own pass the answers are the same.
        EXPECT_EQ(closeup->IsClickedOnLayer("backdrop"), early.backdrop);
        EXPECT_EQ(hud->IsClickedOnLayer("button"), early.button);
        return early;
    };
    const Vector2 onButton{10, 10};
    const Vector2 onBackdrop{100, 100};
    struct Case {
        const char* name;
        Vector2 rest;
        Vector2 press;
        bool backdrop;
        bool button;
        const char* cursor;
    };
    const Case cases[] = {
        {"tap on the button", onBackdrop, onButton, false, true, "hand"},
        {"tap on the backdrop", onButton, onBackdrop, true, false, "back"},
        {"click on the resting button", onButton, onButton, false, true, "hand"},
        {"click on the resting backdrop", onBackdrop, onBackdrop, true, false, "back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.rest, false);
        const Answers got = frame(c.press, true);
        EXPECT_EQ(got.backdrop, c.backdrop);
        EXPECT_EQ(got.button, c.button);
        EXPECT_EQ(got.cursor, c.cursor);
    }

    // A scene that does not play makes no pass, not even to catch up, and
    // keeps what it entered.
    frame(onButton, false);
    hud->Pause(true);
    EXPECT_FALSE(frame(onBackdrop, true).backdrop);
}

// A HUD's button that a close-up's backdrop partly covers. Marked
// front_only, it lights, sounds and takes a press only where it or a layer
// inside it (its caption) is the front-most layer under the pointer; a plain
// button beside it, covered too, lights wherever its rectangle is hovered.
class FrontOnlyButton : public ::testing::Test {
protected:
    FrontOnlyButton()
    {
        for (const char* name : {"gui_default_button_select", "gui_default_button_click"})
            s.gui->GetSoundManager()->AddSound(name, name, true);
        s.WriteData("scenes\\closeup.xml", "<closeup><layers>" +
                                               Box("backdrop", 20, 0, 200, 100, "extra_height='5'") +
                                               "</layers><maps/></closeup>");
        s.WriteData("scenes\\hud.xml",
                    "<hud><layers>" +
                        Box("button", 0, 0, 40, 40, "type='button' front_only='1'", Box("caption", 0, 0, 40, 20)) +
                        Box("plain", 0, 50, 40, 40, "type='button'") + "</layers><maps/></hud>");
        closeup = s.Player("scenes\\closeup.xml");
        hud = s.Player("scenes\\hud.xml");
        closeup->Start();
        hud->Start();
    }
    // One frame as the game makes it: the input pass, the close-up, the HUD.
    void Frame(Vector2 point, bool down, bool pressedNow)
    {
        s.Pass(point, down, pressedNow);
        closeup->Update();
        hud->Update();
    }
    int32_t State(const std::string& layer)
    {
        return dynamic_cast<VelkorEngine::GUIButton*>(hud->FindLayer(layer)->GetWindow())->GetState();
    }
    // The click receivers noted since the last look, by name.
    std::string Noted()
    {
        std::string names;
        const uint64_t count = VelkorEngine::ClickReceivers::Count();
        for (; noted < count; ++noted)
            names += (names.empty() ? "" : ", ") + VelkorEngine::ClickReceivers::Get(noted)->name;
        return names;
    }
    // The GUI sounds played since the last look.
    std::string Played()
    {
        sounds.Update(true);
        std::string calls = system.Calls();
        const std::string prefix = "play gui_default_button_";
        for (std::size_t at = calls.find(prefix); at != std::string::npos; at = calls.find(prefix))
            calls.erase(at, prefix.size());
        return calls;
    }

    testsupport::PublishedValue<testsupport::RecordingSoundSystem, VelkorEngine::SoundSystem> system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> sounds;
    SceneServices s;
    std::unique_ptr<ScenePlayer> closeup;
    std::unique_ptr<ScenePlayer> hud;
    uint64_t noted = VelkorEngine::ClickReceivers::Count();
};

TEST_F(FrontOnlyButton, LightsSoundsAndTakesPressesOnlyWhereNothingLiesOverIt)
{
    const Vector2 away{150, 150};
    const Vector2 free{10, 30};
    const Vector2 caption{10, 10};
    const Vector2 covered{30, 30};
    const Vector2 plainCovered{30, 70};
    struct Step {
        const char* what;
        Vector2 point;
        bool down, pressed;
        int32_t state;
        bool clicked;
        const char* sounds;
        // Each click a receiver notes: the button, named by its layer.
        const char* receivers;
    };
    const Step steps[] = {
        {"away", away, false, false, 0, false, "", ""},
        {"covered: no light, no sound", covered, false, false, 0, false, "", ""},
        {"pressed where covered: no press", covered, true, true, 0, false, "", ""},
        {"released there: no click", covered, false, false, 0, false, "", ""},
        {"uncovered: lights and sounds", free, false, false, 1, false, "select", ""},
        {"on its caption: still lit", caption, false, false, 1, false, "", ""},
        {"covered again: dark", covered, false, false, 0, false, "", ""},
        {"tap from under the close-up", free, true, true, 2, false, "click", ""},
        {"held onto the covered part", covered, true, false, 0, false, "", ""},
        {"back while held", free, true, false, 2, false, "", ""},
        {"released: a click", free, false, false, 1, true, "", "button button"},
        {"pressed on the close-up", covered, true, true, 0, false, "", ""},
        {"carried onto the button", free, true, false, 1, false, "select", ""},
        {"released: no click", free, false, false, 1, false, "", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Frame(step.point, step.down, step.pressed);
        EXPECT_EQ(State("button"), step.state);
        EXPECT_EQ(hud->IsButtonPushed("button"), step.clicked);
        EXPECT_EQ(Played(), step.sounds);
        EXPECT_EQ(Noted(), step.receivers);
    }

    // Its scene's script reading the press on the layer and the button's
    // click are one receiver: both are noted under the button's window.
    Frame(free, true, true);
    EXPECT_TRUE(hud->IsClickedOnLayer("button"));
    Frame(free, false, false);
    EXPECT_EQ(Noted(), "layer button, button button");
    const VelkorEngine::GUIWindow* window = hud->FindLayer("button")->GetWindow();
    const uint64_t last = VelkorEngine::ClickReceivers::Count() - 1;
    EXPECT_EQ(VelkorEngine::ClickReceivers::Get(last - 1)->control, window);
    EXPECT_EQ(VelkorEngine::ClickReceivers::Get(last)->control, window);
    Played();

    // The plain button lights under the close-up.
    Frame(plainCovered, false, false);
    EXPECT_EQ(State("plain"), 1);
    EXPECT_EQ(Played(), "select");

    // A scene that takes no input lights nothing.
    Frame(away, false, false);
    hud->GetLayerContainer()->SetAcceptsInput(false);
    Frame(free, false, false);
    EXPECT_EQ(State("button"), 0);
    EXPECT_EQ(Played(), "");
}

// Two scenes whose layers stand at the same depth: the one that made its
// pass later holds the place. A scene that catches up with a new pointer
// when asked counts as having made its pass before the scenes that already
// made theirs for this pointer, so the answers follow the order of the
// scenes' own passes.
TEST_F(Player, CatchingUpWithThePointerKeepsTheOrderOfThePasses)
{
    s.WriteData("scenes\\veil.xml", "<veil><layers>" + Box("veil", 0, 0, 100, 100) + "</layers><maps/></veil>");
    auto first = s.Player("scenes\\veil.xml");
    auto second = s.Player("scenes\\veil.xml");
    first->Start();
    second->Start();
    s.Pass(Vector2{50, 50}, false, false);
    first->Update();
    second->Update();
    ASSERT_NE(second->GetLayerUnderCursor(), nullptr);
    EXPECT_EQ(first->GetLayerUnderCursor(), nullptr);

    s.Pass(Vector2{60, 60}, false, false);
    first->Update();
    ASSERT_NE(first->GetLayerUnderCursor(), nullptr);
    EXPECT_EQ(second->GetLayerUnderCursor(), nullptr);
    second->Update();
    EXPECT_EQ(first->GetLayerUnderCursor(), nullptr);
    EXPECT_NE(second->GetLayerUnderCursor(), nullptr);
}

TEST_F(Player, GroupRunsTimersScriptsAndScenesInPasses)
{
    SceneVariableManager store;
    SceneEventManager events;
    ScenePlayerCreatorBase creator(s.keeper.get(), nullptr, nullptr, &store);
    ScenePlayersGroup group(&creator, &events);
    ScenePlayer* first = group.CreatePlayer("one", "scenes\\room.xml", s.gui->GetRootWindow(), nullptr);
    ScenePlayer* second = group.CreatePlayer("two", "scenes\\room.xml", s.gui->GetRootWindow(), nullptr);
    EXPECT_EQ(group.FindPlayerByName("two"), second);
    EXPECT_EQ(first->GetCreator(), &creator);
    first->Start();
    second->Start();
    s.TakeLines();
    group.Update();
    // Each player's scripts run in the scripts pass, before any scene fires
    // "_init"; the shared event manager starts the maps of both scenes, once
    // per firing player.
    EXPECT_EQ(s.TakeLines(), (Lines{L"init", L"startup", L"update", L"init", L"startup", L"update", L"change a",
                                    L"change a", L"change a", L"change a"}));

    // A timer that runs out in a group frame stays until the next group
    // update begins.
    first->GetTimerManager()->CreateTimer("t", 0.5f, 0.0f);
    group.Update();
    EXPECT_TRUE(first->GetTimerManager()->IsTimerExpired("t"));
    group.Update();
    EXPECT_TRUE(first->GetTimerManager()->timers.empty());

    // Paused players run no scripts, though the group runs the pass for each.
    s.TakeLines();
    group.Pause(true);
    EXPECT_EQ(second->GetPlayState(), ScenePlayer::Paused);
    group.Update();
    EXPECT_EQ(s.TakeLines(), Lines{});
    group.Pause(false);
    group.Update();
    EXPECT_EQ(s.TakeLines(), (Lines{L"update", L"update"}));
    group.Pause(true);
    group.Show(false);
    EXPECT_FALSE(first->GetRootWindow()->visible);
}

} // namespace
