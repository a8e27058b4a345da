#include "ViewSupport.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "game/minigames/treasury/TreasuryGameplay.h"
#include "game_tools/sprites/Sprite2D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TheGame::TreasuryMinigame;
using mg4test::Box;

namespace {

std::string Star(int n, float x, float y)
{
    const std::string name = "star_" + std::to_string(n);
    return Box(name, x, y, 32, 32, "", Box("select", 0, 0, 32, 32) + Box("highlight", 0, 0, 32, 32));
}

constexpr const char* kThreeCaps = R"(<treasury caps_number="3" links_number="2">
            <cap0 position="100 100" final="50 50"/><cap1 position="200 200" final="150 50"/>
            <cap2 position="200 100" final="100 150"/>
            <link0 caps="0 1"/><link1 caps="1 2"/></treasury>)";

// Two chains, 0-1 and 2-3, that start crossed and end apart.
constexpr const char* kFourCapsCrossed = R"(<treasury caps_number="4" links_number="2">
            <cap0 position="100 100" final="100 100"/><cap1 position="300 300" final="300 100"/>
            <cap2 position="100 300" final="100 300"/><cap3 position="300 100" final="300 300"/>
            <link0 caps="0 1"/><link1 caps="2 3"/></treasury>)";

struct TreasuryStage : mg4test::GameStage {
    explicit TreasuryStage(const char* configuration = kThreeCaps, int capCount = 3)
        : GameStage(Box("active_zone_go_back", 700, 0, 50, 50) + Box("cap_holder", 0, 0, 400, 560, "", Stars(capCount)),
                    "<treasury_minigame type='treasury_minigame'><config config_file_name='treasury.xml'/>"
                    "</treasury_minigame>")
    {
        s.WriteData("treasury.xml", configuration);
    }

    static std::string Stars(int count)
    {
        std::string stars;
        for (int n = 1; n <= count; ++n)
            stars += Star(n, 0, 0);
        return stars;
    }
};

bool Lit(const Link& link)
{
    return link.glow->GetAlpha() == 1.0f && link.line->GetAlpha() == 0.0f;
}

} // namespace

TEST(TreasuryView, PlacesCapsAndChainsFromTheConfiguration)
{
    TreasuryStage stage;
    Gameplay game(stage.context);
    EXPECT_TRUE(game.IsInteractive());
    ASSERT_EQ(game.caps.size(), 3u);
    EXPECT_EQ(game.caps[1]->star->GetPosition().x, 200.0f);
    ASSERT_EQ(game.links.size(), 2u);
    EXPECT_EQ(game.links[0]->line->GetAlpha(), 1.0f);
    EXPECT_EQ(game.links[0]->glow->GetAlpha(), 0.0f);
    EXPECT_EQ(game.links[0]->line->GetControl()->layer, 43);
    // The chain from centre (116, 116) to (216, 216) is centred between them.
    const VelkorEngine::Matrix4& m = game.links[0]->line->GetControl()->customMatrix;
    VelkorEngine::Vector3 middle = VelkorEngine::TransformPoint3D(m, {0.5f, 0.5f, 0.0f});
    EXPECT_NEAR(middle.x, 166.0f, 1e-3f);
    EXPECT_NEAR(middle.y, 166.0f, 1e-3f);
    const std::vector<float> uv = spritetest::QuadUVs(game.links[0]->line->GetControl());
    ASSERT_EQ(uv.size(), 8u);
    EXPECT_NEAR(uv[0], 0.5f + std::sqrt(20000.0f) / 1536.0f, 1e-5f);
    EXPECT_NEAR(uv[4], 0.5f - std::sqrt(20000.0f) / 1536.0f, 1e-5f);
}

TEST(TreasuryView, ChainsAreDrawnThroughTheCameraOfTheirScene)
{
    // A location draws its scenes through a camera of its own; the chains
    // must go with the caps, or they stand apart from them on the screen.
    VelkorEngine::Camera locationCamera(1);
    TreasuryStage stage;
    stage.player->GetLayerContainer()->SetCamera(&locationCamera);
    {
        Gameplay game(stage.context);
        ASSERT_EQ(stage.Layer("cap_holder")->GetWindow()->camera, &locationCamera);
        for (const auto& link : game.links) {
            EXPECT_EQ(link->line->GetControl()->camera, &locationCamera);
            EXPECT_EQ(link->glow->GetControl()->camera, &locationCamera);
        }
    }
    stage.player->GetLayerContainer()->SetCamera(stage.s.gui->GetCamera());
}

TEST(TreasuryView, MissingLayerOrConfigurationIsFatal)
{
    {
        mg4test::GameStage stage(Box("cap_holder", 0, 0, 400, 560),
                                 "<treasury_minigame><config config_file_name='treasury.xml'/></treasury_minigame>");
        EXPECT_THROW(Gameplay game(stage.context), VelkorEngine::FatalError);
        EXPECT_EQ(stage.s.log.Texts(3).empty(), true);
    }
    {
        TreasuryStage stage;
        stage.s.WriteData("treasury.xml", R"(<t caps_number="2"><cap0/><cap1/></t>)"); // star_3 is never asked for
        EXPECT_NO_THROW(Gameplay game(stage.context));
        stage.s.WriteData("treasury.xml", R"(<t caps_number="4"><cap0/><cap1/><cap2/><cap3/></t>)");
        EXPECT_THROW(Gameplay game(stage.context), VelkorEngine::FatalError);
    }
}

TEST(TreasuryView, SkipGlidesHomeAndTheStateKeepsFlagsAcrossRuns)
{
    TreasuryStage stage;
    Gameplay game(stage.context);
    game.Complete(true);
    EXPECT_TRUE(game.IsCompleted());
    for (int i = 0; i < 12; ++i)
        game.Refresh(false);
    EXPECT_EQ(game.model->state, StateClosing);
    EXPECT_EQ(game.caps[2]->star->GetPosition().x, 100.0f);
    EXPECT_EQ(game.caps[2]->star->GetPosition().y, 150.0f);

    std::unique_ptr<QuestEngine::MiniGameStateBase> state(game.CreateState());
    game.SaveToState(*state);
    const std::wstring folder = stage.Folder("se/treasury_minigame");
    state->Save(folder);

    TreasuryState reread;
    reread.Load(folder);
    EXPECT_TRUE(reread.completed);
    EXPECT_TRUE(reread.completedBySkip);
    ASSERT_EQ(reread.positions.size(), 3u);
    EXPECT_EQ(reread.positions[0].x, 50.0f);

    // Reopened: the game stays inactive and shows at once what the skip
    // ended on, every cap on its final position and lit, without gliding
    // or fading again.
    Gameplay again(stage.context);
    again.LoadFromState(reread);
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_TRUE(again.WasCompletedBySkip());
    EXPECT_FALSE(again.active);
    again.Refresh(false);
    EXPECT_EQ(again.model->state, StateClosing);
    for (const auto& cap : again.caps) {
        EXPECT_EQ(cap->highlight->GetAlpha(), 1.0f);
        EXPECT_EQ(cap->select->GetAlpha(), 1.0f);
    }
    EXPECT_EQ(again.caps[1]->star->GetPosition().x, game.caps[1]->star->GetPosition().x);
    EXPECT_EQ(again.caps[2]->star->GetPosition().y, 150.0f);
}

// Solved by play and reopened: still completed and, as it was left,
// inactive (no description, no skip), with its caps lit where they were
// saved, as its closing fade left them; a press on a cap takes nothing and
// nothing is completed or told a second time.
TEST(TreasuryView, SolvedByPlayReopensLitWithItsCapsWhereTheyWereLeft)
{
    struct Told : QuestEngine::MiniGameCompletionSink {
        void OnMiniGameCompleted(const std::string&) override { ++count; }
        int count = 0;
    } told;
    TreasuryStage stage;
    stage.context.hintSystem = &told;
    TreasuryState state;
    state.completed = true;
    state.positions = {{50, 50}, {150, 50}, {100, 150}};
    Gameplay again(stage.context);
    again.LoadFromState(state);
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_FALSE(again.WasCompletedBySkip());
    EXPECT_FALSE(again.active);
    EXPECT_EQ(again.model->state, StateClosing);
    EXPECT_EQ(again.caps[1]->star->GetPosition().x, 150.0f);
    EXPECT_EQ(again.caps[2]->star->GetPosition().y, 150.0f);
    for (const auto& cap : again.caps) {
        EXPECT_EQ(cap->highlight->GetAlpha(), 1.0f);
        EXPECT_EQ(cap->select->GetAlpha(), 1.0f);
    }
    stage.Hover("cap_holder/star_1", true);
    stage.Press(true);
    again.Refresh(false);
    stage.Press(false);
    for (int i = 0; i < 40; ++i)
        again.Refresh(false);
    EXPECT_EQ(again.model->state, StateClosing);
    EXPECT_EQ(again.caps[0]->star->GetPosition().x, 50.0f);
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_FALSE(again.WasCompletedBySkip());
    EXPECT_FALSE(again.active);
    EXPECT_EQ(told.count, 0);
}

TEST(TreasuryView, DamagedStateFilesLoadNoPositions)
{
    TreasuryStage stage;
    const std::wstring folder = stage.Folder("state");
    TreasuryState missing;
    missing.positions = {{1, 2}};
    missing.Load(folder);
    EXPECT_TRUE(missing.positions.empty());

    // A count of a million with two positions behind it.
    const std::string bytes("\x40\x42\x0f\x00"
                            "\0\0\x80\x3f\0\0\0\x40"
                            "\0\0\x80\x3f\0\0\0\x40",
                            20);
    stage.s.WriteData("state/treasury_minigame.mgs", bytes);
    TreasuryState shortFile;
    shortFile.Load(folder);
    EXPECT_TRUE(shortFile.positions.empty());

    // Fewer positions than caps: the rest stay where they are.
    Gameplay game(stage.context);
    TreasuryState one;
    one.positions = {{10, 20}};
    game.LoadFromState(one);
    EXPECT_TRUE(game.active); // unsolved, it is played again
    EXPECT_EQ(game.caps[0]->star->GetPosition().x, 10.0f);
    EXPECT_EQ(game.caps[2]->star->GetPosition().x, 200.0f);
}

TEST(TreasuryView, DraggingACapByTheMouse)
{
    TreasuryStage stage;
    Gameplay game(stage.context);
    stage.Hover("cap_holder/star_1", true);
    stage.Press(true);
    game.Refresh(false);
    EXPECT_EQ(game.model->state, StateDragging);
    EXPECT_EQ(game.cursorName, "finger");
    EXPECT_EQ(game.caps[0]->select->GetAlpha(), 1.0f);
    EXPECT_TRUE(game.IsAllowClose());
    game.Refresh(false); // the first dragging frame forbids closing
    EXPECT_FALSE(game.IsAllowClose());
    // Refused for as long as the button is held; from the frame it comes
    // up, before the refresh that puts the cap down, only for a moment.
    EXPECT_FALSE(game.IsCloseRefusedForMoment());
    stage.Press(false);
    EXPECT_TRUE(game.IsCloseRefusedForMoment());
    game.Refresh(false);
    EXPECT_EQ(game.model->state, StatePutDown);
    EXPECT_TRUE(game.IsCloseRefusedForMoment());
    EXPECT_EQ(game.caps[0]->select->GetAlpha(), 0.0f);
    // Paused: nothing moves and no time passes.
    const float before = game.GetElapsedTime();
    for (int i = 0; i < 20; ++i)
        game.Refresh(true);
    EXPECT_EQ(game.model->state, StatePutDown);
    EXPECT_EQ(game.GetElapsedTime(), before);
}

// The chains show how the caps cross from the first frame a game is shown
// in, before its first refresh: lit where the start or a restored state
// crosses them, out where it does not.
TEST(TreasuryView, ChainsShowTheirCrossingsBeforeTheFirstRefresh)
{
    TreasuryStage stage(kFourCapsCrossed, 4);
    Gameplay fresh(stage.context);
    ASSERT_EQ(fresh.links.size(), 2u);
    EXPECT_TRUE(Lit(*fresh.links[0]));
    EXPECT_TRUE(Lit(*fresh.links[1]));

    TreasuryState untangled;
    untangled.positions = {{100, 100}, {300, 100}, {100, 300}, {300, 300}};
    Gameplay apart(stage.context);
    apart.LoadFromState(untangled);
    EXPECT_FALSE(Lit(*apart.links[0]));
    EXPECT_FALSE(Lit(*apart.links[1]));

    TreasuryState tangled;
    tangled.positions = {{100, 100}, {300, 300}, {100, 300}, {300, 100}};
    Gameplay again(stage.context);
    again.LoadFromState(untangled);
    again.LoadFromState(tangled);
    EXPECT_TRUE(Lit(*again.links[0]));
    EXPECT_TRUE(Lit(*again.links[1]));
}
