// The seven games made by the factory over small scenes with every layer
// they need, driven through the GUI's input pass: skips and scripted clicks
// reach the solved state, and a missing layer is the fatal error naming it.
#include "minigames_common/MiniGameStage.h"

#include "engine/core/Errors.h"
#include "game/minigames/alchemist_ritual/AlchemistRitualGameplay.h"
#include "game/minigames/bonfire/BonfireGameplay.h"
#include "game/minigames/circuit/CircuitGameplay.h"
#include "game/minigames/colony_of_ants/ColonyOfAntsGameplay.h"
#include "game/minigames/color_map/ColorMapGameplay.h"
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/common/MiniGameState.h"
#include "game/minigames/elements_barrier/ElementsBarrierGameplay.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game/minigames/jigsaw/JigsawGameplay.h"
#include "engine/sound/SoundManager.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using scenetest::Box;
using VelkorEngine::Vector2;

using TheGame::MiniGameCommon::SkipWithheld;
using Stage = minigametest::Stage;
using minigametest::HeldStage;

// ---- colour map ------------------------------------------------------------

std::string ColorMapLayers()
{
    std::string layers;
    const char* colours[] = {"red", "green", "blue", "yellow"};
    for (int k = 0; k < 4; ++k)
        layers += Box(std::string("lamp_") + colours[k] + "_02", 10.0f + 50.0f * float(k), 10, 40, 40);
    for (int r = 0; r < 30; ++r) {
        const std::string nn = TheGame::ColorMap::RegionNumber(r);
        const float x = 10.0f + 50.0f * float(r % 10), y = 100.0f + 50.0f * float(r / 10);
        layers += Box("part_s_" + nn, x, y, 40, 40);
        for (int k = 0; k < 4; ++k)
            layers += Box(std::string("part_") + colours[k] + "_" + nn, x, y + 200.0f, 40, 40);
    }
    return layers;
}

TEST_F(Stage, ColorMapIsPaintedByClicksAndTimed)
{
    Open("color_map", ColorMapLayers());
    auto& map = dynamic_cast<TheGame::ColorMap::Gameplay&>(*game);
    EXPECT_TRUE(game->IsInteractive());
    uint32_t selected = 99;
    for (int r = 0; r < 30; ++r) {
        const uint32_t colour = TheGame::ColorMap::kSkipSolution[size_t(r)];
        if (colour != selected) {
            Frame({30.0f + 50.0f * float(colour), 30}, true);
            selected = colour;
        }
        Frame({30.0f + 50.0f * float(r % 10), 120.0f + 50.0f * float(r / 10)}, true);
        EXPECT_EQ(map.Model().regions[size_t(r)].colour, colour) << r;
    }
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_FALSE(game->IsInteractive());
    EXPECT_GT(game->GetElapsedTime(), 0.5f);
}

TEST_F(Stage, ColorMapSkipPaintsTheSolution)
{
    Open("color_map", ColorMapLayers());
    game->Complete(true);
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_EQ(variables.GetVariable(TheGame::ColorMap::kSkipVariable), "1");
    auto& map = dynamic_cast<TheGame::ColorMap::Gameplay&>(*game);
    EXPECT_TRUE(map.Model().AllRegionsColoured());
    EXPECT_EQ(player->FindLayer("part_blue_01")->GetSprite()->GetAlpha(), 1.0f);
}

// ---- alchemist ritual --------------------------------------------------------

std::string MoonLayers(bool withLastLight = true)
{
    std::string arrows;
    for (int k = 1; k <= 4; ++k) {
        const std::string inner = Box("arrow", 0, 0, 15, 15, "", Box("selection", 0, 0, 15, 15)) +
                                  Box("glow", 0, 0, 15, 15) +
                                  (withLastLight || k < 4 ? Box("light", 0, 0, 15, 15) : std::string());
        arrows += Box("arrow_0" + std::to_string(k), 100.0f + 20.0f * float(k), 128, 15, 15, "", inner);
    }
    return Box("moon_parent", 312, 238, 40, 40, "", Box("glow", 0, 0, 40, 40) + arrows);
}

TEST_P(HeldStage, AlchemistRitualMovesTheMoonAndNamesAMissingLayer)
{
    Open("alchemist_ritual", MoonLayers());
    auto& ritual = dynamic_cast<TheGame::AlchemistRitual::Gameplay&>(*game);
    // Hold the button over the second arrow (one column on).
    Frame({312.0f + 100.0f + 40.0f + 7.0f, 238.0f + 135.0f}, true);
    EXPECT_EQ(ritual.Model().col, 10);
    EXPECT_EQ(ritual.Model().row, 4);
    game->SoftReset();
    EXPECT_EQ(ritual.Model().col, 4);
    game.reset();

    try {
        OpenScene("alchemist_ritual", MoonLayers(false), "");
        FAIL() << "a missing layer must stop the game";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message,
                  L"Parent scene for minigame 'AlchemistRitual' not contained layer 'moon_parent/arrow_04/light'!");
    }
}

// ---- elements barrier ---------------------------------------------------------

std::string BarrierLayers()
{
    std::string layers;
    for (int t = 0; t < 16; ++t) {
        const std::string base = TheGame::ElementsBarrier::kTiles[size_t(t)].baseLayer;
        const auto slash = base.find('/');
        const std::string parent = base.substr(0, slash), tile = base.substr(slash + 1);
        const std::string glow = std::string(TheGame::ElementsBarrier::kTiles[size_t(t)].glowLayer).substr(base.size() + 1);
        layers += Box(parent, 300.0f + 70.0f * float(t % 4), 100.0f + 83.0f * float(t / 4), 60, 70, "",
                      Box(tile, 0, 0, 60, 70, "", Box(glow, 0, 0, 60, 70)));
    }
    int c = 0;
    for (const char* control : TheGame::ElementsBarrier::kControlNames) {
        for (const char* look : {"_n", "_s", "_u"})
            layers += Box(std::string(control) + look, 10, 10.0f + 60.0f * float(c), 50, 50);
        ++c;
    }
    for (const char* glow : TheGame::ElementsBarrier::kElementGlowLayers)
        layers += Box(glow, 700, 10, 20, 20);
    layers += Box("whirligig_3", 700, 40, 20, 20);
    return layers;
}

TEST_F(Stage, ElementsBarrierFinishesByAClickFromARestoredArrangement)
{
    Open("lynn_barrier_minigame", BarrierLayers());
    // Each tile starts at its place in the start arrangement.
    EXPECT_EQ(player->FindLayer("air_base_4/air_04_0")->GetSprite()->GetPosition().y, -83.0f);
    EXPECT_EQ(player->FindLayer("air_base_1/air_01_0")->GetSprite()->GetPosition().x, 140.0f);
    // A saved game in play, one whirligig turn short of the solution.
    TheGame::MiniGameCommon::MiniGameState state;
    TheGame::MiniGameCommon::StateWriter writer(state.bytes);
    writer.WriteInt32(1);
    writer.WriteFloat(0.0f);
    writer.WriteInt32(0);
    writer.WriteFloat(0.0f);
    const int32_t slots[16] = {0, 1, 2, 3, 4, 9, 5, 7, 8, 10, 6, 11, 12, 13, 14, 15};
    for (int32_t tile : slots)
        writer.WriteInt32(tile);
    game->LoadFromState(state);
    Frame({35, 10.0f + 60.0f * 4.0f + 25.0f}, true); // the whirligig
    Idle(0.6f);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_EQ(player->FindLayer("whirligig_3")->GetSprite()->GetAlpha(), 1.0f);
    std::unique_ptr<QuestEngine::MiniGameStateBase> saved(game->CreateState());
    game->SaveToState(*saved);
    EXPECT_EQ(dynamic_cast<TheGame::MiniGameCommon::MiniGameState&>(*saved).bytes.size(), 80u);
}

TEST_F(Stage, ElementsBarrierSkipSlidesTheTilesHome)
{
    Open("lynn_barrier_minigame", BarrierLayers());
    Frame({799, 599});
    game->Complete(true);
    Idle(0.9f);
    EXPECT_TRUE(game->WasCompletedBySkip());
    for (int t = 0; t < 16; ++t) {
        const Vector2 at = player->FindLayer(TheGame::ElementsBarrier::kTiles[size_t(t)].baseLayer)->GetSprite()->GetPosition();
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, 0.0f);
    }
}

// ---- circuit --------------------------------------------------------------------

TEST_P(HeldStage, CircuitIsSolvedByClickingItsLoop)
{
    s.WriteData("data\\mini_games\\second_floor\\field.xml",
                "<levels><l level='1'><c x='1' y='5' number='4'/><h x='1' y='5'/><v x='1' y='5'/>"
                "<v x='2' y='5'/><h x='1' y='4'/></l></levels>");
    Open("second_floor_minigame", Box("back", 0, 0, 800, 600));
    Idle(0.6f);
    for (const Vector2 point : {Vector2{462, 236}, Vector2{443, 269}, Vector2{512, 269}}) {
        Frame(point, true);
        EXPECT_FALSE(SkipWithheld(*game));
    }
    Frame(Vector2{462, 315}, true);
    // The loop closed, its pause plays before the game completes: the skip
    // is not offered, and one forced records nothing as skipped.
    EXPECT_FALSE(game->IsCompleted());
    EXPECT_TRUE(SkipWithheld(*game));
    game->Complete(true);
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_EQ(dynamic_cast<TheGame::CircuitMinigame::Gameplay&>(*game).Model().phase,
              TheGame::CircuitMinigame::LevelSolved);
    Idle(1.2f);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_FALSE(SkipWithheld(*game));
    EXPECT_EQ(variables.GetVariable("complete_second_floor_minigame"), "1");
}

TEST_F(Stage, CircuitSkipAndBadData)
{
    s.WriteData("data\\mini_games\\second_floor\\field.xml",
                "<levels><l level='1'><c x='1' y='5' number='4'/><h x='1' y='5'/><v x='1' y='5'/></l></levels>");
    Open("second_floor_minigame", Box("back", 0, 0, 800, 600));
    game->Complete(true);
    Idle(1.2f);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    game.reset();

    s.WriteData("data\\mini_games\\second_floor\\field.xml", "<levels><l level='1'><v x='7' y='5'/></l></levels>");
    try {
        OpenScene("second_floor_minigame", Box("back", 0, 0, 800, 600), "");
        FAIL() << "a lamp off the grid must be refused";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_NE(error.message.find(L"field.xml"), std::wstring::npos);
    }
}

// ---- colony of ants -----------------------------------------------------------------

TEST_F(Stage, ColonyOfAntsSkipWalksToTheNest)
{
    Open("university_hallway_ants_minigame",
         Box("fog_layer", 0, 0, 10, 10) + Box("arrows_layer", 600, 460, 10, 10) + Box("highlight_layer", 0, 0, 10, 10) +
             Box("fog_part_1", 0, 0, 10, 10) + Box("fog_part_2", 0, 0, 10, 10) + Box("fog_part_3", 0, 0, 10, 10) +
             Box("fog_part_4", 0, 0, 10, 10));
    auto& ants = dynamic_cast<TheGame::ColonyOfAntsMinigame::Gameplay&>(*game);
    game->Complete(true);
    EXPECT_TRUE(game->WasCompletedBySkip());
    for (int frame = 0; frame < 2000 && variables.GetVariable("colony_of_ants_skipped").empty(); ++frame)
        Frame({799, 599}, false, 0.05f);
    EXPECT_EQ(variables.GetVariable("colony_of_ants_skipped"), "1");
    EXPECT_EQ(ants.Model().cell, TheGame::ColonyOfAntsMinigame::SharedMaze().route.back());
    // The fog's first piece ends where the clear area begins.
    const auto* part = player->FindLayer("fog_part_1")->GetSprite()->control;
    EXPECT_FLOAT_EQ(part->size.x, ants.Model().fogParts[0].max.x - 140.0f);
}

TEST_F(Stage, ColonyOfAntsStopsItsOwnWalkingSoundWhenClosed)
{
    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> manager;
    {
        s.WriteData("data\\audio\\walk.ogg", "ogg");
        s.WriteData("data\\audio\\bird.ogg", "ogg");
        GameTools::SoundLibrary library(0.7f, 0.7f, 0.7f, 0.7f);
        const std::string other = "sounds/mini_games/prison_minigame/bird_move_loop";
        library.AddSound(1, "sounds", TheGame::ColonyOfAntsMinigame::kSoundWalkingLoop, "data\\audio\\walk.ogg", true,
                         false, false);
        library.AddSound(1, "sounds", other, "data\\audio\\bird.ogg", true, false, false);
        library.Play(other, false, 0.2f);
        sounds = &library;
        Open("university_hallway_ants_minigame",
             Box("fog_layer", 0, 0, 10, 10) + Box("arrows_layer", 600, 460, 10, 10) +
                 Box("highlight_layer", 0, 0, 10, 10) + Box("fog_part_1", 0, 0, 10, 10) +
                 Box("fog_part_2", 0, 0, 10, 10) + Box("fog_part_3", 0, 0, 10, 10) + Box("fog_part_4", 0, 0, 10, 10));
        s.controls.held["UPARROW"] = true;
        Frame({799, 599});
        s.controls.held["UPARROW"] = false;
        manager.Update(true);
        EXPECT_EQ(library.GetSoundState(TheGame::ColonyOfAntsMinigame::kSoundWalkingLoop), GameTools::SoundLibrary::Playing);
        game.reset();
        manager.Update(true);
        EXPECT_EQ(library.GetSoundState(TheGame::ColonyOfAntsMinigame::kSoundWalkingLoop), GameTools::SoundLibrary::Stopped);
        // Another game's sound plays on.
        EXPECT_EQ(library.GetSoundState(other), GameTools::SoundLibrary::Playing);
        sounds = nullptr;
    }
}

// ---- jigsaw ----------------------------------------------------------------------------

TEST_F(Stage, JigsawSkipPlacesEveryPiece)
{
    std::string layout = "<layout>";
    for (int i = 0; i < 25; ++i) // children past the 21st have no piece
        layout += "<p value='" + std::to_string(10 * i) + ", 5'/>";
    s.WriteData("data\\puzzle\\layout.xml", layout + "</layout>");
    Open("puzzle", "", "<puzzle><config layout_file_name='data\\puzzle\\layout.xml'/></puzzle>");
    auto& jigsaw = dynamic_cast<TheGame::PuzzleMiniGame::Gameplay&>(*game);
    EXPECT_FLOAT_EQ(jigsaw.Model().pieces[20].position.x, 200.0f);
    // Nothing runs before the scene variable says so.
    Idle(0.1f);
    EXPECT_EQ(game->GetElapsedTime(), 0.0f);
    variables.SetVariable("activate_horse_puzzle", "1");
    game->Complete(true);
    Idle(6.0f);
    for (const auto& piece : jigsaw.Model().pieces)
        EXPECT_EQ(piece.state, TheGame::PuzzleMiniGame::Placed);
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_GT(game->GetElapsedTime(), 5.0f);
}

TEST_F(Stage, JigsawUnreadableLayoutIsFatal)
{
    EXPECT_THROW(OpenScene("puzzle", "", "<puzzle><config layout_file_name='data\\puzzle\\none.xml'/></puzzle>"),
                 VelkorEngine::FatalError);
}

// ---- bonfire -------------------------------------------------------------------------------

std::string BonfireLayers()
{
    std::string layers = Box("cell_placeholder", 100, 100, 50, 50);
    for (int i = 1; i <= 3; ++i)
        layers += Box("button_0" + std::to_string(i), 700, 500, 60, 60);
    for (int k = 0; k < 6; ++k) {
        const std::string name = TheGame::Bonfire::kPieces[size_t(k)].name;
        const float y = 20.0f + 70.0f * float(k);
        for (const char* look : {"_01", "_02", "_03", "_shadow"})
            layers += Box(name + look, 450, y, 50, 50);
        for (const char* look : {"_on_01", "_on_02", "_on_03"})
            layers += Box(name + look, 0, 0, 150, 150);
    }
    return layers;
}

TEST_P(HeldStage, BonfireIsSolvedByDragsAndBySkip)
{
    Open("bonfire", BonfireLayers());
    Idle(0.3f);
    for (int k = 0; k < 6; ++k) {
        const auto& kind = TheGame::Bonfire::kPieces[size_t(k)];
        const Vector2 tray{475, 45.0f + 70.0f * float(k)};
        Frame(tray);
        Frame(tray, true);
        const Vector2 cell{100.0f + 50.0f * float(kind.solutionColumn) + 25.0f,
                           100.0f + 50.0f * float(4 - kind.solutionRow) + 25.0f};
        Frame(cell);
        EXPECT_FALSE(SkipWithheld(*game)) << k;
        Frame(cell, true);
    }
    // The board filled, its lit finish plays before the game completes: the
    // skip is not offered, and one forced records nothing as skipped.
    EXPECT_FALSE(game->IsCompleted());
    EXPECT_TRUE(SkipWithheld(*game));
    game->Complete(true);
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_FALSE(dynamic_cast<TheGame::Bonfire::Gameplay&>(*game).Model().finishBySkip);
    Idle(0.6f);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    game.reset();

    Open("bonfire", BonfireLayers());
    Idle(0.3f);
    game->Complete(true);
    // While its finish plays the game is known to end by the skip, so the
    // skip is not offered again, nor after the game is left mid-finish and
    // reopened.
    EXPECT_FALSE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    Idle(0.1f);
    Reopen("bonfire");
    EXPECT_FALSE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_TRUE(SkipWithheld(*game));
    Idle(0.8f);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_EQ(player->FindLayer("z_on_03")->GetSprite()->control->layer, TheGame::Bonfire::kLitLayer);
}

TEST_F(Stage, OwnSpritesAreDrawnThroughTheCameraOfTheirScene)
{
    // A location draws its scene through a camera of its own and hangs it
    // under a holder; the sprites a game makes must go with its layers.
    VelkorEngine::Camera locationCamera(1);
    sceneCamera = &locationCamera;
    origin = {171.0f, 0.0f};
    s.WriteData("data\\puzzle\\layout.xml", "<layout><p value='0, 5'/></layout>");
    const std::string antsLayers = Box("fog_layer", 0, 0, 10, 10) + Box("arrows_layer", 600, 460, 10, 10) +
                                   Box("highlight_layer", 0, 0, 10, 10) + Box("fog_part_1", 0, 0, 10, 10) +
                                   Box("fog_part_2", 0, 0, 10, 10) + Box("fog_part_3", 0, 0, 10, 10) +
                                   Box("fog_part_4", 0, 0, 10, 10);
    const struct {
        const char* type;
        std::string layers, config;
    } cases[] = {
        {"university_hallway_ants_minigame", antsLayers, ""},
        {"bonfire", BonfireLayers(), ""},
        {"puzzle", "", "<puzzle><config layout_file_name='data\\puzzle\\layout.xml'/></puzzle>"},
    };
    for (const auto& c : cases) {
        Open(c.type, c.layers, c.config);
        Frame({799, 599});
        EXPECT_EQ(WindowsOffCamera(&locationCamera), 0) << c.type;
        game.reset();
    }
    player.reset();
}

INSTANTIATE_TEST_SUITE_P(Holder, HeldStage, VELKOR_HOLDER_VALUES, minigametest::HolderName);

} // namespace
