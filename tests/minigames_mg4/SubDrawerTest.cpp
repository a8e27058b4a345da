#include "game/minigames/sub_drawer/SubDrawerModel.h"

#include <gtest/gtest.h>

using namespace TheGame::SubDrawer;

namespace {

FrameOutput Turn(SubDrawerModel& model, int ring, int direction, bool completed = false)
{
    FrameInput click;
    click.frameTime = 0.05f;
    click.buttonClicked[ring][direction] = true;
    FrameOutput out = model.Refresh(click, completed);
    EXPECT_EQ(model.state, StateTurning);
    FrameInput done;
    done.frameTime = 0.05f;
    FrameOutput end = model.Refresh(done, completed);
    out.sounds.insert(out.sounds.end(), end.sounds.begin(), end.sounds.end());
    return out;
}

FrameOutput Idle(SubDrawerModel& model, float dt = 0.05f, bool completed = false)
{
    FrameInput in;
    in.frameTime = dt;
    return model.Refresh(in, completed);
}

} // namespace

TEST(SubDrawer, TurnsMoveTheRingsTilesAndComeBack)
{
    struct Case {
        int ring;
        int direction;
        std::array<int32_t, kTiles> after;
    } cases[] = {
        // ring 0 holds places 3, 5, 6; direction 0 puts c, a, b on them.
        {0, 0, {6, 5, 4, 3, 2, 0, 1}},
        {0, 1, {6, 5, 4, 1, 2, 3, 0}},
        {1, 0, {6, 5, 2, 4, 0, 1, 3}},
        {2, 1, {5, 4, 6, 0, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        SubDrawerModel model;
        FrameOutput out = Turn(model, c.ring, c.direction);
        EXPECT_EQ(model.board, c.after) << "ring " << c.ring << " direction " << c.direction;
        EXPECT_EQ(out.sounds.front(), "sounds/mini_games/sub_drawer/rotate");
        ASSERT_EQ(out.animations.size(), 1u);
        EXPECT_EQ(out.animations[0].ring, c.ring);
        EXPECT_TRUE(out.animations[0].play);
        EXPECT_EQ(model.directions[c.ring], c.direction);
        Turn(model, c.ring, 1 - c.direction);
        EXPECT_EQ(model.board, kStartBoard);
    }
}

TEST(SubDrawer, OneRingTurnsAtATime)
{
    SubDrawerModel model;
    FrameInput both;
    both.frameTime = 0.05f;
    both.buttonClicked[0][1] = true;
    both.buttonClicked[0][0] = true;
    both.buttonClicked[2][0] = true;
    FrameOutput out = model.Refresh(both, false);
    EXPECT_EQ(model.turningRing, 0);
    EXPECT_EQ(model.directions[0], 0); // direction 0 wins when both were clicked
    EXPECT_EQ(out.animations.size(), 1u);

    FrameInput during = both;
    during.ringAnimationsFinished = false;
    out = model.Refresh(during, false);
    EXPECT_TRUE(out.animations.empty());
    EXPECT_EQ(model.board, kStartBoard);
    EXPECT_EQ(model.state, StateTurning);
}

TEST(SubDrawer, OverlaysFollowTilesAtHome)
{
    SubDrawerModel model;
    for (int i = 0; i < 20; ++i)
        Idle(model);
    for (const TileLook& look : model.looks)
        EXPECT_EQ(look.overlayAlpha, 0.0f); // no tile starts at home

    std::array<int32_t, kTiles> fourHome = {0, 1, 2, 3, 5, 6, 4};
    ASSERT_TRUE(model.Load(fourHome));
    Idle(model, 0.25f);
    for (int t = 0; t < kTiles; ++t) {
        EXPECT_EQ(model.looks[t].overlayAlpha, t < 4 ? 0.5f : 0.0f) << t;
        EXPECT_EQ(model.looks[t].glowAlpha, t < 4 ? 0.5f : 0.0f) << t;
    }
    // A turn hides the moving tiles' overlays at once (ring 1 moves tiles 2
    // and 3); the rest of the click frame fades on from there.
    Turn(model, 1, 0);
    EXPECT_NEAR(model.looks[2].overlayAlpha, 0.1f, 1e-6f);
    EXPECT_NEAR(model.looks[0].overlayAlpha, 0.6f, 1e-6f);
}

TEST(SubDrawer, TheLastTurnSolvesWithAMatch)
{
    SubDrawerModel model;
    std::array<int32_t, kTiles> oneTurnAway = {0, 1, 2, 5, 4, 6, 3};
    ASSERT_TRUE(model.Load(oneTurnAway));
    FrameOutput out = Turn(model, 0, 0);
    EXPECT_EQ(out.sounds.back(), "sounds/mini_games/sub_drawer/match");
    EXPECT_TRUE(model.Solved());
    out = Idle(model);
    EXPECT_TRUE(out.completeSolved);
    out = Idle(model, 0.05f, true);
    EXPECT_FALSE(out.completeSolved);
}

TEST(SubDrawer, SkipFadesTilesOutThenShowsTheSolvedPicture)
{
    SubDrawerModel model;
    FrameOutput skip;
    model.StartSkip(&skip);
    EXPECT_EQ(skip.stateChanges, std::vector<std::string>{"idle -> skip_fade_out"});
    FrameOutput out = Idle(model, 0.25f);
    EXPECT_EQ(model.looks[0].tileAlpha, 0.5f);
    EXPECT_EQ(model.state, StateSkipFadeOut);
    out = Idle(model, 0.25f);
    EXPECT_EQ(model.state, StateSolvedPicture);
    EXPECT_TRUE(model.Solved());
    EXPECT_EQ(out.animations.size(), 3u);
    for (const RingAnimation& animation : out.animations)
        EXPECT_FALSE(animation.play);
    for (int i = 0; i < 2; ++i)
        Idle(model, 0.25f);
    for (const TileLook& look : model.looks) {
        EXPECT_EQ(look.overlayAlpha, 1.0f);
        EXPECT_EQ(look.glowAlpha, 1.0f);
    }
}

TEST(SubDrawer, SavedBoardMustHoldEveryTileOnce)
{
    SubDrawerModel model;
    for (const std::array<int32_t, kTiles>& bad :
         {std::array<int32_t, kTiles>{0, 0, 2, 3, 4, 5, 6}, std::array<int32_t, kTiles>{0, 1, 2, 3, 4, 5, 7},
          std::array<int32_t, kTiles>{-1, 1, 2, 3, 4, 5, 6}})
        EXPECT_FALSE(model.Load(bad));
    EXPECT_EQ(model.board, kStartBoard);
    std::array<int32_t, kTiles> good = {1, 0, 2, 3, 4, 5, 6};
    EXPECT_TRUE(model.Load(good));
    EXPECT_EQ(model.Save(), good);
}
