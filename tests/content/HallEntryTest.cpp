// The puzzle hall entered anew, as its scene and script play it from the
// built data: a door whose game was solved before the hall was entered shows
// faded back, with its "Solved" band, from the hall's first frame and stays
// so; only a game solved while the hall is open fades its door back and its
// band in.
#include "minigames_golden/HallGameStack.h"

#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr float kSolvedDoor = 0.45f;

class HallEntry : public hallgames::HallGameStack {
protected:
    // The hall's scene started over the test's variables, as the game logic
    // starts it on every entry.
    void Enter()
    {
        keeper = std::make_unique<GameTools::DataKeeper>();
        player = std::make_unique<SceneTools::ScenePlayer>(nullptr, "data\\scenes\\puzzle_hall\\scene.xml",
                                                           keeper.get(), gui->GetRootWindow(), nullptr, &variables,
                                                           nullptr, nullptr, false);
        player->Start();
    }

    float Alpha(const std::string& layer) const
    {
        const SceneTools::SceneLayer* found = player->FindLayer(layer);
        if (found == nullptr || found->GetSprite() == nullptr) {
            ADD_FAILURE() << "no layer " << layer;
            return -1.0f;
        }
        return found->GetSprite()->GetAlpha();
    }

    // The door and its band as a frame draws them.
    void ExpectDoor(const std::string& game, float door, float band, const std::string& when) const
    {
        EXPECT_NEAR(Alpha("door_" + game), door, 1e-4f) << game << ", " << when;
        EXPECT_NEAR(Alpha("done_" + game), band, 1e-4f) << game << ", " << when;
    }
};

TEST_F(HallEntry, DoorsSolvedBeforeShowSolvedFromTheFirstFrameAndOnlyADoorSolvedInTheVisitFades)
{
    timers->frameTime = 1.0f / 60.0f;
    for (const char* game : {"clock_lock", "hall_spiders", "lighthouse_bonfire"})
        variables.SetVariable(std::string("puzzle_hall_solved-") + game, "1");
    Enter();
    for (int frame = 0; frame < 45; ++frame) {
        player->Update();
        const std::string when = "frame " + std::to_string(frame);
        for (const char* game : {"clock_lock", "hall_spiders", "lighthouse_bonfire"})
            ExpectDoor(game, kSolvedDoor, 1.0f, when);
        ExpectDoor("lighthouse_jigsaw", 1.0f, 0.0f, when);
    }

    // The jigsaw solved now: its door fades back over half a second.
    SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
    ASSERT_NE(scripts, nullptr);
    scripts->CallFunction("ON_MINI_GAME_COMPLETE_lighthouse_jigsaw");
    EXPECT_EQ(variables.GetVariable("puzzle_hall_solved-lighthouse_jigsaw"), "1");
    player->Update();
    EXPECT_GT(Alpha("door_lighthouse_jigsaw"), kSolvedDoor + 0.1f);
    EXPECT_LT(Alpha("done_lighthouse_jigsaw"), 0.9f);
    for (int frame = 0; frame < 40; ++frame)
        player->Update();
    ExpectDoor("lighthouse_jigsaw", kSolvedDoor, 1.0f, "solved in the visit, settled");
    ExpectDoor("clock_lock", kSolvedDoor, 1.0f, "beside a door solved in the visit");
    ExpectDoor("lighthouse_colour_map", 1.0f, 0.0f, "unsolved beside a door solved in the visit");
}

} // namespace
