// What a location draws over its play area on a wide GUI: the game cursor in
// front of every window of the location, the dimming over the whole GUI
// width (the margins beside the play area too) behind the diary and behind
// every close-up of the sample game, and the HUD's diary button in a
// hidden-object place. The play area stands 171 units in from the GUI's
// left edge, as in the game.
#include "game_play_logic/LocationFixture.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/play/cursor/GUIGameCursor.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "quest_engine/inventory/DropZone.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/diary/DiaryScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

using namespace locationtest;

constexpr float kPlayAreaLeft = 171.0f;

bool IsWithin(const VelkorEngine::GUIWindow* window, const VelkorEngine::GUIWindow* ancestor)
{
    for (; window != nullptr; window = window->parent)
        if (window == ancestor)
            return true;
    return false;
}

class WideGui : public ::testing::Test, public World {
protected:
    WideGui()
    {
        onError = [](const std::wstring& message) { ADD_FAILURE() << VelkorEngine::WideToUtf8(message); };
        upperWindow = s.gui->CreateEmptyWindow(s.gui->GetRootWindow());
        upperWindow->SetPosition(Vector2{kPlayAreaLeft, 0.0f});
        sceneWindow = s.gui->CreateEmptyWindow(s.gui->GetRootWindow());
        sceneWindow->SetPosition(Vector2{kPlayAreaLeft, 0.0f});
    }
    // The HUD's diary button, in GUI units.
    static Vector2 DiaryButton() { return Vector2{kPlayAreaLeft + 60.0f, 60.0f}; }
};

TEST_F(WideGui, TheCursorIsDrawnInFrontOfEveryWindowOfTheLocationAndTakesNoClicks)
{
    s.WriteData("data\\cursors\\cursors.xml", "<cursors><default size='32 32'/><finger size='32 32'/></cursors>");
    auto gameCursor = std::make_unique<TheGame::GUIGameCursor>(s.keeper.get(), s.gui->GetRootWindow());
    gameCursor->LoadTextures();
    cursor = gameCursor.get();
    EnterAndLoad("attic");
    // With the diary open the screens' windows stand in front of the HUD.
    Click(DiaryButton());
    ASSERT_TRUE(Peer().diaryOpen());

    const VelkorEngine::GUIWindow* holder = gameCursor->parentWindow;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parent, upperWindow);
    float deepest = 0.0f;
    int others = 0;
    for (std::size_t i = 0; i < s.gui->windows.Size(); ++i) {
        const VelkorEngine::GUIWindow* window = s.gui->windows[i];
        if (IsWithin(window, holder) || window->parent == nullptr)
            continue;
        deepest = std::min(deepest, window->depth);
        ++others;
    }
    ASSERT_GT(others, 10);
    for (const auto& [kind, entry] : gameCursor->cursors) {
        ASSERT_NE(entry.record->window, nullptr);
        EXPECT_LT(entry.record->window->depth, deepest) << "kind " << kind;
        EXPECT_FALSE(entry.record->window->effectiveEnabled) << "kind " << kind;
    }

    // The cursor outlives the location, and the location's last choice
    // (a finger, hidden under a held item) does not outlive it: the screens
    // after it get the plain, visible pointer.
    gameCursor->SetCursor("finger");
    gameCursor->SetVisible(false);
    logic.reset();
    EXPECT_EQ(gameCursor->GetCursorName(), "default");
    EXPECT_TRUE(gameCursor->IsVisible());
    gameCursor.reset();
}

// A place shows only whole: while it loads, stage by stage over many frames,
// nothing of it is drawn (its scene's layers would show over the screen it
// replaces, the title menu, with no backdrop behind them), and the pointer
// stays shown in its own holder; the frame it is loaded it shows whole, the
// pointer in front of it. A place left before it was whole leaves the
// pointer shown.
TEST_F(WideGui, APlaceShowsOnlyWholeAndThePointerShowsWhileItLoads)
{
    s.WriteData("data\\cursors\\cursors.xml", "<cursors><default size='32 32'/></cursors>");
    VelkorEngine::GUIWindow* cursorHome = s.gui->CreateEmptyWindow(s.gui->GetRootWindow());
    auto gameCursor = std::make_unique<TheGame::GUIGameCursor>(s.keeper.get(), cursorHome);
    cursor = gameCursor.get();
    const VelkorEngine::GUIWindow* pointer = gameCursor->parentWindow;
    // One loading stage a frame.
    s.keeper->continueLoading = false;
    for (const char* place : {"harbour", "attic"}) {
        SCOPED_TRACE(place);
        logic.reset();
        Enter(place);
        int frames = 0;
        bool done = false;
        while (!done && frames < 100) {
            Guard([&] { done = logic->LoadLocation(); });
            ++frames;
            if (done)
                break;
            EXPECT_FALSE(sceneWindow->effectiveVisible) << "frame " << frames;
            EXPECT_FALSE(upperWindow->effectiveVisible) << "frame " << frames;
            if (SceneTools::ScenePlayer* player = Peer().locationPlayer()) {
                EXPECT_FALSE(player->GetRootWindow()->effectiveVisible) << "frame " << frames;
            }
            EXPECT_EQ(pointer->parent, cursorHome) << "frame " << frames;
            EXPECT_TRUE(pointer->effectiveVisible) << "frame " << frames;
        }
        ASSERT_TRUE(done);
        EXPECT_GT(frames, 3) << "the place loads over several frames";
        EXPECT_TRUE(sceneWindow->effectiveVisible);
        EXPECT_TRUE(upperWindow->effectiveVisible);
        EXPECT_TRUE(Peer().locationPlayer()->GetRootWindow()->effectiveVisible);
        EXPECT_EQ(pointer->parent, upperWindow);
        EXPECT_TRUE(pointer->effectiveVisible);
        Frame(Vector2{790, 590});
    }
    logic.reset();
    Enter("harbour");
    Guard([&] { logic->LoadLocation(); });
    ASSERT_FALSE(upperWindow->effectiveVisible);
    logic.reset();
    EXPECT_EQ(pointer->parent, cursorHome);
    EXPECT_TRUE(pointer->effectiveVisible);
    gameCursor.reset();
}

TEST_F(WideGui, TheDiaryButtonOpensTheDiaryInAHiddenObjectPlaceAndItDimsTheWholeGuiWidth)
{
    EnterAndLoad("attic");
    Click(DiaryButton());
    ASSERT_TRUE(Peer().diaryOpen()) << "the HUD's diary button opens the diary in a hidden-object place";
    ASSERT_TRUE(Peer().dimming());
    const VelkorEngine::GUIWindow* dim = Peer().dimming()->GetControl();
    ASSERT_NE(dim, nullptr);
    const Vector2 at = VelkorEngine::GetWindowAbsolutePosition(dim);
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    const VelkorEngine::Camera* camera = s.gui->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(dim->size.x, camera->width2D);
    EXPECT_FLOAT_EQ(dim->size.y, camera->height2D);
    EXPECT_FLOAT_EQ(dim->alpha, 0.7f);

    // The left margin beside the play area is dimmed too.
    EXPECT_TRUE(dim->IsPointInside(Vector2{40.0f, 400.0f}));
    EXPECT_FALSE(dim->IsPointInside(Vector2{40.0f - kPlayAreaLeft, 400.0f}));
    // The button closes the diary again, and the dimming goes with it.
    Click(DiaryButton());
    EXPECT_FALSE(Peer().diaryOpen());
    EXPECT_FLOAT_EQ(dim->alpha, 0.0f);
}

// The wrong-click cross stands in the upper window, which begins at the play
// area's left edge: the click's GUI point is taken into that window, so the
// cross lands where the pointer was and not 171 units right of it.
TEST_F(WideGui, AWrongClickCrossLandsAtTheClickPoint)
{
    EnterAndLoad("attic");
    const Vector2 at = Centre("room/shelf");
    Click(at);
    ASSERT_EQ(Var("_missclicked_on-attic"), "1") << "the click is a wrong one";
    ASSERT_TRUE(Peer().wrongClicks());
    ASSERT_FALSE(Peer().wrongClicks()->crosses.empty());
    const VelkorEngine::GUIWindow* cross = Peer().wrongClicks()->crosses.back()->GetControl();
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->parent, upperWindow);
    const Vector2 corner = VelkorEngine::GetWindowAbsolutePosition(cross);
    EXPECT_FLOAT_EQ(corner.x + cross->size.x / 2.0f, at.x) << "centred on the click across";
    EXPECT_LT(corner.y, at.y);
    EXPECT_GT(corner.y + cross->size.y, at.y);
}

// Beside the play area (the bands of a wide GUI) a wrong click counts, as
// every wrong click, towards the rapid-click penalty, but sets no mark and
// draws no cross; on the play area's edges and inside it, it does both.
TEST_F(WideGui, AWrongClickBesideThePlayAreaIsNeitherMarkedNorCrossed)
{
    EnterAndLoad("attic");
    const Vector2 shelf = Centre("room/shelf");
    const struct {
        Vector2 at;
        bool marked;
    } clicks[] = {
        {{40.0f, 400.0f}, false},
        {{kPlayAreaLeft - 1.0f, shelf.y}, false},
        {{kPlayAreaLeft + 1025.0f, shelf.y}, false},
        {{1326.0f, 700.0f}, false},
        {shelf, true},
        {{kPlayAreaLeft + 1024.0f, shelf.y}, true},
    };
    ASSERT_TRUE(Peer().rapidClicks());
    ASSERT_TRUE(Peer().wrongClicks());
    std::size_t crosses = 0;
    for (const auto& click : clicks) {
        SCOPED_TRACE(testing::Message() << click.at.x << "," << click.at.y);
        SetVar("_missclicked_on-attic", "");
        Peer().rapidClicks()->Clear();
        Click(click.at);
        EXPECT_EQ(Peer().rapidClicks()->clicks.size(), 1u) << "a wrong click";
        EXPECT_EQ(Var("_missclicked_on-attic"), click.marked ? "1" : "");
        EXPECT_EQ(Peer().wrongClicks()->crosses.size(), crosses + (click.marked ? 1 : 0));
        crosses = Peer().wrongClicks()->crosses.size();
    }
}

// A ring of hint runes closes in on its target: its centre, in absolute GUI
// units, is where the hidden object, the drop zone or the inventory slot is,
// and not 171 units right of it.
Vector2 RingCentre(const TheGame::HintRunes& ring)
{
    const Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(ring.ringWindow->parent);
    return Vector2{origin.x + ring.motion.centre.x, origin.y + ring.motion.centre.y};
}

TEST_F(WideGui, HintRingsAreCentredOnTheirTargets)
{
    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    EnterAndLoad("attic");
    Frame(Vector2{790, 590}, false, "F2");
    ASSERT_EQ(Peer().hud()->hintRunes.size(), 1u) << "the rope's spot";
    const Vector2 rope = Centre("room/rope");
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[0]).x, rope.x);
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[0]).y, rope.y);
    logic.reset();

    // In the harbour, with the key taken, the hint rings the door and the
    // key's slot in the inventory bar.
    EnterAndLoad("harbour");
    Click(Centre("pier/key"));
    ClosePopUp();
    Frame(Vector2{790, 590}, false, "F2");
    ASSERT_EQ(Peer().hud()->hintRunes.size(), 2u);
    const Vector2 door = Centre("pier/door");
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[0]).x, door.x);
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[0]).y, door.y);
    const Vector2 slot = Peer().inventory()->GetItemSlotCentre("key");
    ASSERT_GT(slot.x, kPlayAreaLeft);
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[1]).x, slot.x);
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[1]).y, 45.0f);
}

// A searched place is still a place of the story: once nothing is left to
// find, the hint shows the way on to where the story waits (here the
// harbour, whose key is still to take).
TEST_F(WideGui, ASearchedPlaceHintsTheWayOn)
{
    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    EnterAndLoad("attic");
    Click(Centre("room/anchor"));
    Click(Centre("room/rope"));
    Frame(Vector2{790, 590});
    ASSERT_TRUE(Peer().nothingLeftToFind());
    ASSERT_TRUE(Peer().hud()->hintRunes.empty());
    Frame(Vector2{790, 590}, false, "F2");
    EXPECT_EQ(Var("_hint_used_on_quest_scene"), "1");
    ASSERT_EQ(Peer().hud()->hintRunes.size(), 1u) << "the way to the harbour";
    const Vector2 way = Centre("room/shelf");
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[0]).x, way.x);
    EXPECT_FLOAT_EQ(RingCentre(*Peer().hud()->hintRunes[0]).y, way.y);
}

// A comment runs along the top edge of the screen, except in a searched
// place, where the item list stands there: the comment goes below its paper.
TEST_F(WideGui, ACommentRunsBelowTheItemListAndAlongTheTopElsewhere)
{
    auto stripBounds = [this] {
        const VelkorEngine::GUIWindow* strip = Peer().hud()->commentBox->background->GetControl();
        const float bottom = VelkorEngine::GetWindowAbsolutePosition(strip).y;
        return std::pair{bottom, bottom + strip->size.y};
    };
    EnterAndLoad("attic");
    Peer().hud()->commentBox->Show(L"The rope must be here.", 3.0f, true);
    Frame(Vector2{790, 590});
    const TheGame::GroupsDisplayList* list = Peer().hud()->GetCurrentList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->shown);
    const float listBottom = VelkorEngine::GetWindowAbsolutePosition(list->slideWindow->parent).y;
    EXPECT_LE(stripBounds().second, listBottom + 0.01f);
    EXPECT_GT(stripBounds().second, listBottom - 1.0f) << "just below the list";
    logic.reset();

    EnterAndLoad("harbour");
    Peer().hud()->commentBox->Show(L"The door is locked.", 3.0f, true);
    Frame(Vector2{790, 590});
    EXPECT_FLOAT_EQ(stripBounds().second, 768.0f);
}

// The close-ups of the built sample game, a location's (the "subscreens" of
// every level) and an inventory item's: the scene files.
std::vector<std::filesystem::path> SampleCloseUps(const std::filesystem::path& data)
{
    auto parse = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::unique_ptr<GameTools::XMLNodeA> tree;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), file.wstring(), tree);
        return tree;
    };
    std::vector<std::filesystem::path> files;
    auto add = [&files](const GameTools::XMLNodeA* list, const std::filesystem::path& folder) {
        for (const GameTools::XMLNodeA* closeUp : list->GetChildren())
            files.push_back(folder / closeUp->GetAttribute("scene_folder") / closeUp->GetAttribute("scene_file"));
    };
    const std::unique_ptr<GameTools::XMLNodeA> levels = parse(data / "levels" / "levels.xml");
    std::vector<const GameTools::XMLNodeA*> open{levels.get()};
    while (!open.empty()) {
        const GameTools::XMLNodeA* node = open.back();
        open.pop_back();
        for (const GameTools::XMLNodeA* child : node->GetChildren()) {
            if (std::string(child->GetName()) == "subscreens")
                add(child, data / "scenes");
            else
                open.push_back(child);
        }
    }
    const std::unique_ptr<GameTools::XMLNodeA> items =
        parse(data / "inventory_scenes" / "inventory_subscreens.xml");
    add(items.get(), data / "inventory_scenes");
    return files;
}

// A close-up stands in the play area; its backdrop ("kessvar"), together
// with the full-height layers of the same dimming colour beside it, has to
// reach from the GUI's left edge to its right edge, or an open close-up
// leaves the margins beside the play area undimmed.
TEST(CloseUps, TheirDimmingCoversTheWholeGuiWidth)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(VELKOR_TEST_BUILD_DIR) / "game" / "data";
    const std::vector<fs::path> files = SampleCloseUps(data);
    ASSERT_GE(files.size(), 20u);
    const float guiWidth = 1366.0f;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::unique_ptr<GameTools::XMLNodeA> scene;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), file.wstring(), scene);
        const GameTools::XMLNodeA* layers = scene->GetChild("layers");
        ASSERT_NE(layers, nullptr) << file;
        const GameTools::XMLNodeA* backdrop = layers->GetChild("kessvar");
        ASSERT_NE(backdrop, nullptr) << file;
        const char* dim = backdrop->GetAttribute("color");
        ASSERT_NE(dim, nullptr) << file;
        std::vector<std::pair<float, float>> spans;
        for (const GameTools::XMLNodeA* layer : layers->GetChildren()) {
            const char* color = layer->GetAttribute("color");
            const char* position = layer->GetAttribute("position");
            const char* size = layer->GetAttribute("size");
            float x = 0, y = 0, w = 0, h = 0;
            if (color == nullptr || position == nullptr || size == nullptr || std::string(color) != dim ||
                std::sscanf(position, "%f %f", &x, &y) != 2 || std::sscanf(size, "%f %f", &w, &h) != 2 ||
                y > 0.0f || y + h < 768.0f)
                continue;
            spans.emplace_back(kPlayAreaLeft + x, kPlayAreaLeft + x + w);
        }
        ASSERT_FALSE(spans.empty()) << file;
        std::sort(spans.begin(), spans.end());
        const float start = spans.front().first;
        float covered = start;
        for (const auto& [from, to] : spans)
            if (from <= covered)
                covered = std::max(covered, to);
        EXPECT_TRUE(start <= 0.0f && covered >= guiWidth)
            << file << ": dimmed from GUI x " << start << " to " << covered;
    }
}

} // namespace
