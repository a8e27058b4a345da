// The mahjong game over the sample content (the data folder the content build
// makes), headless: the background scene, the tiles' sprites, scripted
// clicks through the GUI's pointer, the buttons, hints and saved states.
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/minigames/mahjong/ExtrasMahjong.h"

#include "engine/core/Errors.h"
#include "engine/core/Math.h"
#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TheGame::Mahjong;
using VelkorEngine::Vector2;

namespace {

struct MahjongGameplay : ::testing::Test {
    MahjongGameplay()
    {
        VelkorEngine::SetRandomSeed(1235);
        // The copy below creates its target folder but not that folder's parents, so the data
        // folder must exist first. Working on a copy lets a test overwrite game files without
        // touching the sample content.
        std::filesystem::create_directories(s.folder.Path() + "/data");
        std::filesystem::copy(std::string(VELKOR_GAME_FOLDER) + "/data/mahjong", s.folder.Path() + "/data/mahjong",
                              std::filesystem::copy_options::recursive);
        s.keeper->Load("data\\mahjong\\resources.xml", true);
        // Drops what loading logged, so tests see only the lines and errors of the game itself.
        s.log.Clear();
    }
    ~MahjongGameplay() override { game.reset(); }

    std::unique_ptr<GameTools::XMLNode<char>> Config(const std::string& text)
    {
        std::unique_ptr<GameTools::XMLNode<char>> root;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"level.xml", root);
        return root;
    }
    // The fixture keeps the parsed config because the game receives a bare pointer to it. On a
    // second call the new game is built while the old one still exists; the old one goes when the
    // pointer is assigned.
    void Open(const std::string& config = "<mahjong_hall/>")
    {
        config_ = Config(config);
        game = std::make_unique<Gameplay>(s.gui->GetRootWindow(), s.keeper.get(), nullptr, &variables, nullptr,
                                          config_.get());
    }
    // One frame with the pointer at a GUI point.
    void Frame(Vector2 point, bool click)
    {
        // The order matters: the pointer moves first, then hover is worked out for that point,
        // then the game reacts, and the sprites update last from what the game has set.
        s.Pass(point, click, click);
        s.sprites.UpdateHover();
        game->Refresh(false);
        s.sprites.Update();
    }
    // Reads the click mask's present place on screen, so the point is good only while the tile
    // stays there. The tile must still have its sprites.
    Vector2 Centre(const Tile* tile) const
    {
        const auto* sprites = game->FindSprites(tile->id);
        const Vector2 at = VelkorEngine::GetWindowAbsolutePosition(sprites->clickMask->GetControl());
        return Vector2{at.x + 28.0f, at.y + 40.0f};
    }
    // A button is pushed when the pointer goes down and comes up on it.
    void Push(Vector2 point)
    {
        // Needs two frames, since one press without a release does not push a button.
        Frame(point, true);
        Frame(point, false);
    }
    Vector2 LayerCentre(const std::string& path) const
    {
        const VelkorEngine::GUIWindow* window = game->background->FindLayer(path)->GetWindow();
        const Vector2 at = VelkorEngine::GetWindowAbsolutePosition(window);
        return Vector2{at.x + window->size.x / 2, at.y + window->size.y / 2};
    }
    // Clears the board with clicks on hinted pairs; returns the items paid.
    int PlayToTheEnd()
    {
        int rewards = 0;
        const Vector2 away{5.0f, 5.0f};
        // The limit ends the loop if the game gets stuck; the caller's checks then fail. Frames
        // without a click keep the pointer in the corner, away from the tiles, while flights and
        // re-deals run.
        for (int frame = 0; frame < 5000 && !game->IsCompleted(); ++frame) {
            if (game->board.state == PlayState::Play) {
                auto pair = game->board.HintPair();
                if (pair.size() == 2) {
                    // Both points are worked out before the first click, so the frame that handles
                    // it cannot affect where the second one goes.
                    const Vector2 second = Centre(pair[1]);
                    Frame(Centre(pair[0]), true);
                    Frame(second, true);
                    continue;
                }
            } else if (game->IsItemRewardPending()) {
                ++rewards;
                game->FlyItemTo(600.0f, 700.0f);
            }
            Frame(away, false);
        }
        return rewards;
    }

    // The services are declared first and so destroyed last, after the game and the variables it
    // points to.
    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<GameTools::XMLNode<char>> config_;
    std::unique_ptr<Gameplay> game;
};

TEST_F(MahjongGameplay, BuildsTheBoardOnTheBackground)
{
    Open();
    // The config names no layout, so the default one is used.
    EXPECT_EQ(game->layoutFileName, "default.xml");
    EXPECT_FALSE(game->isExtras);
    EXPECT_EQ(game->board.tileCount, 144u);
    EXPECT_EQ(game->boardWindow, game->background->FindLayer("mahjong_base")->GetWindow());
    ASSERT_EQ(game->layerContainers.size(), 3u);
    const Tile* tile = game->board.layers[1][0].get();
    const auto* sprites = game->FindSprites(tile->id);
    ASSERT_NE(sprites, nullptr);
    const VelkorEngine::GUIWindow* body = sprites->base->GetControl();
    // The sprite must stand where the board's own geometry puts the tile; the tile here is on
    // layer 1, hence the shift by 5 and 9.
    EXPECT_EQ(body->position.x, 28.0f * tile->x - 8.0f + 5.0f);
    EXPECT_EQ(body->position.y, 34.0f * tile->y + 9.0f);
    EXPECT_EQ(body->layer, GridDrawLayer(tile->x, tile->y, 1));
    EXPECT_EQ(body->size.x, 64.0f);
    EXPECT_EQ(body->size.y, 128.0f);
    EXPECT_EQ(sprites->lock->GetControl()->position.x, 24.0f);
    EXPECT_EQ(sprites->shadow->GetControl()->layer, -1);
    EXPECT_FALSE(sprites->lock->GetControl()->visible);
    EXPECT_TRUE(sprites->face->GetControl()->visible);
    EXPECT_FALSE(game->bursts[0]->GetControl()->visible);
    // Above layer 3000, on which flying tiles are drawn, so the bursts show in front of them.
    EXPECT_EQ(game->bursts[0]->GetControl()->layer, 3030);

    std::vector<QuestEngine::HoAlternativeHint> hints;
    game->GetHint(hints);
    // A hint gives one rectangle for each tile of the pair. Its height of 80 is less than the 128
    // of the body's window.
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].width, 64.0f);
    EXPECT_EQ(hints[0].height, 80.0f);
}

TEST_F(MahjongGameplay, PlaysToCompletionWithScriptedClicks)
{
    Open();
    // Six items at three pairs each leave 18 of the 72 pairs to play, which also keeps the run
    // short.
    game->SetItemsLeft(6);
    Frame(Vector2{5, 5}, false);
    EXPECT_EQ(PlayToTheEnd(), 6);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->IsBoardEmpty());
    EXPECT_EQ(game->layerContainers.size(), 3u);
    // Every tile's sprites went with it.
    std::size_t left = 0;
    game->board.ForEachTile([&](const Tile&) { ++left; });
    EXPECT_EQ(left, 0u);
    // The game must be gone before the log is read, because its last line is written on
    // destruction.
    game.reset();
    // The base's line and the game's greeting first (the background
    // scene's script logs its own lines), the base's farewell last.
    const std::vector<std::wstring> lines = s.log.Texts(VelkorEngine::MessageNormal);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"HoAlternativeMinigame");
    EXPECT_EQ(lines[1], L"Mahjong");
    EXPECT_EQ(lines.back(), L"~HoAlternativeMinigame");
    EXPECT_TRUE(s.log.Errors().empty());
}

TEST_F(MahjongGameplay, ExtrasLayoutPlaysWithoutItems)
{
    Open("<extras mahjong_layout_file_name='extras\\01.xml'/>");
    EXPECT_TRUE(game->isExtras);
    EXPECT_EQ(game->board.tileCount, 72u);
    // In the extras a pair leaves the tray when it lands, so no reward ever becomes pending.
    EXPECT_EQ(PlayToTheEnd(), 0);
    EXPECT_TRUE(game->IsBoardEmpty());
}

TEST_F(MahjongGameplay, ButtonsCloseAndShuffle)
{
    Open();
    Frame(Vector2{5, 5}, false);
    Push(LayerCentre("background/right_button/shuffle_button"));
    EXPECT_EQ(game->board.state, PlayState::Relayout);
    EXPECT_FALSE(game->IsCompleted());
    // This layer reacts to the press itself, so one frame is enough, and it ends the game although
    // the board is still full and being re-dealt.
    Frame(LayerCentre("kessvar"), true);
    EXPECT_TRUE(game->IsCompleted());

    Open();
    Frame(Vector2{5, 5}, false);
    Push(LayerCentre("background/close_button"));
    EXPECT_TRUE(game->IsCompleted());
}

// In a place the item tray's frame stands under the board; in the extras,
// which give no items, the background hides it.
TEST_F(MahjongGameplay, TheExtrasBoardHasNoItemTray)
{
    // The background's fades play as in the game.
    for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
        SceneTools::SetSubAnimationFactory(kind, s.savedFactories[kind]);
    Open();
    Frame(Vector2{5, 5}, false);
    EXPECT_GT(game->background->FindLayer("background/tray_frame")->GetWindow()->effectiveAlpha, 0.5f);
    // Removes the first game from the root window before the extras game is built in the same one.
    game.reset();

    const auto config = Config("<extras mahjong_layout_file_name='extras\\01.xml'/>");
    TheGame::ExtrasMahjongContext context;
    context.window = s.gui->GetRootWindow();
    context.resources = s.keeper.get();
    context.variables = &variables;
    context.config = config.get();
    ExtrasGame extras(context);
    // Repeats the steps of Frame by hand, because Frame refreshes the fixture's own game, which is
    // empty here.
    for (int i = 0; i < 2; ++i) {
        s.Pass(Vector2{5, 5}, false, false);
        s.sprites.UpdateHover();
        extras.Refresh(false);
        s.sprites.Update();
    }
    EXPECT_EQ(extras.game.background->FindLayer("background/tray_frame")->GetWindow()->effectiveAlpha, 0.0f);
}

TEST_F(MahjongGameplay, SavedStateRestoresTheBoard)
{
    Open();
    Frame(Vector2{5, 5}, false);
    for (int p = 0; p < 2; ++p) {
        // Lets the first pair land, since a hinted pair can be taken only in Play. The second pair
        // gets no such wait and is therefore saved in mid-flight.
        for (int wait = 0; wait < 4 && game->board.state != PlayState::Play; ++wait)
            Frame(Vector2{5, 5}, false);
        auto pair = game->board.HintPair();
        const Vector2 second = Centre(pair[1]);
        Frame(Centre(pair[0]), true);
        Frame(second, true);
    }
    ASSERT_EQ(game->board.state, PlayState::PairFlight);
    // CreateState hands over a new object, and the smart pointer takes ownership of it.
    std::unique_ptr<QuestEngine::HoAlternativeMinigameState> state(game->CreateState());
    game->SaveToState(*state);

    Open();
    game->LoadFromState(*state);
    // The flying pair is counted as taken: 144 - 4 tiles on the board, and both pairs in the tray.
    EXPECT_EQ(game->board.TilesOnBoard(), 140u);
    EXPECT_EQ(game->board.tray.size(), 4u);
    // Saved in flight with two pairs in the tray: settled to wait for an item.
    EXPECT_TRUE(game->IsItemRewardPending());
    const auto* trayTile = game->FindSprites(game->board.tray[0]->id);
    ASSERT_NE(trayTile, nullptr);
    EXPECT_EQ(trayTile->lock, nullptr); // body and picture only

    // An incomplete state leaves the fresh board.
    TheGame::MahjongState incomplete;
    incomplete.snapshot.tiles = {{0, 0, 0, 0, 0}};
    Open();
    game->LoadFromState(incomplete);
    EXPECT_EQ(game->board.TilesOnBoard(), 144u);
}

TEST_F(MahjongGameplay, MissingBoardLayerIsFatal)
{
    // Replaces the background scene in the test's own folder with one that lacks the board's
    // layer. It has to happen before Open, which reads the scene while building the game.
    s.WriteData("data\\mahjong\\mahjong_background.xml", "<m><layers><other/></layers><maps/></m>");
    try {
        Open();
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"Parent scene for minigame 'Mahjong' not contained layer 'mahjong_base'!");
    }
}

} // namespace
