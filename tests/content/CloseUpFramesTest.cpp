// The puzzle hall's close-ups as a player sees them: each game opened over
// the hall in its close-up and drawn with nothing of the in-game interface in
// front, once as it opens and once solved. Along the bottom edge, where the
// inventory bar (or the mini-game's instruction strip) stands, and inside
// the rectangles of the interface's buttons, the frame shows nothing but what
// the close-up's screen-filling backdrops show there: the dimming over the
// hall, or a game's own full-screen ground. A board, a frame, a light or a
// fog drawn there would be hidden under the bar or under a button.
#include "minigames_golden/HallGameStack.h"
#include "support/GoldenImage.h"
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

using hallgames::XMLNodeA;

// The play area the close-ups are laid out on, and the frames drawn of it.
constexpr float kAreaWidth = 1024.0f;
constexpr float kAreaHeight = 768.0f;
constexpr uint32_t kFrameWidth = 512;
constexpr uint32_t kFrameHeight = 384;
// The inventory bar and the mini-games' instruction strip stand this high
// along the bottom edge of the play area.
constexpr float kBarHeight = 96.0f;
// The title menu's GUI is 1366 units wide; the play area stands in its
// middle.
constexpr float kMenuGuiLeftMargin = (1366.0f - 1024.0f) / 2.0f;

// A rectangle of the play area in GUI units, y up.
struct Area {
    std::string name;
    float left = 0, bottom = 0, right = 0, top = 0;
};

struct CloseUpCase {
    // The game's name in the hall's level (its subscreen and host layer).
    const char* name;
    // The close-up's own layer that fills the screen and may run under the
    // bar and the buttons (a ground or a picture under the whole game),
    // beside the dimming that every close-up lays over the hall; null when
    // it has none.
    const char* ground;
};

const CloseUpCase kCloseUps[] = {
    {"lighthouse_jigsaw", "table"},
    {"lighthouse_colour_map", nullptr},
    {"lighthouse_alchemist_ritual", "sky"},
    {"lighthouse_bonfire", "ground"},
    {"lighthouse_circuit", "back"},
    {"lighthouse_ants", "ground"},
    {"lighthouse_barrier", "wall"},
    {"treasury_minigame", nullptr},
    {"weapon_cabinet_minigame", nullptr},
    {"doors_minigame", nullptr},
    {"hall_spiders", nullptr},
    {"toms_office_drawer_minigame", nullptr},
    {"tree_trunk", nullptr},
    {"lighthouse_lamp", nullptr},
    {"lighthouse_galley", "sea"},
    {"lighthouse_base_door", nullptr},
    {"lighthouse_platform_switcher", "back"},
    {"lighthouse_portal_emitter", nullptr},
    {"lighthouse_pump_lid", nullptr},
    {"lighthouse_runes", "floor"},
    {"lighthouse_temple_gate", nullptr},
    {"clock_lock", nullptr},
};

void PrintTo(const CloseUpCase& c, std::ostream* out)
{
    *out << c.name;
}

// The layers every close-up dims the hall with, across the whole screen.
const char* const kDimming[] = {"kessvar", "shade"};

// The element `name` below `parent` (depth first) and the sum of the
// positions on the way to it, the element's own included.
const XMLNodeA* FindPlaced(const XMLNodeA& parent, const std::string& name, float& x, float& y)
{
    for (const XMLNodeA* child : parent.GetChildren()) {
        float cx = 0, cy = 0;
        if (const char* position = child->GetAttribute("position"))
            std::sscanf(position, "%f %f", &cx, &cy);
        if (child->GetName() != nullptr && name == child->GetName()) {
            x += cx;
            y += cy;
            return child;
        }
        float dx = x + cx, dy = y + cy;
        if (const XMLNodeA* found = FindPlaced(*child, name, dx, dy)) {
            x = dx;
            y = dy;
            return found;
        }
    }
    return nullptr;
}

// The rectangle of the layer `name` of the scene file `file` (below the
// built data folder), moved by (dx, dy).
Area LayerArea(const std::string& file, const std::string& name, float dx = 0, float dy = 0)
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser().LoadFile(file, root);
    Area area{name};
    float x = dx, y = dy, width = 0, height = 0;
    const XMLNodeA* layers = root ? root->GetChild("layers") : nullptr;
    const XMLNodeA* layer = layers ? FindPlaced(*layers, name, x, y) : nullptr;
    if (layer == nullptr || layer->GetAttribute("size") == nullptr)
        return area;
    std::sscanf(layer->GetAttribute("size"), "%f %f", &width, &height);
    area.left = x;
    area.bottom = y;
    area.right = x + width;
    area.top = y + height;
    return area;
}

class CloseUpFrames : public hallgames::HallGameStack, public testing::WithParamInterface<CloseUpCase> {
protected:
    uint32_t FrameWidth() const override { return kFrameWidth; }
    uint32_t FrameHeight() const override { return kFrameHeight; }

    void TearDown() override
    {
        game.reset();
        player.reset();
        hall.reset();
        hallResources.reset();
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
                                                         &variables, nullptr, nullptr, false);
        hall->Start();
        hall->Update();
    }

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
    void HideAllBut(const CloseUpCase& c, bool everything)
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
    static void ForEachPixel(const Area& area, Visit visit)
    {
        const double sx = kFrameWidth / kAreaWidth, sy = kFrameHeight / kAreaHeight;
        const int left = std::max(0, int(std::floor(area.left * sx)));
        const int right = std::min(int(kFrameWidth), int(std::ceil(area.right * sx)));
        const int top = std::max(0, int(std::floor((kAreaHeight - area.top) * sy)));
        const int bottom = std::min(int(kFrameHeight), int(std::ceil((kAreaHeight - area.bottom) * sy)));
        for (int row = top; row < bottom; ++row)
            for (int x = left; x < right; ++x)
                visit(uint32_t(x), uint32_t(row));
    }

    static bool Differs(const goldenimage::Picture& a, const goldenimage::Picture& b, uint32_t x, uint32_t row)
    {
        const std::size_t at = (std::size_t(row) * kFrameWidth + x) * 4;
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.rgba[at + std::size_t(k)]) - int(b.rgba[at + std::size_t(k)])) > 3)
                return true;
        return false;
    }

    // Where `frame` shows more than `grounds` inside `area`: how many
    // pixels, and the highest of them in GUI units; empty when nothing.
    static std::string Intrusion(const goldenimage::Picture& frame, const goldenimage::Picture& grounds,
                                 const Area& area)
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
                at = x * (kAreaWidth / kFrameWidth);
            }
        });
        if (count == 0)
            return "";
        std::ostringstream text;
        text << count << " pixels drawn in " << area.name << ", up to y " << highest << " at x " << at;
        return text.str();
    }

    // Draws the close-up as it stands and with only its grounds, and checks
    // the bar's strip and the buttons' rectangles.
    void CheckFrame(const CloseUpCase& c, const std::string& when)
    {
        SCOPED_TRACE(when);
        const goldenimage::Picture frame = Draw();
        ASSERT_NO_FATAL_FAILURE(HideAllBut(c, false));
        const goldenimage::Picture grounds = Draw();
        Show();
        ASSERT_NO_FATAL_FAILURE(HideAllBut(c, true));
        const goldenimage::Picture hallAlone = Draw();
        Show();
        ASSERT_EQ(frame.rgba.size(), std::size_t(kFrameWidth) * kFrameHeight * 4);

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
        // For a look at what intrudes: the frame and its grounds.
        if (!clear) {
            const char* folder = std::getenv("TMPDIR");
            const std::string base = std::string(folder ? folder : "/tmp") + "/close-up-frames-" + c.name + "-" + when;
            goldenimage::WritePng(base + ".png", frame);
            goldenimage::WritePng(base + "-grounds.png", grounds);
        }
    }

    std::unique_ptr<GameTools::DataKeeper> hallResources;
    std::unique_ptr<SceneTools::ScenePlayer> hall;
    std::vector<VelkorEngine::GUIWindow*> hidden;
};

TEST_P(CloseUpFrames, ShowNothingButTheirGroundsUnderTheBarAndTheButtons)
{
    const CloseUpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(PlayHall(c.name));
    ASSERT_NO_FATAL_FAILURE(OpenHallGame(c.name, true));
    // The close-up stands in front of the hall, as a subscreen does: 500
    // layers up.
    player->GetRootWindow()->SetLayer(player->GetRootWindow()->layer + 500);
    timers->frameTime = 0.1f;
    Frames(8);
    ASSERT_TRUE(NothingWorseThanWarnings());
    ASSERT_NO_FATAL_FAILURE(CheckFrame(c, "opened"));

    game->Complete(true);
    for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
        Frames(1);
    ASSERT_TRUE(game->IsCompleted());
    // Some games end their skip before its pictures settle (the jigsaw's
    // pieces fade in on their way home).
    Frames(150);
    ASSERT_TRUE(NothingWorseThanWarnings());
    ASSERT_NO_FATAL_FAILURE(CheckFrame(c, "solved"));
}

INSTANTIATE_TEST_SUITE_P(Hall, CloseUpFrames, testing::ValuesIn(kCloseUps),
                         [](const testing::TestParamInfo<CloseUpCase>& info) { return std::string(info.param.name); });

} // namespace
