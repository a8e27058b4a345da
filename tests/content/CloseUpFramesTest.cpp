// The puzzle hall's close-ups as a player sees them: each game opened over
// the hall in its close-up and drawn with nothing of the in-game interface in
// front, once as it opens and once solved. Along the bottom edge, where the
// inventory bar (or the mini-game's instruction strip) stands, and inside
// the rectangles of the interface's buttons, the frame shows nothing but what
// the close-up's screen-filling backdrops show there: the dimming over the
// hall, or a game's own full-screen ground. A board, a frame, a light or a
// fog drawn there would be hidden under the bar or under a button. And every
// picture a game draws, through its ending as well, stands on its board: in
// the rectangles of the close-up's board layers (or the close button), at
// 4:3 and on a wide screen, where a ground that fills the screen fills its
// sides as well.
#include "minigames_golden/HallGameStack.h"
#include "support/GoldenImage.h"
#include "support/HallCloseUpBoards.h"
#include "support/HallGames.h"

#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/player/ScenePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hallgames::Area;
using hallgames::CloseUpBoard;
using hallgames::LayerArea;
using hallgames::XMLNodeA;

// The play area the close-ups are laid out on, and the frames drawn of it.
constexpr float kAreaWidth = 1024.0f;
// A wide screen's GUI, with the play area in its middle.
constexpr float kWideGuiWidth = 1366.0f;
constexpr float kWideAreaLeft = (kWideGuiWidth - kAreaWidth) / 2.0f;
constexpr float kAreaHeight = 768.0f;
constexpr uint32_t kFrameWidth = 512;
constexpr uint32_t kWideFrameWidth = 683;
constexpr uint32_t kFrameHeight = 384;
// The inventory bar and the mini-games' instruction strip stand this high
// along the bottom edge of the play area.
constexpr float kBarHeight = 96.0f;
// The title menu's GUI is 1366 units wide; the play area stands in its
// middle.
constexpr float kMenuGuiLeftMargin = (1366.0f - 1024.0f) / 2.0f;

// The layers every close-up dims the hall with, across the whole screen.
const char* const kDimming[] = {"kessvar", "shade"};

// The engine, the GUI and the OpenGL device the close-ups are drawn
// through, started once for a suite of them: starting the device again for
// each close-up cost more than drawing it. Each close-up starts from a clean
// slate all the same (see `Begin` and `End`).
class CloseUpStage : public hallgames::HallGameStack {
public:
    // A wide screen: the GUI 1366 units wide, the play area in its middle.
    explicit CloseUpStage(bool wide) : wide(wide) {}

    bool Started()
    {
        SetUp();
        return !HasFatalFailure() && bool(gui);
    }
    void Stopped() { TearDown(); }
    bool IsWide() const { return wide; }

    // The close-up drawn opened and solved, over the hall.
    void Run(const CloseUpBoard& c)
    {
        Begin();
        RunOn(c);
        End();
    }

protected:
    void TestBody() override {}
    bool Wide() const { return wide; }
    uint32_t FrameWidth() const override { return Wide() ? kWideFrameWidth : kFrameWidth; }
    uint32_t FrameHeight() const override { return kFrameHeight; }

    // What a close-up could have changed of the stage set back: its GUI's
    // size, the scene variables (new ones) and what the checks kept of the
    // last close-up. The log is read from the stage's start by the first
    // close-up and from its own start by each further one (see `End`).
    void Begin()
    {
        gui->SetVirtualSize(Wide() ? kWideGuiWidth : kAreaWidth, kAreaHeight);
        guiWidth = Wide() ? kWideGuiWidth : kAreaWidth;
        areaLeft = Wide() ? kWideAreaLeft : 0.0f;
        sceneVariables = std::make_unique<SceneTools::SceneVariableManager>();
        hoverPass = false;
        firstGameLine = 0;
        hidden.clear();
        groundsAlone = goldenimage::Picture{};
        boardFile.clear();
        offBoardPixels = OffBoardPixels{};
    }

    // The close-up, its game and the hall let go, as a new stage would
    // find them, and the messages they logged read.
    void End()
    {
        hidden.clear();
        game.reset();
        player.reset();
        keeper.reset();
        hall.reset();
        hallResources.reset();
        levels.reset();
        sceneVariables.reset();
        if (log)
            log->ClearNewMessages();
    }

    void TearDown() override
    {
        End();
        HallGameStack::TearDown();
    }

    // The hall, played under the GUI's root from the level's resources, so
    // that the close-up is drawn over it as in the game.
    void PlayHall(const std::string& name)
    {
        GameTools::XMLParser().LoadFile(hallgames::kLevelsFile, levels);
        ASSERT_NE(levels, nullptr);
        const hallgames::HallGame game = hallgames::Find(*levels, name);
        ASSERT_FALSE(game.resources.empty()) << name;
        hallResources = std::make_unique<GameTools::DataKeeper>();
        for (const std::string& resources : game.resources)
            hallResources->Load(resources, true);
        hall = std::make_unique<SceneTools::ScenePlayer>(nullptr, "data\\scenes\\puzzle_hall\\scene.xml",
                                                         hallResources.get(), gui->GetRootWindow(), nullptr,
                                                         sceneVariables.get(), nullptr, nullptr, false);
        hall->Start();
        hall->GetRootWindow()->SetPosition({areaLeft, 0.0f});
        hall->Update();
    }

    // The close-up that hosts the game played over the hall and the game
    // made in it, as the hall does when the player opens it; its scene
    // stands where the play area stands before the game takes its places
    // from it.
    void OpenCloseUp(const std::string& name)
    {
        hoverPass = true;
        const hallgames::HallGame closeUp = hallgames::Find(*levels, name);
        ASSERT_NE(closeUp.entry, nullptr) << name;
        keeper = std::make_unique<GameTools::DataKeeper>();
        player = hallgames::PlayCloseUp(closeUp, *keeper, gui->GetRootWindow(), sceneVariables.get());
        player->GetRootWindow()->SetPosition({areaLeft, 0.0f});
        SceneTools::SceneLayer* host = hallgames::HostLayer(*player, name);
        ASSERT_NE(host, nullptr) << name;
        firstGameLine = log->newMessages.size();
        game.reset(TheGame::MiniGamesFactory().Create(
            closeUp.entry->GetAttribute("type"), hallgames::Context(closeUp, *player, *host, keeper.get(), sceneVariables.get())));
        ASSERT_NE(game, nullptr) << name;
        boardFile = DataRoot() + "/data/scenes/" + closeUp.sceneFolder + "/" + closeUp.sceneFile;
    }

    std::vector<Area> Board(const CloseUpBoard& c) const { return hallgames::BoardAreas(boardFile, c); }

    // The interface's buttons in the play area: the diary, artefact and
    // hint buttons of the in-game panels and the title menu's Menu button,
    // read from the built data.
    std::vector<Area> Buttons() const
    {
        const std::string ui = DataRoot() + "/data/ingame_ui/ui.xml";
        return {LayerArea(ui, "book_selection"), LayerArea(ui, "artefact"), LayerArea(ui, "hint_button"),
                LayerArea(DataRoot() + "/data/ui/gui_loaded.xml", "menu_button", -kMenuGuiLeftMargin)};
    }

    // Hides every window of the close-up but its screen-filling dimming and
    // ground (their children hidden too), or the whole close-up with
    // `everything`; `Show` undoes it.
    void HideAllBut(const CloseUpBoard& c, bool everything)
    {
        std::set<const VelkorEngine::GUIWindow*> kept;
        if (!everything)
            for (const auto& layer : player->GetLayerContainer()->GetLayers()) {
                const std::string& name = layer->GetName();
                const bool ground = c.ground != nullptr && name == c.ground;
                if ((ground || std::find(std::begin(kDimming), std::end(kDimming), name) != std::end(kDimming)) &&
                    layer->GetSprite() != nullptr)
                    kept.insert(layer->GetSprite()->control);
            }
        // Whether a window holds a kept one below it.
        std::function<bool(const VelkorEngine::GUIWindow*)> holdsKept = [&](const VelkorEngine::GUIWindow* window) {
            for (const VelkorEngine::GUIWindow* child : window->children)
                if (kept.count(child) != 0 || holdsKept(child))
                    return true;
            return false;
        };
        std::function<void(VelkorEngine::GUIWindow*)> hide = [&](VelkorEngine::GUIWindow* window) {
            for (VelkorEngine::GUIWindow* child : window->children) {
                if (kept.count(child) != 0) {
                    for (VelkorEngine::GUIWindow* grandchild : child->children)
                        Hide(grandchild);
                } else if (holdsKept(child)) {
                    hide(child);
                } else {
                    Hide(child);
                }
            }
        };
        hide(player->GetRootWindow());
        ASSERT_FALSE(hidden.empty());
    }

    void Hide(VelkorEngine::GUIWindow* window)
    {
        if (!window->visible)
            return;
        window->visible = false;
        window->UpdateVisible();
        hidden.push_back(window);
    }

    void Show()
    {
        for (VelkorEngine::GUIWindow* window : hidden) {
            window->visible = true;
            window->UpdateVisible();
        }
        hidden.clear();
    }

    // The pixels of `area` in a frame of the play area (rows top-down).
    template <typename Visit>
    void ForEachPixel(const Area& area, Visit visit) const
    {
        const double sx = FrameWidth() / guiWidth, sy = kFrameHeight / kAreaHeight;
        const int left = std::max(0, int(std::floor((area.left + areaLeft) * sx)));
        const int right = std::min(int(FrameWidth()), int(std::ceil((area.right + areaLeft) * sx)));
        const int top = std::max(0, int(std::floor((kAreaHeight - area.top) * sy)));
        const int bottom = std::min(int(kFrameHeight), int(std::ceil((kAreaHeight - area.bottom) * sy)));
        for (int row = top; row < bottom; ++row)
            for (int x = left; x < right; ++x)
                visit(uint32_t(x), uint32_t(row));
    }

    static bool Differs(const goldenimage::Picture& a, const goldenimage::Picture& b, uint32_t x, uint32_t row)
    {
        const std::size_t at = (std::size_t(row) * a.width + x) * 4;
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.rgba[at + std::size_t(k)]) - int(b.rgba[at + std::size_t(k)])) > 3)
                return true;
        return false;
    }

    // Where `frame` shows more than `grounds` inside `area`: how many
    // pixels, and the highest of them in GUI units; empty when nothing.
    std::string Intrusion(const goldenimage::Picture& frame, const goldenimage::Picture& grounds,
                          const Area& area) const
    {
        std::size_t count = 0;
        double highest = -1, at = 0;
        ForEachPixel(area, [&](uint32_t x, uint32_t row) {
            if (!Differs(frame, grounds, x, row))
                return;
            ++count;
            const double y = kAreaHeight - row * (kAreaHeight / kFrameHeight);
            if (y > highest) {
                highest = y;
                at = x * (guiWidth / FrameWidth()) - areaLeft;
            }
        });
        if (count == 0)
            return "";
        std::ostringstream text;
        text << count << " pixels drawn in " << area.name << ", up to y " << highest << " at x " << at;
        return text.str();
    }

    // The pixels of a frame that lie off the game's board, as indices in
    // row order; a pixel whose middle lies within a pixel's width of the
    // board counts as on it. Nothing to check when the whole play area is
    // the board. Worked out once for all the frames checked against the
    // same board.
    struct OffBoardPixels {
        bool checked = false;
        std::vector<uint32_t> pixels;
    };

    OffBoardPixels OffBoardOf(const std::vector<Area>& board) const
    {
        OffBoardPixels off;
        off.checked = !board.empty();
        if (board.empty())
            return off;
        const double ux = guiWidth / FrameWidth(), uy = kAreaHeight / kFrameHeight;
        for (uint32_t row = 0; row < kFrameHeight; ++row)
            for (uint32_t x = 0; x < FrameWidth(); ++x) {
                const double ax = (x + 0.5) * ux - areaLeft, ay = kAreaHeight - (row + 0.5) * uy;
                const bool on = std::any_of(board.begin(), board.end(), [&](const Area& a) {
                    return ax >= a.left - ux && ax <= a.right + ux && ay >= a.bottom - uy && ay <= a.top + uy;
                });
                if (!on)
                    off.pixels.push_back(row * FrameWidth() + x);
            }
        return off;
    }

    // Where `frame` shows more than `grounds` off the game's board (the
    // pixels `off` holds): how many pixels, and the first of them in GUI
    // units; empty when nothing, or when the whole play area is the board.
    std::string OffBoard(const goldenimage::Picture& frame, const goldenimage::Picture& grounds,
                         const OffBoardPixels& off) const
    {
        if (!off.checked)
            return "";
        const std::size_t size = std::size_t(FrameWidth()) * kFrameHeight * 4;
        if (frame.rgba.size() != size || grounds.rgba.size() != size)
            return "a frame of the wrong size";
        const uint8_t* const a = frame.rgba.data();
        const uint8_t* const b = grounds.rgba.data();
        std::size_t count = 0;
        uint32_t first = 0;
        for (const uint32_t pixel : off.pixels) {
            const uint8_t* const p = a + std::size_t(pixel) * 4;
            const uint8_t* const q = b + std::size_t(pixel) * 4;
            if (std::abs(p[0] - q[0]) <= 3 && std::abs(p[1] - q[1]) <= 3 && std::abs(p[2] - q[2]) <= 3)
                continue;
            if (count++ == 0)
                first = pixel;
        }
        if (count == 0)
            return "";
        const double ux = guiWidth / FrameWidth(), uy = kAreaHeight / kFrameHeight;
        const double firstX = (first % FrameWidth() + 0.5) * ux - areaLeft;
        const double firstY = kAreaHeight - (first / FrameWidth() + 0.5) * uy;
        std::ostringstream text;
        text << count << " pixels drawn off the board, the first at (" << firstX << ", " << firstY << ")";
        return text.str();
    }

    // Draws the close-up as it stands and with only its grounds, and checks
    // the bar's strip and the buttons' rectangles.
    void CheckFrame(const CloseUpBoard& c, const std::string& when)
    {
        SCOPED_TRACE(when);
        const goldenimage::Picture frame = Draw();
        ASSERT_NO_FATAL_FAILURE(HideAllBut(c, false));
        const goldenimage::Picture grounds = Draw();
        Show();
        ASSERT_NO_FATAL_FAILURE(HideAllBut(c, true));
        const goldenimage::Picture hallAlone = Draw();
        Show();
        ASSERT_EQ(frame.rgba.size(), std::size_t(FrameWidth()) * kFrameHeight * 4);
        groundsAlone = grounds;

        // The hidden layers were drawn (the close-up differs from its
        // grounds in its middle), and the grounds over the hall.
        const Area middle{"the middle", 256, 192, 768, 576};
        EXPECT_NE(Intrusion(frame, grounds, middle), "") << "nothing of the close-up was hidden";
        const Area strip{"the bar's strip", 0, 0, kAreaWidth, kBarHeight};
        EXPECT_NE(Intrusion(grounds, hallAlone, strip), "") << "the close-up is not drawn over the hall";

        bool clear = true;
        const std::string underBar = Intrusion(frame, grounds, strip);
        EXPECT_EQ(underBar, "");
        clear = clear && underBar.empty();
        for (const Area& button : Buttons()) {
            ASSERT_LT(button.left, button.right) << button.name << " is missing from the interface";
            const std::string underButton = Intrusion(frame, grounds, button);
            EXPECT_EQ(underButton, "");
            clear = clear && underButton.empty();
        }
        const std::string offBoard = OffBoard(frame, grounds, offBoardPixels);
        EXPECT_EQ(offBoard, "");
        clear = clear && offBoard.empty();
        // On a wide screen, a ground that fills the screen fills its sides:
        // nothing of them shows the hall's dimmed edge.
        if (Wide() && c.fillsWidth)
            for (const Area& side : {Area{"the left side", -kWideAreaLeft, 0, 0, kAreaHeight},
                                     Area{"the right side", kAreaWidth, 0, kAreaWidth + kWideAreaLeft, kAreaHeight}}) {
                std::size_t bare = 0;
                ForEachPixel(side, [&](uint32_t x, uint32_t row) { bare += Differs(grounds, hallAlone, x, row) ? 0 : 1; });
                EXPECT_EQ(bare, 0u) << "pixels of " << side.name << " without the ground";
                clear = clear && bare == 0;
            }
        // For a look at what intrudes: the frame and its grounds.
        if (!clear) {
            const char* folder = std::getenv("TMPDIR");
            const std::string base = std::string(folder ? folder : "/tmp") + "/close-up-frames-" + c.name + "-" + when +
                                     (Wide() ? "-wide" : "");
            goldenimage::WritePng(base + ".png", frame);
            goldenimage::WritePng(base + "-grounds.png", grounds);
        }
    }

    // Every picture of the ending stands on the board: a frame of it every
    // half second, against the grounds drawn as the game opened.
    void CheckEnding()
    {
        for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
            Frames(1);
        for (int i = 0; i < 150; ++i) {
            if (i % 5 == 0 && offBoardPixels.checked) {
                const std::string offBoard = OffBoard(Draw(), groundsAlone, offBoardPixels);
                ASSERT_EQ(offBoard, "") << (Wide() ? "wide, " : "") << "the ending's frame " << i;
            }
            Frames(1);
        }
    }

    void RunOn(const CloseUpBoard& c)
    {
        ASSERT_NO_FATAL_FAILURE(PlayHall(c.name));
        ASSERT_NO_FATAL_FAILURE(OpenCloseUp(c.name));
        offBoardPixels = OffBoardOf(Board(c));
        // The close-up stands in front of the hall, as a subscreen does: 500
        // layers up.
        player->GetRootWindow()->SetLayer(player->GetRootWindow()->layer + 500);
        timers->frameTime = 0.1f;
        Frames(8);
        ASSERT_TRUE(NothingWorseThanWarnings());
        ASSERT_NO_FATAL_FAILURE(CheckFrame(c, "opened"));

        game->Complete(true);
        // Some games end their skip before its pictures settle (the jigsaw's
        // pieces fade in on their way home).
        ASSERT_NO_FATAL_FAILURE(CheckEnding());
        ASSERT_TRUE(game->IsCompleted());
        ASSERT_TRUE(NothingWorseThanWarnings());
        ASSERT_NO_FATAL_FAILURE(CheckFrame(c, "solved"));
    }

    float guiWidth = kAreaWidth;
    float areaLeft = 0.0f;
    std::string boardFile;
    goldenimage::Picture groundsAlone;
    std::unique_ptr<GameTools::DataKeeper> hallResources;
    std::unique_ptr<SceneTools::ScenePlayer> hall;
    std::vector<VelkorEngine::GUIWindow*> hidden;
    std::unique_ptr<SceneTools::SceneVariableManager> sceneVariables;
    // The pixels off the board of the close-up drawn.
    OffBoardPixels offBoardPixels;
    const bool wide;
};

// The close-ups at 4:3, and on a wide screen: one stage for each suite.
class CloseUpFrames : public testing::TestWithParam<CloseUpBoard> {
public:
    static void SetUpTestSuite() { StartStage(false); }
    static void TearDownTestSuite() { StopStage(); }

protected:
    static void StartStage(bool wide)
    {
        stage = std::make_unique<CloseUpStage>(wide);
        if (!stage->Started())
            StopStage();
    }
    static void StopStage()
    {
        if (stage)
            stage->Stopped();
        stage.reset();
    }

    virtual bool Wide() const { return false; }

    void Run(const CloseUpBoard& c)
    {
        ASSERT_NE(stage, nullptr) << "the engine and the OpenGL device did not start";
        ASSERT_EQ(stage->IsWide(), Wide()) << "the stage of the other suite";
        stage->Run(c);
    }

    static std::unique_ptr<CloseUpStage> stage;
};

std::unique_ptr<CloseUpStage> CloseUpFrames::stage;

class WideCloseUpFrames : public CloseUpFrames {
public:
    static void SetUpTestSuite() { StartStage(true); }

protected:
    bool Wide() const override { return true; }
};

TEST_P(CloseUpFrames, ShowNothingButTheirGroundsUnderTheBarAndTheButtons)
{
    Run(GetParam());
}

TEST_P(WideCloseUpFrames, ShowNothingButTheirGroundsUnderTheBarAndTheButtons)
{
    Run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Hall, CloseUpFrames, testing::ValuesIn(hallgames::kCloseUpBoards),
                         [](const testing::TestParamInfo<CloseUpBoard>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Hall, WideCloseUpFrames, testing::ValuesIn(hallgames::kCloseUpBoards),
                         [](const testing::TestParamInfo<CloseUpBoard>& info) { return std::string(info.param.name); });

} // namespace
