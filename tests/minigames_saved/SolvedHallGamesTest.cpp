// Every game of the sample's puzzle hall, once solved, by its skip or by
// play, takes no move: clicked with either button, dragged and keyed all
// over its board in the visit it was solved in, opened again in that
// visit, and opened again after a restart, it keeps what it kept before
// (its solved mark and its own saved values) and, closed and opened again,
// shows the picture it showed when it was solved. The pointer's hover looks
// may come and go; the frames are drawn with the pointer off the window.
#include "minigames_saved/HallGamePlays.h"
#include "support/TempFolder.h"

#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/SceneScriptManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A point of the play area, y from the top.
struct Point {
    float x, y;
};

// The grid's spacing in play-area units: finer than the smallest control
// of any board, whose middles are clicked as well.
constexpr float kGridStep = 40.0f;

class SolvedHallGames : public hallgames::PlayingHallGames {
protected:

    // What a state keeps, as its files hold it, written out to be
    // compared: every file the state writes, of the base file only the
    // flags (solved, active, by skip), not the play time.
    std::string Kept(QuestEngine::MiniGameStateBase& state)
    {
        const std::filesystem::path folder = home.Path() + "/kept/" + std::to_string(keptCount++);
        std::filesystem::create_directories(folder);
        state.Save(VelkorEngine::Utf8ToWide(folder.string()));
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::ostringstream out;
        for (const std::filesystem::path& file : files) {
            std::string bytes = testsupport::TempFolder::ReadFile(file.string());
            if (file.filename() == "base_info.mgs")
                bytes.resize(std::min<std::size_t>(bytes.size(), 3));
            out << file.filename().string() << ":";
            for (const char byte : bytes)
                out << ' ' << int(uint8_t(byte));
            out << '\n';
        }
        EXPECT_FALSE(files.empty()) << "the state writes no file";
        return out.str();
    }
    // The game opened again and what it keeps right after it opens, before
    // any frame of it is played: what it read, as its reading leaves it (a
    // clock that runs in a solved game and that no reading keeps, the
    // ant's walk time, does not count). The game stays open.
    std::string ReopenedKept()
    {
        const QuestEngine::MiniGameBase* game = Open();
        if (game == nullptr) {
            ADD_FAILURE() << "the game does not open";
            return {};
        }
        std::unique_ptr<QuestEngine::MiniGameStateBase> state(game->CreateState());
        game->SaveToState(*state);
        return Kept(*state);
    }
    // The game solved, by its skip or by its play; its ending played out
    // and the pointer off the window.
    void Solve(bool bySkip)
    {
        if (bySkip)
            ASSERT_NO_FATAL_FAILURE(SkipToTheEnd(GameName()));
        else
            ASSERT_NO_FATAL_FAILURE(SolveByPlay(GetParam(), false));
        PointerOff();
        Step(10);
    }

    // The rectangles of the game's board in GUI units (y up): its board
    // layers, or the whole play area.
    std::vector<hallgames::Area> BoardOf(const std::string& name) const
    {
        const hallgames::HallGame hall = hallgames::Find(*levels, name);
        const hallgames::CloseUpBoard* entry = hallgames::FindBoard(name);
        std::vector<hallgames::Area> areas;
        if (entry != nullptr)
            for (const hallgames::Area& area :
                 hallgames::BoardAreas(DataRoot() + "/data/scenes/" + hall.sceneFolder + "/" + hall.sceneFile, *entry))
                if (area.name != "close_button")
                    areas.push_back(area);
        if (areas.empty())
            areas.push_back(hallgames::Area{"play area", 0.0f, 0.0f, 1024.0f, 768.0f});
        return areas;
    }
    // The middle of every layer of the close-up that stands on the board,
    // where it stands now, each point once.
    std::vector<Point> LayerMiddles(const std::vector<hallgames::Area>& areas) const
    {
        std::vector<Point> points;
        for (const auto& layer : player->GetLayerContainer()->GetLayers()) {
            float x = 0.0f, y = 0.0f;
            if (layer->GetName() == "close_button" || !LayerCentre(layer->GetPath(), x, y))
                continue;
            // Layers over one another are clicked once.
            if (std::any_of(points.begin(), points.end(), [&](const Point& p) { return p.x == x && p.y == y; }))
                continue;
            for (const hallgames::Area& a : areas)
                if (x >= a.left && x <= a.right && 768.0f - y >= a.bottom && 768.0f - y <= a.top) {
                    points.push_back(Point{x, y});
                    break;
                }
        }
        return points;
    }

    // A press of `button` at the point: the pointer arrives a frame before
    // the button goes down, which comes up a frame later. A left click is
    // also handed to the scripts' handler of the layer under the pointer,
    // as the game logic hands it.
    void Press(const std::string& button, Point at)
    {
        auto& controls = *VelkorEngine::Controls::instance;
        PointAt(at.x, at.y);
        Step(1);
        controls.pressed[button] = true;
        controls.held[button] = true;
        Step(1);
        // A press lasts the one frame it is made in.
        controls.pressed[button] = false;
        controls.held[button] = false;
        if (button == "MOUSE1")
            if (const SceneTools::SceneLayer* layer = player->GetLayerUnderCursor()) {
                std::string handler = "ON_CLICK_" + layer->GetPath();
                for (std::size_t slash = handler.find('/'); slash != std::string::npos; slash = handler.find('/'))
                    handler.replace(slash, 1, "___");
                SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
                if (scripts != nullptr && scripts->HasFunction(handler))
                    scripts->CallFunction(handler);
            }
        Step(1);
    }
    // A drag with the left button held from one point to the other.
    void Drag(Point from, Point to)
    {
        auto& controls = *VelkorEngine::Controls::instance;
        PointAt(from.x, from.y);
        Step(1);
        controls.pressed["MOUSE1"] = true;
        controls.held["MOUSE1"] = true;
        Step(1);
        for (int i = 1; i <= 3; ++i) {
            PointAt(from.x + (to.x - from.x) * float(i) / 3.0f, from.y + (to.y - from.y) * float(i) / 3.0f);
            Step(1);
        }
        controls.held["MOUSE1"] = false;
        Step(1);
    }
    // Every move a player could try on the board: a left click on the
    // middle of each of its layers in turn (so that a move of two clicks,
    // one piece then another, is made too), a right click on each, a drag
    // from each to the next, the arrow keys, and a left click on every
    // point of a grid over it. Then the pointer leaves and the looks it
    // brought fade.
    void ClickAllOver()
    {
        const std::vector<hallgames::Area> areas = BoardOf(GameName());
        const std::vector<Point> middles = LayerMiddles(areas);
        ASSERT_FALSE(middles.empty()) << "no layer stands on the board";
        for (const Point& middle : middles)
            Press("MOUSE1", middle);
        for (const Point& middle : middles)
            Press("MOUSE2", middle);
        for (std::size_t i = 0; i < middles.size(); ++i)
            Drag(middles[i], middles[(i + 1) % middles.size()]);
        // The arrow keys, each held a few frames (the ant maze walks by them).
        auto& controls = *VelkorEngine::Controls::instance;
        for (const char* key : {"UPARROW", "DOWNARROW", "LEFTARROW", "RIGHTARROW"}) {
            controls.pressed[key] = true;
            controls.held[key] = true;
            Step(1);
            controls.pressed[key] = false;
            Step(3);
            controls.held[key] = false;
            Step(1);
        }
        for (const hallgames::Area& a : areas)
            for (float y = a.bottom + kGridStep / 2.0f; y < a.top; y += kGridStep)
                for (float x = a.left + kGridStep / 2.0f; x < a.right; x += kGridStep)
                    Press("MOUSE1", Point{x, 768.0f - y});
        PointerOff();
        Step(30);
    }

    // The game solved (by its skip or by play) takes no move: in the visit
    // it was solved in, reopened in that visit and reopened after a
    // restart, it is clicked, dragged and keyed all over, closed and
    // opened again, and still keeps, shows and records what it did.
    void ExpectNoMoveTaken(bool bySkip)
    {
        const std::string name = GameName();
        // What the solved game keeps, as it reads it back, from the same
        // solution left alone; then everything is forgotten.
        ASSERT_NO_FATAL_FAILURE(Solve(bySkip));
        Close();
        const std::string solvedKept = ReopenedKept();
        Close();
        Forget(name);

        ASSERT_NO_FATAL_FAILURE(Solve(bySkip));
        const goldenimage::Picture solved = Draw();
        const std::string record = variables.GetVariable("_complete_mini_game-" + name);
        const int toldBefore = told.count;
        for (const char* when :
             {"in the visit it was solved", "reopened in the same visit", "reopened after a restart"}) {
            const std::string opening = when;
            std::string before = solvedKept;
            if (opening == "reopened in the same visit") {
                Close();
                before = ReopenedKept();
            } else if (opening == "reopened after a restart") {
                Close();
                SaveProfile();
                ASSERT_NO_FATAL_FAILURE(NewRun(name));
                before = ReopenedKept();
            }
            Step(10);
            ASSERT_NO_FATAL_FAILURE(ClickAllOver());
            QuestEngine::MiniGameBase* game = manager->GetRunningGame();
            ASSERT_NE(game, nullptr) << when;
            EXPECT_TRUE(game->IsCompleted()) << when;
            EXPECT_EQ(game->WasCompletedBySkip(), bySkip) << when;
            Close();
            EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), record) << when;
            EXPECT_EQ(told.count, toldBefore) << when;
            if (opening == "reopened after a restart") {
                SaveProfile();
                ASSERT_NO_FATAL_FAILURE(NewRun(name));
            }
            EXPECT_EQ(ReopenedKept(), before) << when << ": the clicks changed what the game keeps";
            Close();
            ExpectReopenedAsLeft(solved, opening + ", clicked all over, closed and reopened", bySkip);
        }
        Close();
        EXPECT_TRUE(NothingWorseThanWarnings());
    }

    int keptCount = 0;
};

TEST_P(SolvedHallGames, SkippedTakeNoMove)
{
    ExpectNoMoveTaken(true);
}

TEST_P(SolvedHallGames, PlayedTakeNoMove)
{
    ExpectNoMoveTaken(false);
}

INSTANTIATE_TEST_SUITE_P(HallGames, SolvedHallGames, testing::ValuesIn(hallgames::kPlays),
                         [](const testing::TestParamInfo<hallgames::Play>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
