#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/treasury/TreasuryModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TheGame::TreasuryMinigame;

namespace {

Config MakeConfig(std::vector<Vec2> starts, std::vector<std::pair<uint32_t, uint32_t>> links, std::vector<Vec2> finals = {})
{
    Config config;
    for (std::size_t i = 0; i < starts.size(); ++i)
        config.caps.push_back(CapConfig{starts[i], i < finals.size() ? finals[i] : Vec2{}});
    for (auto [a, b] : links)
        config.links.push_back(LinkConfig{a, b});
    return config;
}

FrameInput Idle(const TreasuryModel& model, float dt = 0.1f)
{
    FrameInput in;
    in.frameTime = dt;
    in.capHovered.assign(model.caps.size(), false);
    for (const CapModel& cap : model.caps)
        in.capAbsolute.push_back(cap.position); // the holder sits at the origin
    return in;
}

float Distance(Vec2 a, Vec2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Picks cap `cap` up and drags its grab point to `to` (holder coordinates).
FrameOutput Drag(TreasuryModel& model, std::size_t cap, Vec2 to, bool release)
{
    FrameInput grab = Idle(model);
    grab.capHovered[cap] = true;
    grab.held = true;
    grab.cursor = model.caps[cap].position;
    model.Refresh(grab);
    EXPECT_EQ(model.state, StateDragging);
    FrameInput move = Idle(model);
    move.held = !release;
    move.cursor = to;
    return model.Refresh(move);
}

} // namespace

TEST(Treasury, LinksCrossTable)
{
    struct Case {
        const char* what;
        Vec2 a, b, c, d;
        bool shared;
        bool cross;
    } cases[] = {
        {"an X crosses", {0, 0}, {100, 100}, {0, 100}, {100, 0}, false, true},
        {"parallel chains do not", {0, 0}, {100, 0}, {0, 50}, {100, 50}, false, false},
        {"an end touching the other chain counts", {0, 0}, {100, 0}, {50, 0}, {50, 80}, false, true},
        {"collinear overlapping chains count", {0, 0}, {100, 0}, {50, 0}, {150, 0}, false, true},
        {"collinear chains apart do not", {0, 0}, {100, 0}, {150, 0}, {250, 0}, false, false},
        {"collinear end to end counts as touching", {0, 0}, {100, 0}, {100, 0}, {250, 0}, false, true},
        {"a shared cap never crosses, even overlapping", {0, 0}, {100, 0}, {0, 0}, {50, 0}, true, false},
    };
    for (const Case& c : cases) {
        Config config = c.shared ? MakeConfig({c.a, c.b, c.d}, {{0, 1}, {0, 2}})
                                 : MakeConfig({c.a, c.b, c.c, c.d}, {{0, 1}, {2, 3}});
        TreasuryModel model(config);
        EXPECT_EQ(model.LinksCross(model.links[0], model.links[1]), c.cross) << c.what;
        EXPECT_EQ(model.LinksCross(model.links[1], model.links[0]), c.cross) << c.what;
    }
}

TEST(Treasury, CrossingUsesCapCentres)
{
    // Positions alone cross; the centres (position + half size) do not.
    TreasuryModel model(MakeConfig({{0, 0}, {100, 100}, {0, 100}, {100, 0}}, {{0, 1}, {2, 3}}));
    EXPECT_TRUE(model.LinksCross(model.links[0], model.links[1]));
    model.caps[2].halfSize = {0, 200};
    model.caps[3].halfSize = {0, 200};
    EXPECT_FALSE(model.LinksCross(model.links[0], model.links[1]));
}

TEST(Treasury, ReadsConfigurationAndRejectsChainsPastTheCaps)
{
    const std::string good = R"(<treasury caps_number="2" links_number="1">
        <cap0 position="10 20" final="30 40"/><cap1/><link0 caps="0 1"/></treasury>)";
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().ParseBuffer(good.data(), good.size(), L"t.xml", root);
    Config config = ReadConfig(*root, L"t.xml");
    ASSERT_EQ(config.caps.size(), 2u);
    EXPECT_EQ(config.caps[0].start.x, 10.0f);
    EXPECT_EQ(config.caps[0].start.y, 20.0f);
    EXPECT_EQ(config.caps[0].final.y, 40.0f);
    EXPECT_EQ(config.caps[1].start.x, 0.0f); // absent: 0 0
    ASSERT_EQ(config.links.size(), 1u);
    EXPECT_EQ(config.links[0].b, 1u);

    for (const char* bad : {R"(<t caps_number="2" links_number="1"><cap0/><cap1/><link0 caps="0 2"/></t>)",
                            R"(<t caps_number="2" links_number="1"><cap0/><cap1/><link0 caps="-1 0"/></t>)",
                            R"(<t caps_number="2"><cap0/></t>)"}) {
        std::string text = bad;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"t.xml", root);
        EXPECT_THROW(ReadConfig(*root, L"t.xml"), VelkorEngine::FatalError) << bad;
    }
}

TEST(Treasury, DraggingOntoACapPushesOutTo49)
{
    TreasuryModel model(MakeConfig({{100, 100}, {200, 100}}, {}));
    FrameOutput out = Drag(model, 0, {190, 100}, false);
    EXPECT_NEAR(Distance(model.caps[0].position, model.caps[1].position), 49.0f, 1e-3f);
    EXPECT_NEAR(model.caps[0].position.x, 151.0f, 1e-3f);
    EXPECT_EQ(out.sounds, std::vector<std::string>{"sounds/mini_games/treasury/chain_move"});
    EXPECT_FALSE(out.allowClose);
}

TEST(Treasury, PushOutStopsAfterSixPasses)
{
    // A tight row: every push lands next to the following cap.
    std::vector<Vec2> caps = {{60, 300}};
    for (int i = 0; i < 8; ++i)
        caps.push_back(Vec2{100.0f + 40.0f * float(i), 100});
    TreasuryModel model(MakeConfig(caps, {}));
    // Each push lands 9 units short of the next cap: 101 -> 149 -> 189 ->
    // 229 -> 269 -> 309 -> 349, and the sixth pass is the last.
    Drag(model, 0, {101, 100}, false);
    EXPECT_NEAR(model.caps[0].position.x, 349.0f, 1e-3f);
    EXPECT_NEAR(model.caps[0].position.y, 100.0f, 1e-3f);
}

TEST(Treasury, DragClampsTheCursorInsideTheHolder)
{
    TreasuryModel model(MakeConfig({{100, 100}}, {}));
    Drag(model, 0, {-500, 9000}, false);
    EXPECT_EQ(model.caps[0].position.x, 30.0f);
    EXPECT_EQ(model.caps[0].position.y, 526.0f);
}

TEST(Treasury, ThePauseEndsADragWhereTheCapWasLastDrawn)
{
    // The frame the pause menu comes in: the button is up and the pointer
    // may already stand over the menu, on the board or beside it, or on
    // another cap. The cap is put down where the last frame drew it.
    struct Case {
        const char* what;
        Vec2 pointer;
    } cases[] = {
        {"over the board", {300, 400}},
        {"beside the board", {-500, 9000}},
        {"on the other cap", {200, 300}},
    };
    for (const Case& c : cases) {
        TreasuryModel model(MakeConfig({{100, 100}, {200, 300}}, {}));
        Drag(model, 0, {150, 120}, false);
        const Vec2 drawn = model.caps[0].position;
        FrameInput paused = Idle(model, 0.0f);
        paused.paused = true;
        paused.cursor = c.pointer;
        const FrameOutput out = model.Refresh(paused);
        EXPECT_EQ(model.state, StatePutDown) << c.what;
        EXPECT_EQ(model.caps[0].position.x, drawn.x) << c.what;
        EXPECT_EQ(model.caps[0].position.y, drawn.y) << c.what;
        EXPECT_EQ(model.caps[1].position.x, 200.0f) << c.what;
        EXPECT_EQ(out.sounds, std::vector<std::string>{"sounds/mini_games/treasury/cap_put"}) << c.what;
    }
}

TEST(Treasury, HeldButtonOverACapStartsADrag)
{
    TreasuryModel model(MakeConfig({{100, 100}}, {}));
    FrameInput hover = Idle(model);
    hover.capHovered[0] = true;
    FrameOutput out = model.Refresh(hover);
    EXPECT_EQ(out.cursorKey, "finger");
    EXPECT_EQ(model.caps[0].highlightAlpha, 1.0f);
    EXPECT_EQ(model.state, StateWaiting);
    hover.held = true; // held from an earlier frame, moved onto the cap
    out = model.Refresh(hover);
    EXPECT_EQ(model.state, StateDragging);
    EXPECT_EQ(out.sounds, std::vector<std::string>{"sounds/mini_games/treasury/cap_get"});
    EXPECT_EQ(model.caps[0].selectAlpha, 1.0f);
}

TEST(Treasury, DragSoundOnlyWhileMovingAndStoppedOnRelease)
{
    TreasuryModel model(MakeConfig({{100, 100}}, {}));
    FrameOutput out = Drag(model, 0, {100, 100}, false); // no movement
    EXPECT_TRUE(out.sounds.empty());
    FrameInput move = Idle(model);
    move.held = true;
    move.cursor = {150, 100};
    move.dragSoundPlaying = true;
    out = model.Refresh(move);
    EXPECT_TRUE(out.sounds.empty()); // already playing
    move.held = false;
    out = model.Refresh(move);
    EXPECT_TRUE(out.stopDragSound);
    EXPECT_EQ(out.sounds, std::vector<std::string>{"sounds/mini_games/treasury/cap_put"});
    EXPECT_EQ(model.state, StatePutDown);
}

TEST(Treasury, SolvedOnlyAfterAPutDownWithNoCrossing)
{
    // Untangled from the start: nothing happens until a cap is put down.
    TreasuryModel model(MakeConfig({{100, 100}, {200, 100}, {100, 300}, {200, 300}}, {{0, 1}, {2, 3}}));
    for (int i = 0; i < 20; ++i) {
        FrameOutput out = model.Refresh(Idle(model));
        EXPECT_FALSE(out.completeSolved);
        EXPECT_FALSE(out.countElapsed); // waiting with no cap under the cursor
    }
    Drag(model, 0, {100, 100}, true);
    EXPECT_EQ(model.state, StatePutDown);
    FrameOutput out = model.Refresh(Idle(model, 0.2f));
    EXPECT_EQ(model.state, StatePutDown);
    out = model.Refresh(Idle(model, 0.2f));
    EXPECT_TRUE(out.completeSolved);
    EXPECT_EQ(model.state, StateClosing);
    EXPECT_EQ(out.stateChanges, std::vector<std::string>{"put_down -> closing"});
}

TEST(Treasury, SolvedByADragAllowsClosingAgain)
{
    // The drag forbids closing; solving it must not leave the close-up shut.
    TreasuryModel model(MakeConfig({{100, 100}, {200, 100}, {100, 300}, {200, 300}}, {{0, 1}, {2, 3}}));
    FrameOutput out = Drag(model, 0, {100, 100}, true);
    EXPECT_TRUE(out.allowCloseChanged);
    EXPECT_FALSE(out.allowClose);
    bool solved = false;
    for (int i = 0; i < 5 && !solved; ++i) {
        out = model.Refresh(Idle(model, 0.2f));
        solved = out.completeSolved;
    }
    ASSERT_TRUE(solved);
    EXPECT_TRUE(out.allowCloseChanged);
    EXPECT_TRUE(out.allowClose);
    for (int i = 0; i < 3; ++i) {
        out = model.Refresh(Idle(model, 0.1f));
        EXPECT_EQ(model.state, StateClosing);
        EXPECT_TRUE(out.allowCloseChanged && out.allowClose);
    }
}

TEST(Treasury, TangledPutDownGoesBackToWaitingAndGlows)
{
    TreasuryModel model(MakeConfig({{100, 100}, {300, 300}, {100, 300}, {300, 100}}, {{0, 1}, {2, 3}}));
    model.Refresh(Idle(model));
    EXPECT_TRUE(model.links[0].glowing);
    EXPECT_TRUE(model.links[1].glowing);
    // The drag refuses the close for as long as the hand holds the cap; the
    // pause after the put-down refuses it only until it ends, and the close
    // is allowed in the very refresh that ends it. A drag whose button has
    // come up (asked before the refresh that puts the cap down) already
    // ends by itself.
    FrameOutput out = Drag(model, 0, {100, 100}, false);
    EXPECT_FALSE(out.allowClose);
    EXPECT_FALSE(model.EndsByItself(true));
    EXPECT_TRUE(model.EndsByItself(false));
    FrameInput release = Idle(model);
    release.cursor = {100, 100};
    model.Refresh(release);
    EXPECT_EQ(model.state, StatePutDown);
    EXPECT_TRUE(model.EndsByItself(false));
    EXPECT_TRUE(model.EndsByItself(true));
    out = model.Refresh(Idle(model, 0.2f));
    EXPECT_FALSE(out.allowCloseChanged);
    out = model.Refresh(Idle(model, 0.2f));
    EXPECT_FALSE(out.completeSolved);
    EXPECT_EQ(model.state, StateWaiting);
    EXPECT_TRUE(out.allowCloseChanged && out.allowClose);
    EXPECT_FALSE(model.EndsByItself(false));
    EXPECT_FALSE(model.EndsByItself(true));
    // Untangling clears the glow in the next frame.
    model.caps[1].position = {300, 50};
    model.caps[3].position = {300, 400};
    model.Refresh(Idle(model));
    EXPECT_FALSE(model.links[0].glowing);
}

TEST(Treasury, SkipGlidesToFinalPositionsThenCompletes)
{
    TreasuryModel model(MakeConfig({{0, 0}, {100, 0}}, {{0, 1}}, {{200, 200}, {300, 200}}));
    FrameInput in = Idle(model, 0.125f);
    in.skipped = true; // a restored skipped state replays the glide
    model.Refresh(in);
    EXPECT_EQ(model.state, StateSkipMovement);
    EXPECT_NEAR(model.caps[0].position.x, 50.0f, 1e-4f); // a quarter of the way
    for (int i = 0; i < 3; ++i)
        model.Refresh(in);
    EXPECT_EQ(model.state, StateClosing);
    EXPECT_EQ(model.caps[1].position.x, 300.0f);
    EXPECT_EQ(model.caps[1].position.y, 200.0f);
    bool completed = false;
    for (int i = 0; i < 9 && !completed; ++i)
        completed = model.Refresh(in).completeBase;
    EXPECT_TRUE(completed);
    // Faded for 1 s (seven steps of 0.125), then shown at full strength.
    EXPECT_EQ(model.caps[0].highlightAlpha, 1.0f);
    EXPECT_EQ(model.caps[0].selectAlpha, 1.0f);
}

TEST(Treasury, PositionsRestoreOnlyWhatExists)
{
    TreasuryModel model(MakeConfig({{1, 1}, {2, 2}}, {}));
    model.SetPositions({{7, 8}});
    EXPECT_EQ(model.caps[0].position.x, 7.0f);
    EXPECT_EQ(model.caps[1].position.x, 2.0f);
    model.SetPositions({{1, 2}, {3, 4}, {5, 6}});
    ASSERT_EQ(model.Positions().size(), 2u);
    EXPECT_EQ(model.Positions()[1].y, 4.0f);
}

TEST(Treasury, RestoredPositionsMarkTheirCrossingsBeforeAnyRefresh)
{
    // What a reopened game shows in its first frame: the chains lit as the
    // restored caps cross, with no refresh in between, both ways.
    TreasuryModel model(MakeConfig({{100, 100}, {300, 100}, {100, 300}, {300, 300}}, {{0, 1}, {2, 3}}));
    EXPECT_TRUE(model.MarkCrossings());
    model.SetPositions({{100, 100}, {300, 300}, {100, 300}, {300, 100}});
    EXPECT_TRUE(model.links[0].glowing);
    EXPECT_TRUE(model.links[1].glowing);
    model.SetPositions({{100, 100}, {300, 100}, {100, 300}, {300, 300}});
    EXPECT_FALSE(model.links[0].glowing);
    EXPECT_FALSE(model.links[1].glowing);
}
