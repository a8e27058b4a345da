// The puzzle games of the sample's puzzle hall, each opened through the
// factory from its entry of the level file over the very close-up scene the
// hall plays it in (from the built data folder), drawn headless through the
// real OpenGL device after a few frames and compared with a reference
// picture, then skipped to their solved state; and what each game writes to
// the log in one play.
#include "minigames_golden/HallGameStack.h"
#include "support/GoldenImage.h"
#include "support/HallGames.h"

#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUIFontTool.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/SpriteManager.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct GameCase {
    // The folder of the game's pictures below data\scenes\minigames, which
    // names the case and its reference picture.
    const char* folder;
    // The game's name in the hall's level: its mini-game entry, its
    // subscreen and the scene layer that hosts it.
    const char* name;
    // The GUI's hover pass runs each frame, stepping the texture-pack frame
    // animations of the games that use them.
    bool hoverPass;
};

const GameCase kGames[] = {
    {"puzzle", "lighthouse_jigsaw", false},
    {"color_map", "lighthouse_colour_map", false},
    {"alchemist_ritual", "lighthouse_alchemist_ritual", false},
    {"bonfire", "lighthouse_bonfire", false},
    {"circuit", "lighthouse_circuit", false},
    {"colony_of_ants", "lighthouse_ants", false},
    {"elements_barrier", "lighthouse_barrier", false},
    {"galley", "lighthouse_galley", true},
    {"military_base_door", "lighthouse_base_door", true},
    {"platform_switcher", "lighthouse_platform_switcher", true},
    {"portal_emitter", "lighthouse_portal_emitter", true},
    {"refueller_pump_lid", "lighthouse_pump_lid", true},
    {"runes_on_the_floor", "lighthouse_runes", true},
    {"temple_gate", "lighthouse_temple_gate", true},
};

// Named by its picture folder in test output.
void PrintTo(const GameCase& c, std::ostream* out)
{
    *out << c.folder;
}

class MiniGameStack : public hallgames::HallGameStack {
protected:
    // Opens the game as the hall does and runs it at ten frames a second.
    void Open(const GameCase& c)
    {
        ASSERT_NO_FATAL_FAILURE(OpenHallGame(c.name, c.hoverPass));
        variables.SetVariable("activate_horse_puzzle", "1");
        timers->frameTime = 0.1f;
    }

    // Skips the game and plays until it is completed (some games complete
    // at the end of their skip animation).
    void SkipToTheEnd()
    {
        game->Complete(true);
        for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
            Frames(1);
    }
};

class MiniGameGolden : public MiniGameStack, public testing::WithParamInterface<GameCase> {};

TEST_P(MiniGameGolden, OpensDrawsAndIsSolvedBySkip)
{
    const GameCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c));
    Frames(8);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_FALSE(game->IsCompleted());
    const goldenimage::Picture frame = Draw();
    EXPECT_EQ(goldenimage::CompareWithReference(frame, std::string("minigame_") + c.folder), "");

    SkipToTheEnd();
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_TRUE(NothingWorseThanWarnings());
}

// The solved jigsaw shows its source picture the right way up: every piece
// settles where its part of the picture belongs. The picture fills the
// lower-left 448 x 192 pixels of the pieces' 512 x 256 texture and lies in
// the frame with its top-left corner at (300, 276) from the screen's top.
TEST_F(MiniGameStack, SolvedJigsawShowsItsPictureUpright)
{
    ASSERT_NO_FATAL_FAILURE(Open(kGames[0]));
    Frames(2);
    game->Complete(true);
    Frames(120);
    ASSERT_TRUE(game->IsCompleted());
    ASSERT_TRUE(NothingWorseThanWarnings());
    // The placed pieces keep the low draw layers of their places in the
    // picture; here they are lifted over the scene's table and frame so that
    // the picture they make is what is drawn.
    std::size_t lifted = 0;
    std::function<void(VelkorEngine::GUIWindow*)> lift = [&](VelkorEngine::GUIWindow* window) {
        if (window->children.size() == 42) {
            for (VelkorEngine::GUIWindow* piece : window->children) {
                piece->SetLayer(piece->layer + 1000);
                ++lifted;
            }
            return;
        }
        for (VelkorEngine::GUIWindow* child : window->children)
            lift(child);
    };
    lift(gui->GetRootWindow());
    ASSERT_EQ(lifted, 42u);
    const goldenimage::Picture frame = Draw();
    goldenimage::Picture source;
    ASSERT_TRUE(goldenimage::ReadPng(DataRoot() + "/data/scenes/minigames/puzzle/layers.png", source));
    ASSERT_EQ(source.width, 512u);
    ASSERT_EQ(source.height, 256u);

    // Each frame pixel covers about 5 x 5 GUI units: it is compared with the
    // mean of the source pixels under it.
    const double scale = 1024.0 / frame.width;
    double difference = 0.0;
    int compared = 0;
    for (uint32_t fy = 0; fy < frame.height; ++fy)
        for (uint32_t fx = 0; fx < frame.width; ++fx) {
            const double left = fx * scale - 300.0, top = fy * scale - 276.0;
            if (left < 0.0 || top < 0.0 || left + scale > 448.0 || top + scale > 192.0)
                continue;
            double mean[3] = {};
            int count = 0;
            for (int sy = int(top) + 1; sy < int(top + scale); ++sy)
                for (int sx = int(left) + 1; sx < int(left + scale); ++sx, ++count)
                    for (int k = 0; k < 3; ++k)
                        mean[k] += source.rgba[(size_t(sy + 64) * source.width + size_t(sx)) * 4 + size_t(k)];
            for (int k = 0; k < 3; ++k)
                difference +=
                    std::abs(mean[k] / count - frame.rgba[(size_t(fy) * frame.width + fx) * 4 + size_t(k)]);
            ++compared;
        }
    ASSERT_GT(compared, 2000);
    EXPECT_LT(difference / (3.0 * compared), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Games, MiniGameGolden, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<GameCase>& info) { return std::string(info.param.folder); });

// One logged line: its kind and text.
struct Line {
    int32_t kind;
    std::wstring text;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* out)
{
    *out << line.kind << " \"" << VelkorEngine::WideToUtf8(line.text) << '"';
}

constexpr int32_t kNormal = VelkorEngine::MessageNormal;
constexpr int32_t kSuccess = VelkorEngine::MessageSuccess;

// What a game writes to the log in one play: made, eight frames, skipped,
// played until completed, closed. The mini-game manager's own lines
// (opening, completion) are not part of it.
struct LogPlay {
    GameCase game;
    std::vector<Line> lines;
};

void PrintTo(const LogPlay& play, std::ostream* out)
{
    *out << play.game.folder;
}

std::vector<Line> JigsawLines()
{
    std::vector<Line> lines;
    for (int n = 1; n <= 21; ++n)
        lines.push_back({kNormal, L"Popping piece :piece" + std::to_wstring(n)});
    return lines;
}

const LogPlay kLogPlays[] = {
    {kGames[0], JigsawLines()},
    {kGames[1], {{kNormal, L"ColorMap Minigame started"}}},
    {kGames[2], {}},
    {kGames[3], {}},
    {kGames[5],
     {{kNormal, L"Colony Of Ants Minigame"},
      {kSuccess, L"ColonyOfAntsMinigame received Gameplay::Complete(1)"},
      {kSuccess, L"ColonyOfAntsMinigame: Calling MiniGameBase::Complete"}}},
    {kGames[6], {{kNormal, L"ElementsBarrier Minigame started"}, {kNormal, L"All 4 amulets inserted"}}},
    {kGames[7], {}},
    {kGames[9], {{kNormal, L"PlatformSwitcher Minigame started"}}},
    {kGames[10], {{kNormal, L"PortalEmitter Minigame"}}},
    {kGames[12], {{kSuccess, L"Lynn's room minigame Complete(1)"}}},
    {kGames[13], {{kSuccess, L"TempleGate minigame constructor"}}},
    {{"spiders", "doors_minigame", false},
     {{kNormal, L"Doors minigame constructor says you: Hi!"},
      {kNormal, L"GS_INACTIVE_ONSTART -> GS_WAIT"},
      {kNormal, L"ce_rocks minigame: overriden Complete(1)"},
      {kNormal, L"GS_WAIT -> GS_SKIP_FADEOUT"},
      {kNormal, L"ce_rocks minigame: destructor"}}},
    {{"sub_drawer", "toms_office_drawer_minigame", false},
     {{kSuccess, L"SubDrawer minigame started"}}},
    {{"script_stub", "lighthouse_lamp", false},
     {{kNormal, L"SCRIPT STUB TEST"}}},
};

class MiniGameLog : public MiniGameStack, public testing::WithParamInterface<LogPlay> {};

// The game's own lines, word for word and at their kinds.
TEST_P(MiniGameLog, OnePlayLogsTheGamesLines)
{
    const LogPlay& play = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(play.game));
    Frames(8);
    SkipToTheEnd();
    EXPECT_TRUE(game->IsCompleted());
    game.reset();
    std::vector<Line> logged;
    for (size_t i = firstGameLine; i < log->newMessages.size(); ++i)
        logged.push_back({log->newMessages[i]->kind, log->newMessages[i]->text});
    EXPECT_EQ(logged, play.lines);
}

INSTANTIATE_TEST_SUITE_P(Games, MiniGameLog, testing::ValuesIn(kLogPlays),
                         [](const testing::TestParamInfo<LogPlay>& info) { return std::string(info.param.game.folder); });

} // namespace
