#include "SceneTestSupport.h"

#include "engine/core/Errors.h"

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
