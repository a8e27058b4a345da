// A solved hall game reopens solved. Each game of the sample's puzzle hall
// that keeps its solution is made over the close-up that hosts it, solved
// (by the skip, played to its end, or by the pointer where the skip leaves
// the board unsolved), and its state is kept as the mini-game manager keeps
// it when the close-up is left. A new game object made over the same
// close-up and given that state is completed, offers neither its
// description nor the skip (it is inactive), is told of no second
// completion and logs none,
// and stays so through a click on every spot of the close-up. A game whose
// rules stop play once it is solved changes nothing it saves for those
// clicks, before it is left and after it is reopened; the games whose rules
// keep taking clicks may change their boards.
#include "minigames_mg4/ContentStage.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CountingSink : QuestEngine::MiniGameCompletionSink {
    void OnMiniGameCompleted(const std::string&) override { ++count; }
    int count = 0;
};

// A point of the 800 x 600 client (y up).
using Point = VelkorEngine::Vector2;

// How a game solved is played on.
enum class Solved {
    // It takes no move and offers neither its description nor the skip.
    Stops,
    // Its rules keep taking clicks: its board may change.
    TakesClicks,
};

struct HallCase {
    // The game's name in the hall's level (its entry, its close-up and the
    // layer that hosts it).
    const char* name;
    // The folder of its pictures below data\scenes\minigames.
    const char* folder;
    Solved solved = Solved::Stops;
    // Clicks that solve it; without them it is solved by the skip.
    const std::vector<Point>* byPointer = nullptr;
};

void PrintTo(const HallCase& c, std::ostream* out)
{
    *out << c.name;
}

// The moon's shortest way to its goal: the arrow pushed at each step, in the
// close-up's units (1024 x 768, y up) scaled to the client. The skip leaves
// the moon where it stands, so only play brings it to the goal.
Point CloseUp(float x, float y)
{
    return {x / 1.28f, y / 1.28f};
}
const std::vector<Point> kMoonWay = {CloseUp(440, 423), CloseUp(383, 511), CloseUp(397, 568), CloseUp(340, 608),
                                     CloseUp(270, 550), CloseUp(327, 221), CloseUp(738, 278), CloseUp(681, 318),
                                     CloseUp(653, 375), CloseUp(596, 463), CloseUp(525, 406), CloseUp(582, 414)};

// Every hall game but three: the two script stubs, which complete again
// whenever their scene's variable is set, and the bonfire, whose finish
// after a skip completes at its end.
const HallCase kCases[] = {
    {"lighthouse_jigsaw", "puzzle"},
    {"lighthouse_colour_map", "color_map", Solved::TakesClicks},
    {"lighthouse_alchemist_ritual", "alchemist_ritual", Solved::TakesClicks, &kMoonWay},
    {"lighthouse_circuit", "circuit"},
    {"lighthouse_ants", "colony_of_ants"},
    {"lighthouse_barrier", "elements_barrier"},
    {"treasury_minigame", "treasury"},
    {"weapon_cabinet_minigame", "weapon_cabinet"},
    {"doors_minigame", "spiders"},
    {"hall_spiders", "spiders"},
    {"toms_office_drawer_minigame", "sub_drawer", Solved::TakesClicks},
    {"tree_trunk", "tree_trunk"},
    {"lighthouse_galley", "galley"},
    {"lighthouse_base_door", "military_base_door", Solved::TakesClicks},
    {"lighthouse_platform_switcher", "platform_switcher"},
    {"lighthouse_portal_emitter", "portal_emitter"},
    {"lighthouse_pump_lid", "refueller_pump_lid", Solved::TakesClicks},
    {"lighthouse_runes", "runes_on_the_floor"},
    {"lighthouse_temple_gate", "temple_gate"},
};

// The data files the games read beside their close-ups (data paths), with
// their generated pictures, as the content build makes them.
std::vector<std::string> DataFiles(const std::string& folder)
{
    const fs::path root = fs::path(VELKOR_TEST_BUILD_DIR) / "game";
    std::vector<std::string> files;
    const std::vector<std::string> folders = {"data/mini_games", "data/scenes/minigames/" + folder,
                                              "data/scenes/cargo_hold_sub_weapon_cabinet"};
    for (const std::string& sub : folders)
        for (const auto& entry : fs::recursive_directory_iterator(root / sub))
            if (entry.is_regular_file()) {
                std::string path = fs::relative(entry.path(), root).generic_string();
                for (char& c : path)
                    if (c == '/')
                        c = '\\';
                files.push_back(path);
            }
    return files;
}

class ReopenSolved : public testing::TestWithParam<HallCase> {
protected:
    // One frame with the pointer at a point of the 800 x 600 client (y up).
    void Step(VelkorEngine::Vector2 point, bool down, bool pressed)
    {
        stage->s.Pass(point, down, pressed);
        stage->player->Update();
        stage->game->Refresh(false);
    }
    void Idle(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step({799, 599}, false, false);
    }
    // The pointer brought to a spot, clicked there, and held there while
    // what the click started runs.
    void ClickAt(Point point)
    {
        for (int i = 0; i < 5; ++i)
            Step(point, false, false);
        Step(point, true, true);
        for (int i = 0; i < 30; ++i)
            Step(point, false, false);
    }
    // Nothing tells of a completion: neither the hint system nor the log.
    void ExpectNothingTold()
    {
        EXPECT_EQ(told.count, 0);
        for (const std::wstring& line : stage->s.log.Texts(VelkorEngine::MessageSuccess))
            EXPECT_EQ(line.find(L"Complete("), std::wstring::npos) << VelkorEngine::WideToUtf8(line);
        for (const std::wstring& line : stage->s.log.Texts(VelkorEngine::MessageNormal))
            EXPECT_EQ(line.find(L"Complete("), std::wstring::npos) << VelkorEngine::WideToUtf8(line);
    }
    // Every spot of the close-up clicked, with frames for what a click
    // would start.
    void ClickEverywhere()
    {
        for (float y = 4.0f; y < 600.0f; y += 16.0f)
            for (float x = 4.0f; x < 800.0f; x += 16.0f) {
                Step({x, y}, true, true);
                Step({x, y}, false, false);
            }
        Idle(100);
    }
    // What the running game would keep if it were left now.
    std::map<std::string, std::string> Kept(const std::string& as)
    {
        std::unique_ptr<QuestEngine::MiniGameStateBase> state(stage->game->CreateState());
        stage->game->SaveToState(*state);
        return Saved(*state, as);
    }

    // What the game saves of its own, beside the base file every game
    // writes: the files its state writes into a folder of their own.
    std::map<std::string, std::string> Saved(const QuestEngine::MiniGameStateBase& state, const std::string& as)
    {
        const fs::path folder = fs::path(stage->s.folder.Path()) / as;
        const_cast<QuestEngine::MiniGameStateBase&>(state).Save(VelkorEngine::Utf8ToWide(folder.string()));
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() == "base_info.mgs")
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            files[entry.path().filename().string()] = bytes.str();
        }
        return files;
    }

    std::unique_ptr<contentstage::ContentStage> stage;
    CountingSink told;
};

TEST_P(ReopenSolved, IsCompletedAndNotToldAgain)
{
    const HallCase& c = GetParam();
    const bool stops = c.solved != Solved::TakesClicks;
    stage = std::make_unique<contentstage::ContentStage>(c.name, c.folder, DataFiles(c.folder), true);
    stage->s.gui->SetVirtualSize(1024.0f, 768.0f);
    // What the hall's script sets as the hall is entered.
    for (const char* variable :
         {"activate_horse_puzzle", "weapon_cabinet_minigame_can_start", "tree_trunk_minigame_can_start",
          "used_lock_part_inv_in_cargo_hold_sub_weapon_cabinet", "used_lock_part_2_inv_in_cargo_hold_sub_weapon_cabinet"})
        stage->variables.SetVariable(variable, "1");
    stage->hintSystem = &told;
    try {
        ASSERT_NE(stage->Make(c.name), nullptr);
    } catch (const VelkorEngine::Error& error) {
        FAIL() << VelkorEngine::WideToUtf8(error.message);
    }
    Idle(10);
    if (c.byPointer) {
        for (const Point& point : *c.byPointer)
            ClickAt(point);
        ASSERT_FALSE(stage->game->WasCompletedBySkip());
    } else {
        stage->game->Complete(true);
    }
    Idle(400);
    ASSERT_TRUE(stage->game->IsCompleted());
    ASSERT_EQ(told.count, 1);
    if (stops) {
        // Solved, the game takes no more moves.
        const auto solved = Kept("solved");
        ClickEverywhere();
        EXPECT_EQ(Kept("solved_clicked"), solved);
        EXPECT_EQ(told.count, 1);
    }

    // Left: the manager keeps the state and deletes the game.
    std::unique_ptr<QuestEngine::MiniGameStateBase> state(stage->game->CreateState());
    stage->game->SaveToState(*state);
    stage->game.reset();

    // Opened again.
    told.count = 0;
    stage->s.log.Clear();
    ASSERT_NE(stage->Make(c.name), nullptr);
    stage->game->LoadFromState(*state);
    Idle(2);
    EXPECT_TRUE(stage->game->IsCompleted());
    EXPECT_FALSE(stage->game->active);
    const auto reopened = Kept("reopened");
    ClickEverywhere();
    EXPECT_TRUE(stage->game->IsCompleted());
    ExpectNothingTold();
    EXPECT_FALSE(stage->game->active);
    if (stops) {
        EXPECT_EQ(Kept("after"), reopened);
    }
    EXPECT_TRUE(stage->s.log.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(HallGames, ReopenSolved, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HallCase>& info) { return std::string(info.param.name); });

} // namespace
