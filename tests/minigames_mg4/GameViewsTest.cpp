// The games of the last mini-game batch over small scenes, made through the
// factory: the skip reaches the solved state, the state bytes have their
// size and read back, and missing content is reported.
#include "ViewSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Errors.h"
#include "engine/gui/GUIWindow.h"
#include "game/minigames/common/MiniGameState.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game/minigames/script_stub/ScriptStubGameplay.h"
#include "game/minigames/spiders/SpidersGameplay.h"
#include "game/minigames/sub_drawer/SubDrawerGameplay.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/ScenePlayer.h"

#include <gtest/gtest.h>

using mg4test::Box;
using mg4test::GameStage;

namespace {

// Makes a game through the factory and hands it back under its concrete type. A wrong type is
// reported by a non-fatal check and comes back as null.
template <class Game>
std::unique_ptr<Game> Make(const std::string& type, const GameStage& stage)
{
    TheGame::MiniGamesFactory factory;
    std::unique_ptr<QuestEngine::MiniGameBase> game(factory.Create(type, stage.context));
    auto* typed = dynamic_cast<Game*>(game.get());
    EXPECT_NE(typed, nullptr) << type;
    // Ownership moves from the base pointer to the typed one: without the release both would
    // delete the same game.
    game.release();
    return std::unique_ptr<Game>(typed);
}

// The game's state as the raw bytes a save would hold. An empty vector means the game wrote
// nothing, which the tests use to recognise games without state and cabinets that were not built.
std::vector<uint8_t> Saved(const TheGame::MiniGameCommon::MiniGameBase& game)
{
    TheGame::MiniGameCommon::MiniGameState state;
    game.SaveToState(state);
    return state.bytes;
}

// Feeds the bytes in through the game's own loading, so the checks on size and range run just as
// for a real save. The tests then look at the model to see whether the state was taken or refused.
void Restore(TheGame::MiniGameCommon::MiniGameBase& game, const std::vector<uint8_t>& bytes)
{
    TheGame::MiniGameCommon::MiniGameState state;
    state.bytes = bytes;
    game.LoadFromState(state);
}

// Runs the game for a number of frames. Judging by the times the tests give, a frame lasts 0.05 s,
// so 40 frames are 2 s.
void Frames(QuestEngine::MiniGameBase& game, int count, bool paused = false)
{
    for (int i = 0; i < count; ++i)
        game.Refresh(paused);
}

// Overwrites four bytes from offset `at`, lowest byte first: 6 becomes 06 00 00 00 and -1 becomes
// four FF bytes. The vector must already reach `at` + 3, as nothing is grown here. The cast to
// unsigned keeps the shift well defined for negative values.
void PutInt(std::vector<uint8_t>& bytes, std::size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

} // namespace

// ---- script stub -----------------------------------------------------------

TEST(ScriptStubView, AnyValueCompletesAndTheSkipWritesOne)
{
    // The ways to complete the stub. With `skip` set the game is completed directly and `value` is
    // not used; otherwise `value` is written to the variable as the scripts would do it.
    struct Case {
        const char* what;
        bool skip;
        bool paused;
        std::string value;
    } cases[] = {
        {"the scripts write 0", false, false, "0"},
        {"set while paused", false, true, "done"},
        {"skipped", true, false, ""},
    };
    for (const Case& c : cases) {
        GameStage stage("", "<stub_game type='script_stub' complete_mini_game_variable='stub_done'/>");
        auto game = Make<TheGame::ScriptStubMiniGame::Gameplay>("script_stub", stage);
        EXPECT_FALSE(game->IsInteractive());
        // Three frames with the variable unset must not complete the game; they also let the clock
        // run before its reading is taken.
        Frames(*game, 3);
        EXPECT_FALSE(game->IsCompleted()) << c.what;
        const float before = game->GetElapsedTime();
        if (c.skip)
            game->Complete(true);
        else
            stage.variables.SetVariable("stub_done", c.value);
        // A single frame is enough to notice the variable, and a paused one notices it too.
        game->Refresh(c.paused);
        EXPECT_TRUE(game->IsCompleted()) << c.what;
        EXPECT_EQ(game->WasCompletedBySkip(), c.skip) << c.what;
        EXPECT_FALSE(game->active) << c.what;
        // The variable ends as "1" whichever way the game completed, so a "0" or "done" written by
        // the scripts is replaced.
        EXPECT_EQ(stage.variables.GetVariable("stub_done"), "1") << c.what;
        // The clock stands still in the paused frame and moves on in the others, although the game
        // completes in all three cases.
        EXPECT_EQ(game->GetElapsedTime() == before, c.paused) << c.what;
        // The stub saves no bytes of its own, even once completed.
        EXPECT_TRUE(Saved(*game).empty());
    }
}

TEST(ScriptStubView, MissingVariableIsFatalNamingTheLevel)
{
    GameStage stage("", "<stub_game type='script_stub'/>");
    // The error is thrown while the game is being made. FAIL leaves the test by returning, so the
    // handler below does not catch it.
    try {
        Make<TheGame::ScriptStubMiniGame::Gameplay>("script_stub", stage);
        FAIL() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_NE(error.message.find(L"sample_room"), std::wstring::npos);
        EXPECT_NE(error.message.find(L"complete_mini_game_variable"), std::wstring::npos);
        EXPECT_NE(error.message.find(L"stub_game"), std::wstring::npos);
    }
}

// ---- weapon cabinet ----------------------------------------------------------

namespace {

// The cabinet scene; the layer at path `skip` (with its children) is left out.
std::string CabinetScene(const std::string& skip = "")
{
    // `path` tells apart layers that share a name under different chips, such as
    // chip_4/light_image, while `name` is what goes into the scene. The children arrive as
    // finished text, so leaving out a layer drops them with it.
    auto box = [&](const std::string& path, const std::string& name, float x, float y, float w, float h,
                   const std::string& children = "") {
        return path == skip ? std::string() : Box(name, x, y, w, h, "", children);
    };
    std::string layers;
    for (int k = 1; k <= 7; ++k) {
        const std::string n = std::to_string(k);
        for (const char* kind : {"slot_parent_", "slot_selection_", "slot_glow_"}) {
            // Slot k stands at x = 100 * k, and a chip placed on it takes that x: slot 2 puts the
            // chip's image at 200.
            const float side = std::string(kind) == "slot_parent_" ? 10.0f : 40.0f;
            layers += box(kind + n, kind + n, 100.0f * float(k), 50, side, side);
        }
    }
    for (int i = 1; i <= 5; ++i) {
        // The children's places matter relative to chip_image: glow and light lie 5 to the left
        // and above, the selection 83, 78 beyond. The game has to keep these distances when it
        // moves a chip, so on slot 2 the glow is at 195 and the selection at 283.
        const std::string chip = "chip_" + std::to_string(i);
        layers += box(chip, chip, 0, 0, 800, 600,
                      box(chip + "/chip_image", "chip_image", 0, 0, 60, 60) +
                          box(chip + "/glow_image", "glow_image", -5, -5, 70, 70) +
                          box(chip + "/light_image", "light_image", -5, -5, 70, 70) +
                          box(chip + "/selection", "selection", 83, 78, 60, 60));
    }
    return "<cabinet><layers>" + layers + "</layers><maps/><scripts/></cabinet>";
}

// A parent scene with just the game's own layer, plus the cabinet's scene as a data file. The file
// is written in the constructor, so it is in place before a test makes the game.
struct CabinetStage : GameStage {
    explicit CabinetStage(const std::string& skip = "")
        : GameStage(Box("weapon_cabinet_minigame", 0, 0, 800, 600),
                    "<weapon_cabinet_minigame type='weapon_cabinet_minigame'/>")
    {
        s.WriteData(TheGame::WeaponCabinet::kCabinetScene, CabinetScene(skip));
    }
};

} // namespace

// Follows the cabinet from waiting through play to closing, with the skip in place of the player's
// solution.
TEST(WeaponCabinetView, StartsOnTheVariableAndTheSkipOpensTheLock)
{
    using namespace TheGame::WeaponCabinet;
    CabinetStage stage;
    auto game = Make<Gameplay>("weapon_cabinet_minigame", stage);
    EXPECT_TRUE(game->softReset);
    EXPECT_FALSE(game->active);
    // Chip 1 (index 0) starts on slot 1, chip 5 on slot 2; the selection
    // zone sits 83, 78 beyond the image.
    EXPECT_EQ(game->chips[0].image->GetPosition().x, 100.0f);
    EXPECT_EQ(game->chips[4].image->GetPosition().x, 200.0f);
    EXPECT_EQ(game->chips[4].selection->GetPosition().x, 283.0f);
    EXPECT_EQ(game->chips[4].glow->GetPosition().x, 195.0f);

    // The lock part's variable shows its picture but does not start the game, which goes on
    // waiting for its own start variable.
    stage.variables.SetVariable(kLockPartVariable, "1");
    Frames(*game, 2);
    EXPECT_EQ(game->model->state, StateWaiting);
    EXPECT_EQ(game->lockPart2->GetAlpha(), 1.0f);
    stage.variables.SetVariable(kCanStartVariable, "1");
    Frames(*game, 2);
    EXPECT_TRUE(game->active);
    EXPECT_TRUE(game->IsInteractive());
    EXPECT_EQ(game->model->state, StatePlay);

    // The skip places the chips at once, before another frame runs: chip 5 jumps from slot 2 to
    // slot 5, x = 500.
    game->Complete(true);
    EXPECT_EQ(game->chips[4].image->GetPosition().x, 500.0f);
    Frames(*game, 40); // 2 s: lights up, then closes
    EXPECT_EQ(game->model->state, StateClosing);
    // Another 0.75 s lets the closing cabinet fade out. Its root window ends disabled and
    // invisible, while the chip's own light stays at full alpha.
    Frames(*game, 15);
    VelkorEngine::GUIWindow* root = game->cabinet->GetRootWindow();
    EXPECT_FALSE(root->enabled);
    EXPECT_LT(root->alpha, 0.0001f);
    EXPECT_GT(game->chips[4].light->GetAlpha(), 0.9999f);
}

// Covers a good state, four damaged ones and one saved while the cabinet was closing.
TEST(WeaponCabinetView, StateBytesRoundTripAndBadStatesStartFresh)
{
    using namespace TheGame::WeaponCabinet;
    CabinetStage stage;
    auto game = Make<Gameplay>("weapon_cabinet_minigame", stage);
    std::vector<uint8_t> bytes = Saved(*game);
    // The layout is 4 + 5 * 4 + 4 bytes, so chip n (from 1) has its slot index at offset 4 * n and
    // the timer sits at offset 24.
    ASSERT_EQ(bytes.size(), 28u); // count, five slots, timer
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[4 + 4 * 4], 1); // chip 5 on slot index 1

    // Slot index 5 is the sixth slot, so the reopened chip must stand at x = 600.
    PutInt(bytes, 4, 5); // chip 1 to slot index 5
    auto reopened = Make<Gameplay>("weapon_cabinet_minigame", stage);
    Restore(*reopened, bytes);
    EXPECT_EQ(reopened->model->chips[0].slot, 5);
    EXPECT_EQ(reopened->chips[0].image->GetPosition().x, 600.0f);
    EXPECT_EQ(reopened->model->state, StateWaiting); // not active yet
    EXPECT_EQ(Saved(*reopened), bytes);

    // The bad values are a count of 6, a count of -1, chip 2 on slot index 7 (seven slots end at
    // index 6) and chip 3 on slot index -3.
    for (auto [at, value] : {std::pair<std::size_t, int32_t>{0, 6}, {0, -1}, {8, 7}, {12, -3}}) {
        std::vector<uint8_t> bad = bytes;
        PutInt(bad, at, value);
        auto fresh = Make<Gameplay>("weapon_cabinet_minigame", stage);
        Restore(*fresh, bad);
        // The bytes still hold chip 1 on slot index 5. Finding it on its starting slot 0 shows
        // that one bad value makes the game refuse the whole state, not just that field.
        EXPECT_EQ(fresh->model->chips[0].slot, 0) << at << " " << value;
    }
    // A timer above zero marks a cabinet that was already closing. Reopened with 1.0 there, it
    // goes straight to the closing state with its window disabled, without waiting for the start
    // variable.
    std::vector<uint8_t> closed = bytes;
    const float timer = 1.0f;
    std::memcpy(&closed[24], &timer, 4);
    auto done = Make<Gameplay>("weapon_cabinet_minigame", stage);
    Restore(*done, closed);
    EXPECT_EQ(done->model->state, StateClosing);
    EXPECT_FALSE(done->cabinet->GetRootWindow()->enabled);
}

// A cabinet scene without one of its layers: the error names the first one
// looked up and missing, the game keeps what it found and plays nothing,
// and clicks, frames, the start variable, the skip, saving, restoring and
// closing all go through safely.
TEST(WeaponCabinetView, MissingCabinetLayerIsLoggedAndTheGameStaysAsBuilt)
{
    using namespace TheGame::WeaponCabinet;
    // `skip` is the path left out of the scene, `reported` the path the error must name. They
    // differ for chip_2: the whole chip is gone, but its first looked-up child is what gets
    // reported.
    const struct {
        const char* skip;
        const char* reported;
    } cases[] = {
        {"slot_parent_1", "slot_parent_1"},
        {"slot_glow_3", "slot_glow_3"},
        {"slot_selection_7", "slot_selection_7"},
        {"chip_4/light_image", "chip_4/light_image"},
        {"chip_5/selection", "chip_5/selection"},
        {"chip_2", "chip_2/chip_image"},
    };
    // A state saved by a whole cabinet: five chips, chip 1 moved to slot
    // index 5, the timer 0.
    std::vector<uint8_t> played(28, 0);
    // The remaining chips keep their starting slots, so the state is one that a whole cabinet
    // would accept.
    PutInt(played, 0, 5);
    for (int i = 0; i < kChipCount; ++i)
        PutInt(played, 4 + 4 * std::size_t(i), i == 0 ? 5 : kStartSlots[std::size_t(i)]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skip);
        CabinetStage stage(c.skip);
        // Cleared so that the single error counted below can come only from making the game.
        stage.s.log.Clear();
        auto game = Make<Gameplay>("weapon_cabinet_minigame", stage);
        const std::vector<std::wstring> errors = stage.s.log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], L"\nParent scene for minigame 'weapon_cabinet_minigame' not contained layer '" +
                                 VelkorEngine::ToWide(c.reported) + L"'!");
        EXPECT_FALSE(game->IsBuilt());
        EXPECT_TRUE(game->softReset);
        // A cabinet that was not built has no positions to save, so it writes nothing until a
        // state is restored into it.
        EXPECT_TRUE(Saved(*game).empty());

        // The lock parts and the start variable, then clicks on every
        // selection zone the scene has.
        stage.variables.SetVariable(kLockPartVariable, "1");
        stage.variables.SetVariable(kLockPart2Variable, "1");
        Frames(*game, 2);
        EXPECT_FALSE(game->active);
        stage.variables.SetVariable(kCanStartVariable, "1");
        // The start variable makes the game active and interactive even though it was not built,
        // so the clicks below do reach it.
        Frames(*game, 1);
        EXPECT_TRUE(game->active);
        EXPECT_TRUE(game->IsInteractive());
        // Three click targets: the slot where chip 5 starts, chip 1 itself and a slot further
        // along.
        for (const std::string path : {"slot_selection_2", "chip_1/selection", "slot_selection_6"}) {
            SceneTools::SceneLayer* layer = game->cabinet->FindLayer(path);
            if (!layer)
                continue;
            // Hover is set by hand in place of a mouse over the zone. A frame runs while the
            // button is down and more after its release, so the game sees both edges of the click.
            layer->GetTestWindow()->hover = true;
            stage.Press(true);
            Frames(*game, 1);
            stage.Press(false);
            Frames(*game, 3);
            layer->GetTestWindow()->hover = false;
        }
        // A paused frame and a soft reset must also pass without completing the game.
        Frames(*game, 1, true);
        game->SoftReset();
        EXPECT_FALSE(game->IsCompleted());

        // A state saved by a whole cabinet is kept as it came.
        Restore(*game, played);
        EXPECT_EQ(Saved(*game), played);
        game->Complete(true);
        EXPECT_TRUE(game->IsCompleted());
        // Frames after the skip must leave the restored bytes alone; otherwise saving would lose
        // the progress made in a whole cabinet.
        Frames(*game, 5);
        EXPECT_EQ(Saved(*game), played);
        // Still the one error from the start: nothing since then has logged another.
        EXPECT_EQ(stage.s.log.Errors().size(), 1u);
        // Closes the game inside the loop, while its stage is still there.
        game.reset();
    }
}

// The location's mini-game manager opens such a cabinet, runs its frames
// and resets, stores it and closes it when its layer is hidden, and opens it
// again, each time with the error logged and nothing else going wrong.
TEST(WeaponCabinetView, TheLocationRunsACabinetWithoutALayer)
{
    using namespace TheGame::WeaponCabinet;
    CabinetStage stage("chip_3/glow_image");
    TheGame::MiniGamesFactory factory;
    // The stored states outlive the game: the second round opens with what the first one left
    // here.
    QuestEngine::MiniGameStateHolder states(stage.Folder("play"));
    QuestEngine::MiniGamesManager manager(stage.s.keeper.get(), stage.s.keeper.get(), nullptr, nullptr, nullptr,
                                          &stage.variables, &states, nullptr, &factory, stage.levelElement.get());
    SceneTools::SceneLayer* owner = stage.Layer(kGameName);
    // Disabled before it is registered, so that the first opening happens inside the loop, when
    // the layer is enabled and the manager updated.
    owner->SetEnabled(false);
    manager.AddConfig(owner, owner, stage.player.get(), kGameName);
    stage.s.log.Clear();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        owner->SetEnabled(true);
        manager.Update(false, false, false);
        auto* game = dynamic_cast<Gameplay*>(manager.GetRunningGame());
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->IsBuilt());
        // The log is not cleared between rounds, so the count equals the round: one error for each
        // opening.
        ASSERT_EQ(stage.s.log.Errors().size(), std::size_t(round));
        EXPECT_EQ(stage.s.log.Errors().back(), L"\nParent scene for minigame 'weapon_cabinet_minigame' not "
                                               L"contained layer 'chip_3/glow_image'!");
        stage.variables.SetVariable(kCanStartVariable, "1");
        VelkorEngine::GUIWindow* slot = game->cabinet->FindLayer("slot_selection_6")->GetTestWindow();
        slot->hover = true;
        stage.Press(true);
        manager.Update(false, false, false);
        stage.Press(false);
        slot->hover = false;
        // Asks for a reset through the variable, then runs five updates with the second argument
        // alternating. The manager must keep the same game object throughout.
        stage.variables.SetVariable("_reset_mini_game", "1");
        for (int i = 0; i < 5; ++i)
            manager.Update(false, i % 2 == 0, false);
        EXPECT_EQ(manager.GetRunningGame(), game);
        // Hiding the layer closes the game at the next update. A state must be stored for it even
        // though the cabinet was never built.
        owner->SetEnabled(false);
        manager.Update(false, false, false);
        EXPECT_EQ(manager.GetRunningGame(), nullptr);
        ASSERT_NE(states.FindState(kGameName), nullptr);
        states.SaveMiniGameStates();
    }
    EXPECT_EQ(stage.s.log.Errors().size(), 2u);
}

// Unlike a layer missing inside the cabinet's own scene, which is logged and survived, a parent
// scene without the layer that hosts the game stops its making with a fatal error.
TEST(WeaponCabinetView, ParentSceneWithoutTheGamesLayerIsFatal)
{
    GameStage stage("", "<weapon_cabinet_minigame type='weapon_cabinet_minigame'/>");
    try {
        Make<TheGame::WeaponCabinet::Gameplay>("weapon_cabinet_minigame", stage);
        FAIL() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"Parent scene for minigame 'weapon_cabinet_minigame' not contained layer "
                                 L"'weapon_cabinet_minigame'!");
    }
}

// ---- rock baskets --------------------------------------------------------------

namespace {

// The smallest scene the rock game builds from without errors: three baskets of five rocks, three
// tongs with a held rock for each, and the zones that take clicks.
std::string BasketLayers()
{
    std::string layers;
    for (const char* basket : {"right", "bottom", "left"}) {
        std::string rocks;
        for (int j = 1; j <= 5; ++j)
            rocks += Box("rock_" + std::to_string(j), 20.0f * float(j), 0, 16, 16);
        layers += Box(basket, 0, 0, 200, 200, "", rocks);
    }
    for (int k = 1; k <= 3; ++k) {
        layers += Box("tongs_" + std::to_string(k), 300, 300, 40, 40);
        layers += Box("rock_tongs_" + std::to_string(k), 300, 300, 16, 16);
    }
    for (const char* control : {"selection_center", "selection_right", "selection_bottom", "selection_left",
                                "active_zone_tong_right", "active_zone_tong_bottom", "active_zone_tong_left"})
        layers += Box(control, 500, 500, 20, 20);
    return layers;
}

} // namespace

// Both type names must give the same class with the same behaviour, so the whole run is repeated
// for each.
TEST(SpidersView, BothTypeNamesMakeTheGameAndTheSkipSolvesIt)
{
    using namespace TheGame::Spiders;
    for (const char* type : {"spiders_minigame", "doors_minigame"}) {
        GameStage stage(BasketLayers(), std::string("<rocks type='") + type + "'/>");
        auto game = Make<Gameplay>(type, stage);
        // The greeting and every change of state, as normal messages.
        EXPECT_EQ(game->model.state, GS_WAIT);
        EXPECT_EQ(stage.s.TakeLines(), (std::vector<std::wstring>{L"Doors minigame constructor says you: Hi!",
                                                                  L"GS_INACTIVE_ONSTART -> GS_WAIT"}));
        EXPECT_EQ(game->rockSprites[0][0]->GetModelAnimation() ? 1 : 0, 1);

        game->Complete(true);
        EXPECT_TRUE(game->WasCompletedBySkip());
        // One second covers both fades. The log below shows the order: fade out, fade in, then
        // complete.
        Frames(*game, 20);
        EXPECT_EQ(game->model.state, GS_SKIP_COMPLETE);
        EXPECT_EQ(stage.s.TakeLines(),
                  (std::vector<std::wstring>{L"ce_rocks minigame: overriden Complete(1)", L"GS_WAIT -> GS_SKIP_FADEOUT",
                                             L"GS_SKIP_FADEOUT -> GS_SKIP_FADEIN",
                                             L"GS_SKIP_FADEIN -> GS_SKIP_COMPLETE"}));
        EXPECT_TRUE(stage.s.log.Errors().empty());
        // The variable tells the scene's scripts that the game ended by the skip.
        EXPECT_EQ(stage.variables.GetVariable("ce_rocks_minigame_state"), "skip_done");
        EXPECT_TRUE(game->model.Solved());
        EXPECT_EQ(game->rockSprites[2][4]->GetAlpha(), 1.0f);
        // Every rock shows its basket's colour: texture frame 1.
        const VelkorEngine::AnimationControl* colour = game->rockSprites[1][2]->GetFrameAnimation();
        // The check of the colour runs only when the sprite has a frame animation.
        if (colour) {
            EXPECT_EQ(colour->frameA, 1u);
        }
    }
}

// The size is 4 + 3 * 52: the common rotation, then 13 integers for each basket, three of its own
// and two for each of its five rocks.
TEST(SpidersView, StateIs160BytesAndReadsBack)
{
    using namespace TheGame::Spiders;
    GameStage stage(BasketLayers(), "<rocks type='doors_minigame'/>");
    auto game = Make<Gameplay>("doors_minigame", stage);
    game->model.baskets[2].rotation = 3;
    game->model.rotation = 2;
    std::vector<uint8_t> bytes = Saved(*game);
    ASSERT_EQ(bytes.size(), 160u);

    auto reopened = Make<Gameplay>("doors_minigame", stage);
    Restore(*reopened, bytes);
    EXPECT_EQ(Saved(*reopened), bytes);
    // Positions are not set by hand but follow from the rotations. In a basket turned by 3, rock 0
    // stands at 3 and rock 4 at (4 + 3) mod 5 = 2.
    EXPECT_EQ(reopened->model.baskets[2].rocks[0].position, 3);
    EXPECT_EQ(reopened->model.baskets[2].rocks[4].position, 2);
    EXPECT_EQ(reopened->model.tongs[0].position, 2);
    // Rock sprites stand at rest at 5 x position, tongs at 10 x position.
    EXPECT_EQ(reopened->rockSprites[2][4]->GetModelAnimation()->frameA, 10u);
    // With the common rotation at 2, the second tongs stand at (1 + 2) mod 3 = 0, hence frame 0.
    EXPECT_EQ(reopened->tongsSprites[1]->GetModelAnimation()->frameA, 0u);

    std::vector<uint8_t> bad = bytes;
    // Offset 120: the common rotation, two whole baskets and the third basket's three own integers
    // come first.
    PutInt(bad, 4 + 52 * 2 + 12, 99); // basket 2, rock 0's state
    auto fresh = Make<Gameplay>("doors_minigame", stage);
    Restore(*fresh, bad);
    // The bytes carry a rotation of 3 for this basket, so 0 means that the state was refused as a
    // whole.
    EXPECT_EQ(fresh->model.baskets[2].rotation, 0);
    // A state cut to 100 of its 160 bytes is refused too, and the rotation of 2 at its start is
    // not picked up.
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + 100);
    Restore(*fresh, shortBytes);
    EXPECT_EQ(fresh->model.rotation, 0);
}

TEST(SpidersView, AMoveReadBackIsShownBeforeAnyRefresh)
{
    // A rock taken into the first tongs: reopened, its basket's place is
    // empty and the tongs show it, holding, from the first frame.
    using namespace TheGame::Spiders;
    GameStage stage(BasketLayers(), "<rocks type='doors_minigame'/>");
    auto game = Make<Gameplay>("doors_minigame", stage);
    // These three fields describe one move and have to agree: the tongs hold a rock, they know its
    // kind, and its place in the basket is marked as taken.
    game->model.tongs[0].state = TongsHolding;
    game->model.tongs[0].heldKind = 9;
    game->model.baskets[0].rocks[0].state = RockTaken;
    const std::vector<uint8_t> bytes = Saved(*game);

    auto reopened = Make<Gameplay>("doors_minigame", stage);
    // Visible before the restore, so the zero alpha afterwards is the work of the restore itself,
    // with no frame run in between.
    EXPECT_EQ(reopened->rockSprites[0][0]->GetAlpha(), 1.0f);
    Restore(*reopened, bytes);
    EXPECT_EQ(reopened->rockSprites[0][0]->GetAlpha(), 0.0f);
    EXPECT_EQ(reopened->rockSprites[0][1]->GetAlpha(), 1.0f);
    EXPECT_EQ(reopened->heldSprites[0]->GetAlpha(), 1.0f);
    EXPECT_EQ(reopened->heldSprites[1]->GetAlpha(), 0.0f);
    if (const VelkorEngine::AnimationControl* frame = reopened->tongsSprites[0]->GetFrameAnimation()) {
        EXPECT_EQ(frame->frameA, 1u);
    }
}

// ---- sub drawer ----------------------------------------------------------------

namespace {

// Seven tiles, each with a picture, a final overlay and a glow, and six buttons. The overlays and
// glows start at alpha 0, so an alpha of 1 seen later was set by the game.
std::string DrawerLayers()
{
    std::string pics;
    std::string layers;
    for (const char* id : {"00", "01", "02", "22", "10", "20", "21"}) {
        pics += Box(std::string("pic_") + id, 0, 0, 50, 50);
        layers += Box(std::string("final_") + id, 0, 0, 50, 50, "alpha='0'");
        layers += Box(std::string("glow_") + id, 0, 0, 50, 50, "alpha='0'");
    }
    layers += Box("pics", 0, 0, 400, 400, "", pics);
    for (int b = 1; b <= 6; ++b)
        layers += Box("button_0" + std::to_string(b), 500, 50.0f * float(b), 30, 30);
    return layers;
}

} // namespace

TEST(SubDrawerView, SkipShowsTheSolvedPicture)
{
    using namespace TheGame::SubDrawer;
    GameStage stage(DrawerLayers(), "<drawer type='toms_office_drawer_minigame'/>");
    auto game = Make<Gameplay>("toms_office_drawer_minigame", stage);
    // Ring 0 places its tiles at the first frames of their direction-0 ranges.
    const VelkorEngine::AnimationControl* tileOnPlace5 = game->tileSprites[kStartBoard[5]]->GetModelAnimation();
    if (tileOnPlace5) {
        EXPECT_EQ(tileOnPlace5->GetCurrentRange(), (std::pair<uint32_t, uint32_t>{20u, 30u}));
    }
    game->Complete(true);
    // The game counts as completed at once, while the solved picture appears only after the
    // fade-out.
    EXPECT_TRUE(game->IsCompleted());
    Frames(*game, 11); // 0.5 s of fade-out
    EXPECT_EQ(game->model.state, StateSolvedPicture);
    EXPECT_TRUE(game->model.Solved());
    // Another half second brings the overlay and glow of each tile to full alpha.
    Frames(*game, 10);
    for (int t = 0; t < kTiles; ++t) {
        EXPECT_EQ(game->overlaySprites[t]->GetAlpha(), 1.0f);
        EXPECT_EQ(game->glowSprites[t]->GetAlpha(), 1.0f);
    }
}

TEST(SubDrawerView, ATurnOfTilesOfOneFrameEndsAtOnce)
{
    // Tiles whose pictures have a single frame have nothing to play; waiting
    // on their animations would stop the game after its first turn.
    using namespace TheGame::SubDrawer;
    GameStage stage(DrawerLayers(), "<drawer type='toms_office_drawer_minigame'/>");
    auto game = Make<Gameplay>("toms_office_drawer_minigame", stage);
    const VelkorEngine::AnimationControl* tile = game->tileSprites[kStartBoard[5]]->GetModelAnimation();
    // The case exists only for single-frame tiles; with longer animations the ring would rightly
    // still be turning after two frames.
    if (!tile || tile->frameCount > 1)
        GTEST_SKIP() << "the stage's tiles are not single-frame pictures";
    for (int r = 0; r < kRings; ++r) {
        game->rings[r]->SetAnimation(true);
        Frames(*game, 2);
        EXPECT_TRUE(game->rings[r]->Finished()) << r;
    }
}

// The state is the board alone, without a count: seven places of four bytes, each holding the
// number of the tile that lies there.
TEST(SubDrawerView, StateIs28BytesAndReadsBack)
{
    using namespace TheGame::SubDrawer;
    GameStage stage(DrawerLayers(), "<drawer type='toms_office_drawer_minigame'/>");
    auto game = Make<Gameplay>("toms_office_drawer_minigame", stage);
    std::vector<uint8_t> bytes = Saved(*game);
    ASSERT_EQ(bytes.size(), 28u);
    // Place 0 starts with tile 6.
    EXPECT_EQ(bytes[0], 6);
    // Four tiles at home: their overlays fade in right after reopening.
    const int32_t fourHome[] = {0, 1, 2, 3, 5, 6, 4};
    // Places 0 to 3 hold their own tiles. Places 4, 5 and 6 hold tiles 5, 6 and 4, so none of
    // those is at home.
    for (int p = 0; p < kTiles; ++p)
        PutInt(bytes, std::size_t(4 * p), fourHome[p]);
    auto reopened = Make<Gameplay>("toms_office_drawer_minigame", stage);
    Restore(*reopened, bytes);
    EXPECT_EQ(Saved(*reopened), bytes);
    // After 0.25 s the overlay of tile 3 is well on its way, while that of tile 4, which lies on
    // place 6, has not begun.
    Frames(*reopened, 5);
    EXPECT_GT(reopened->overlaySprites[3]->GetAlpha(), 0.4f);
    EXPECT_EQ(reopened->overlaySprites[4]->GetAlpha(), 0.0f);

    // Place 1 already holds tile 1, so tile 0 is now missing. Each number is in range, but the
    // board is no arrangement of seven different tiles and the game keeps its starting one.
    PutInt(bytes, 0, 1); // tile 1 twice
    auto fresh = Make<Gameplay>("toms_office_drawer_minigame", stage);
    Restore(*fresh, bytes);
    EXPECT_EQ(fresh->model.board, kStartBoard);
}

// ---- tree trunk ------------------------------------------------------------------

namespace {

// One chip with the layers the game looks up below it. Without `withLines` the whole "lines" group
// is missing, and its six line layers with it.
std::string ChipLayers(const std::string& name, float x, bool withLines = true)
{
    std::string lines;
    for (int k = 1; k <= 6; ++k)
        lines += Box("line_" + std::to_string(k), 0, 0, 64, 56);
    std::string inner = Box("base", 0, 0, 64, 56) + Box("glow", 0, 0, 64, 56) + Box("lite", 0, 0, 64, 56) +
                        Box("selection", 0, 0, 64, 56);
    if (withLines)
        inner += Box("lines", 0, 0, 64, 56, "", lines);
    return Box(name, x, 100, 64, 56, "", inner);
}

// A board of two chips. `side` is the starting rotation in steps of 60 degrees: chip_1 begins at
// 3, or 180 degrees, and chip_2 at 1, or 60 degrees.
const char* const kBoard = "<board><cells><chip_1 side='3'><l>1 3</l></chip_1><chip_2 side='1'><l>10 7</l></chip_2>"
                           "</cells><map><m>0 2 0 0 0 0</m><m>0 0 0 0 1 0</m></map>"
                           "<start cell='1'>1</start><finish cell='2'>7</finish></board>";

struct TrunkStage : GameStage {
    explicit TrunkStage(bool withLines = true)
        : GameStage(ChipLayers("chip_1", 100) + ChipLayers("chip_2", 200, withLines),
                    "<trunk type='tree_trunk' config='trunk.xml'/>")
    {
        // Written before any game is made, because the level entry names this file as the game's
        // config.
        s.WriteData("trunk.xml", kBoard);
    }
};

} // namespace

TEST(TreeTrunkView, WaitsForTheSceneThenTheSkipTurnsEveryChipHome)
{
    using namespace TheGame::TreeTrunk;
    TrunkStage stage;
    auto game = Make<Gameplay>("tree_trunk", stage);
    EXPECT_TRUE(game->softReset);
    EXPECT_FALSE(game->active);
    EXPECT_EQ(game->model->cells[0].angle, 180.0f);
    // Without the start variable, frames alone do not make the game active.
    Frames(*game, 3);
    EXPECT_FALSE(game->active);
    stage.variables.SetVariable(kCanStartVariable, "1");
    game->Refresh(false);
    EXPECT_TRUE(game->active);

    game->Complete(true);
    Frames(*game, 10);
    // Home is rotation 0, but the chips reach it by turning onward to a full 360 degrees, chip_1
    // from 180 and chip_2 from 60, not by going back to 0. They are locked there.
    for (const CellModel& cell : game->model->cells) {
        EXPECT_EQ(cell.rotation, 0);
        EXPECT_EQ(cell.angle, 360.0f);
        EXPECT_TRUE(cell.locked);
    }
    EXPECT_FALSE(game->active); // completed and still
    // The base is drawn turned a full circle: at its own place and size
    // (the two stretch factors multiply to 0.99998).
    const VelkorEngine::Matrix4& m = game->cells[1]->base->GetControl()->customMatrix;
    // The matrix must give chip_2's x of 200, its width of 64 and no remaining slant. The stretch
    // factors leave about 63.9987 for the width, which the tolerance of 0.01 allows.
    EXPECT_NEAR(m[3], 200.0f, 0.01f);
    EXPECT_NEAR(m[0], 64.0f, 0.01f);
    EXPECT_NEAR(m[1], 0.0f, 0.01f);
}

TEST(TreeTrunkView, RotationsAreTheStateAndSoftResetTurnsBack)
{
    using namespace TheGame::TreeTrunk;
    TrunkStage stage;
    auto game = Make<Gameplay>("tree_trunk", stage);
    std::vector<uint8_t> bytes = Saved(*game);
    // Four bytes for each of the two chips, holding the rotation and not the angle.
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[4], 1);
    // Rotation 5 comes back as 5 * 60 = 300 degrees.
    PutInt(bytes, 0, 5);
    auto reopened = Make<Gameplay>("tree_trunk", stage);
    Restore(*reopened, bytes);
    EXPECT_EQ(reopened->model->cells[0].angle, 300.0f);
    EXPECT_EQ(Saved(*reopened), bytes);
    // The soft reset does not jump: it starts a turn towards the board's starting angle of 180,
    // not the restored 300.
    reopened->SoftReset();
    EXPECT_TRUE(reopened->model->cells[0].turning);
    EXPECT_EQ(reopened->model->cells[0].targetAngle, 180.0f);

    // Rotations run from 0 to 5, so 6 is out of range. The first chip's valid 5 is dropped with
    // it, which leaves that chip at its starting 3.
    PutInt(bytes, 4, 6);
    auto fresh = Make<Gameplay>("tree_trunk", stage);
    Restore(*fresh, bytes);
    EXPECT_EQ(fresh->model->cells[0].rotation, 3);
}

// A chip without its line pictures is still playable: the game is made, logs the lack and runs on.
TEST(TreeTrunkView, MissingChipLayerIsLoggedAndTheGameGoesOn)
{
    TrunkStage stage(false);
    auto game = Make<TheGame::TreeTrunk::Gameplay>("tree_trunk", stage);
    const std::vector<std::wstring> errors = stage.s.log.Errors();
    // Six line layers are missing, but just the first one looked up is reported.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"\nParent scene for minigame 'TreeTrunk' not contained layer 'chip_2/lines/line_1'!");
    EXPECT_EQ(game->cells[1]->lines[0], nullptr);
    stage.variables.SetVariable(TheGame::TreeTrunk::kCanStartVariable, "1");
    // With the game started, these frames run over the chip whose line pointer is null.
    Frames(*game, 3);
}
