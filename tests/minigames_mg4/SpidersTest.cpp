#include "game/minigames/spiders/SpidersModel.h"

#include <gtest/gtest.h>

using namespace TheGame::Spiders;

namespace {

const char* const kGet = "sounds/mini_games/doors/get";
const char* const kCantGet = "sounds/mini_games/doors/cant_get";
const char* const kRotate = "sounds/mini_games/doors/rotate";

FrameOutput Frame(SpidersModel& model, FrameInput in = {}, float dt = 0.05f)
{
    in.frameTime = dt;
    return model.Refresh(in);
}

FrameOutput ClickZone(SpidersModel& model, int basket)
{
    FrameInput in;
    in.tongsZoneClicked[basket] = true;
    return Frame(model, in);
}

// Frames until the game waits for clicks again; the count of frames.
int UntilWait(SpidersModel& model, float dt = 0.05f)
{
    int frames = 0;
    while (model.state != GS_WAIT && frames < 100) {
        Frame(model, {}, dt);
        ++frames;
    }
    return frames;
}

SpidersModel Started()
{
    SpidersModel model;
    std::vector<std::string> transitions;
    model.SetState(GS_WAIT, transitions);
    return model;
}

std::array<int32_t, kSavedInts> SolvedSave()
{
    SpidersModel model;
    auto saved = model.Save();
    for (int i = 0; i < kBaskets; ++i)
        for (int j = 0; j < kRocksPerBasket; ++j)
            saved[1 + i * 13 + 3 + j * 2 + 1] = kBasketRows[i].solvedKinds[j];
    return saved;
}

} // namespace

TEST(Spiders, RockTable)
{
    EXPECT_EQ(RockShader(0), "university_hallway_sub_doors_to_the_park/rock_gold_1");
    EXPECT_EQ(RockShader(9), "university_hallway_sub_doors_to_the_park/rock_bronze_5");
    EXPECT_EQ(RockShader(12), "university_hallway_sub_doors_to_the_park/rock_silver_3");
    EXPECT_EQ(RockColour(4), 1);
    EXPECT_EQ(RockColour(5), 2);
    EXPECT_EQ(RockColour(14), 0);
    EXPECT_EQ(GameStateName(11), std::string("GS_SKIP_COMPLETE"));
    EXPECT_EQ(GameStateName(12), std::string("???"));
    EXPECT_EQ(GameStateName(-1), std::string("???"));
}

TEST(Spiders, TongsAtBasketUsesANonNegativeModulo)
{
    // tongs k stands at basket (r + k) mod 3, so basket u has tongs (u - r) mod 3.
    SpidersModel model;
    for (int r = 0; r < kTongs; ++r) {
        model.rotation = r;
        for (int u = 0; u < kBaskets; ++u) {
            int t = model.TongsAt(u);
            ASSERT_GE(t, 0);
            ASSERT_LT(t, kTongs);
            EXPECT_EQ((r + t) % 3, u) << "r " << r << " basket " << u;
        }
    }
}

TEST(Spiders, RotationsComeBackAndPlayTheOldPositionsRange)
{
    SpidersModel model = Started();
    FrameInput basket;
    basket.basketClicked[1] = true;
    FrameOutput out = Frame(model, basket);
    EXPECT_EQ(model.state, GS_BASKET_ROTATION);
    EXPECT_EQ(out.sounds, std::vector<std::string>{kRotate});
    ASSERT_EQ(out.animations.size(), 5u);
    EXPECT_FALSE(out.animations[4].tongs);
    EXPECT_EQ(out.animations[4].index, 1);
    EXPECT_EQ(out.animations[4].range, 4);
    EXPECT_EQ(model.baskets[1].rocks[4].position, 0); // 4 -> 0 wraps
    EXPECT_EQ(model.baskets[1].FrontRock(), 4);
    FrameInput playing;
    playing.placesAnimating = true;
    Frame(model, playing);
    EXPECT_EQ(model.state, GS_BASKET_ROTATION); // waits for the turntable
    Frame(model);
    EXPECT_EQ(model.state, GS_WAIT);
    for (int i = 0; i < 4; ++i) {
        Frame(model, basket);
        Frame(model);
    }
    EXPECT_EQ(model.baskets[1].rotation, 0);
    for (int j = 0; j < kRocksPerBasket; ++j)
        EXPECT_EQ(model.baskets[1].rocks[j].position, j);

    FrameInput ring;
    ring.centreClicked = true;
    out = Frame(model, ring);
    EXPECT_EQ(model.state, GS_SPIDERS_ROTATION);
    ASSERT_EQ(out.animations.size(), 3u);
    EXPECT_TRUE(out.animations[2].tongs);
    EXPECT_EQ(out.animations[2].range, 2);
    EXPECT_EQ(model.tongs[2].position, 0);
    Frame(model);
    for (int i = 0; i < 2; ++i) {
        Frame(model, ring);
        Frame(model);
    }
    EXPECT_EQ(model.rotation, 0);
    for (int k = 0; k < kTongs; ++k)
        EXPECT_EQ(model.tongs[k].position, k);
}

TEST(Spiders, PickEmptyGrabRefusalAndPut)
{
    SpidersModel model = Started();
    // Pick: tongs 0 stands at basket 0, whose front rock is rock 0 (kind 9).
    FrameOutput out = ClickZone(model, 0);
    EXPECT_EQ(out.sounds, std::vector<std::string>{kGet});
    EXPECT_EQ(model.state, GS_PICK_ANIMATION);
    EXPECT_EQ(model.tongs[0].state, TongsHolding);
    EXPECT_EQ(model.tongs[0].heldKind, 9);
    EXPECT_EQ(model.baskets[0].rocks[0].state, RockTaken);
    EXPECT_EQ(UntilWait(model), 5); // both timers reach 1 after 0.25 s
    EXPECT_EQ(model.baskets[0].rocks[0].alpha, 0.0f);
    EXPECT_EQ(model.tongs[0].rockAlpha, 1.0f);

    // Clicks in any other state are ignored.
    FrameInput ring;
    ring.centreClicked = true;
    Frame(model, ring);
    out = ClickZone(model, 0);
    EXPECT_TRUE(out.sounds.empty());
    UntilWait(model);

    // Holding tongs 0 now stands at basket 1 (r = 1), whose front rock is present.
    out = ClickZone(model, 1);
    EXPECT_EQ(out.sounds, std::vector<std::string>{kCantGet});
    EXPECT_EQ(model.state, GS_WAIT);

    // Empty tongs 2 at basket 0, whose front place is empty: two empty steps.
    ASSERT_EQ(model.TongsAt(0), 2);
    out = ClickZone(model, 0);
    EXPECT_EQ(out.sounds, std::vector<std::string>{kCantGet});
    EXPECT_EQ(model.state, GS_EMPTY_ANIMATION_1);
    EXPECT_EQ(model.tongs[2].state, TongsEmptyGrab);
    std::vector<std::string> transitions;
    int frames = 0;
    while (model.state != GS_WAIT && frames < 100) {
        FrameOutput step = Frame(model);
        transitions.insert(transitions.end(), step.transitions.begin(), step.transitions.end());
        ++frames;
    }
    EXPECT_EQ(transitions, (std::vector<std::string>{"GS_EMPTY_ANIMATION_1 -> GS_EMPTY_ANIMATION_2",
                                                     "GS_EMPTY_ANIMATION_2 -> GS_WAIT"}));
    EXPECT_EQ(frames, 10); // 0.25 s each, the clicked frame being the first of them
    EXPECT_EQ(model.tongs[2].state, TongsEmpty);

    // Turn the ring twice more: tongs 0 back at basket 0; put the rock back.
    for (int i = 0; i < 2; ++i) {
        Frame(model, ring);
        UntilWait(model);
    }
    out = ClickZone(model, 0);
    EXPECT_EQ(out.sounds, std::vector<std::string>{kGet});
    EXPECT_EQ(model.state, GS_PUT_ANIMATION);
    EXPECT_EQ(model.baskets[0].rocks[0].kind, 9);
    EXPECT_EQ(model.baskets[0].rocks[0].state, RockPresent);
    EXPECT_EQ(model.tongs[0].state, TongsEmpty);
    UntilWait(model);
    EXPECT_EQ(model.baskets[0].rocks[0].alpha, 1.0f);
}

TEST(Spiders, SolvedTestIgnoresTongsButNotTakenRocks)
{
    SpidersModel model = Started();
    ASSERT_TRUE(model.Load(SolvedSave()));
    model.baskets[2].rocks[3].state = RockTaken;
    EXPECT_FALSE(model.Solved());
    EXPECT_FALSE(Frame(model).completeSolved);
    model.baskets[2].rocks[3].state = RockPresent;
    FrameOutput out = Frame(model);
    EXPECT_TRUE(out.completeSolved);
    EXPECT_EQ(model.state, GS_COMPLETED);
    ASSERT_EQ(out.variables.size(), 1u);
    EXPECT_EQ(out.variables[0].second, "game_completed");
    EXPECT_EQ(out.transitions.back(), "GS_WAIT -> GS_COMPLETED");
}

TEST(Spiders, SkipFadesToTheSolvedBaskets)
{
    SpidersModel model = Started();
    ClickZone(model, 0); // a rock in the tongs when the skip comes
    FrameOutput skip;
    model.StartSkip(skip);
    EXPECT_EQ(skip.transitions, std::vector<std::string>{"GS_PICK_ANIMATION -> GS_SKIP_FADEOUT"});
    EXPECT_EQ(model.tongs[0].state, TongsEmpty);
    std::vector<std::pair<std::string, std::string>> variables;
    int frames = 0;
    while (model.state != GS_SKIP_COMPLETE && frames < 100) {
        FrameOutput out = Frame(model);
        variables.insert(variables.end(), out.variables.begin(), out.variables.end());
        ++frames;
    }
    // The taken rock was already fading: it vanishes first (4 frames), and the
    // brightest rock is back at 1 four frames later.
    EXPECT_EQ(frames, 8);
    EXPECT_TRUE(model.Solved());
    for (int i = 0; i < kBaskets; ++i)
        for (int j = 0; j < kRocksPerBasket; ++j)
            EXPECT_EQ(model.baskets[i].rocks[j].kind, kBasketRows[i].solvedKinds[j]);
    EXPECT_EQ(variables, (std::vector<std::pair<std::string, std::string>>{{"ce_rocks_minigame_state", "skip_done"}}));
}

TEST(Spiders, SaveRoundTripAndRockPositions)
{
    SpidersModel model = Started();
    ClickZone(model, 0);
    UntilWait(model);
    FrameInput basket;
    basket.basketClicked[2] = true;
    for (int i = 0; i < 2; ++i) {
        Frame(model, basket);
        UntilWait(model);
    }
    FrameInput ring;
    ring.centreClicked = true;
    Frame(model, ring);
    UntilWait(model);
    const auto saved = model.Save();
    EXPECT_EQ(saved.size() * 4, 160u);

    SpidersModel restored = Started();
    ASSERT_TRUE(restored.Load(saved));
    EXPECT_EQ(restored.Save(), saved);
    EXPECT_EQ(restored.tongs[0].heldKind, 9);
    EXPECT_EQ(restored.tongs[1].heldKind, -1);
    EXPECT_EQ(restored.tongs[2].position, (1 + 2) % 3);
    // Basket 2 turned twice: rock j stands at (2 + j) mod 5, whatever the basket's index.
    for (int j = 0; j < kRocksPerBasket; ++j)
        EXPECT_EQ(restored.baskets[2].rocks[j].position, (2 + j) % 5);
    EXPECT_EQ(restored.state, GS_WAIT);
    // Read back, the taken rock is gone from its basket and stands in its
    // tongs before any frame plays, as the move left them; no fade is left.
    for (int i = 0; i < kBaskets; ++i)
        for (int j = 0; j < kRocksPerBasket; ++j)
            EXPECT_EQ(restored.baskets[i].rocks[j].alpha, i == 0 && j == 0 ? 0.0f : 1.0f) << i << " " << j;
    for (int k = 0; k < kTongs; ++k)
        EXPECT_EQ(restored.tongs[k].rockAlpha, k == 0 ? 1.0f : 0.0f) << k;
    const auto before = restored.Save();
    Frame(restored);
    EXPECT_EQ(restored.baskets[0].rocks[0].alpha, 0.0f);
    EXPECT_EQ(restored.tongs[0].rockAlpha, 1.0f);
    EXPECT_EQ(restored.Save(), before);

    // A rock put back and read over a model that had it taken shows again.
    SpidersModel taken = Started();
    ClickZone(taken, 0);
    UntilWait(taken);
    ASSERT_TRUE(taken.Load(SpidersModel().Save()));
    EXPECT_EQ(taken.baskets[0].rocks[0].alpha, 1.0f);
    EXPECT_EQ(taken.tongs[0].rockAlpha, 0.0f);
}

TEST(Spiders, OutOfRangeStatesAreRejected)
{
    // clang-format off
    struct Case {
        const char* what;
        std::size_t index;
        int32_t value;
    } cases[] = {
        {"tongs rotation", 0, 3},       {"negative rotation", 0, -1},     {"tongs state", 1, 0},
        {"held kind", 2, 15},           {"held kind below -1", 2, -2},    {"basket rotation", 3, 5},
        {"rock state", 4, 3},           {"rock kind", 5, 15},             {"holding nothing", 1, TongsHolding},
    };
    // clang-format on
    for (const Case& c : cases) {
        SpidersModel model = Started();
        auto saved = model.Save();
        saved[c.index] = c.value;
        auto before = model.Save();
        EXPECT_FALSE(model.Load(saved)) << c.what;
        EXPECT_EQ(model.Save(), before) << c.what;
    }
}
