// The puzzle hall's close-ups of the treasury, weapon cabinet, rock baskets,
// sub drawer and tree trunk drawn through the real OpenGL device (headless)
// with their games running on them, compared with reference pictures: the
// chains the treasury lays between its caps, the chips the tree trunk turns
// in its stretched space, the drawer's tiles on their start board, and the
// solved states the skips reach.
#include "scene_tools_golden/SceneGoldenStack.h"
#include "support/GoldenImage.h"
#include "support/HallGames.h"

#include "engine/animation/AnimationControl.h"
#include "engine/gui_text/GUIFontTool.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game/minigames/spiders/SpidersGameplay.h"
#include "game/minigames/sub_drawer/SubDrawerGameplay.h"
#include "game/minigames/treasury/TreasuryGameplay.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/resources/DataKeeper.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

namespace {

class GameGolden : public scenegolden::SceneGoldenStack {
protected:
    void SetUp() override
    {
        SceneTools::RegisterScriptBinding();
        SceneGoldenStack::SetUp();
        // The hall's close-ups are laid out on the 1024 x 768 play area.
        gui->SetVirtualSize(1024.0f, 768.0f);
        timers->frameTime = 0.05f;
        // The game's fonts, which the close-ups' labels are written in.
        fonts = std::make_unique<GUITools::GUIFontTool>();
    }
    void TearDown() override
    {
        game.reset();
        player.reset();
        resources.reset();
        fonts.reset();
        SceneGoldenStack::TearDown();
    }
    // The data folder the content build makes beside the game, with its
    // generated pictures (the rocks of the baskets among them).
    std::string DataRoot() const override { return std::string(VELKOR_TEST_BUILD_DIR) + "/game"; }

    // Plays the puzzle hall's close-up of the game `name` with the level's
    // resources and makes the game from its entry of the level file in the
    // layer that hosts it, as the hall does.
    template <class Game>
    Game* Open(const std::string& name)
    {
        GameTools::XMLParser().LoadFile(hallgames::kLevelsFile, levels);
        const hallgames::HallGame hall = hallgames::Find(*levels, name);
        EXPECT_FALSE(hall.entry == nullptr || hall.sceneFile.empty()) << name << " is no game of a level's close-up";
        if (hall.entry == nullptr || hall.sceneFile.empty())
            return nullptr;
        resources = std::make_unique<GameTools::DataKeeper>();
        player = hallgames::PlayCloseUp(hall, *resources, gui->GetRootWindow(), &variables);
        SceneTools::SceneLayer* host = hallgames::HostLayer(*player, name);
        EXPECT_NE(host, nullptr) << hall.ScenePath() << " has no layer that hosts " << name;
        if (host == nullptr)
            return nullptr;
        const QuestEngine::MiniGameCreationContext context =
            hallgames::Context(hall, *player, *host, resources.get(), &variables);
        game.reset(TheGame::MiniGamesFactory().Create(hall.entry->GetAttribute("type"), context));
        return dynamic_cast<Game*>(game.get());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            player->Update();
            game->Refresh(false);
        }
    }
    std::string Picture(const std::string& reference)
    {
        const goldenimage::Picture frame = Draw();
        EXPECT_EQ(frame.width, scenegolden::kWidth);
        return goldenimage::CompareWithReference(frame, reference);
    }

    std::unique_ptr<GUITools::GUIFontTool> fonts;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<GameTools::DataKeeper> resources;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<hallgames::XMLNodeA> levels;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
};

TEST_F(GameGolden, TreasuryChainsTangledThenLaidOut)
{
    auto* treasury = Open<TheGame::TreasuryMinigame::Gameplay>("treasury_minigame");
    ASSERT_NE(treasury, nullptr);
    Frames(1);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(Picture("treasury_tangled"), "");
    treasury->Complete(true);
    Frames(12);
    EXPECT_EQ(Picture("treasury_laid_out"), "");
}

TEST_F(GameGolden, TreeTrunkChipsTurnedThenHome)
{
    auto* trunk = Open<TheGame::TreeTrunk::Gameplay>("tree_trunk");
    ASSERT_NE(trunk, nullptr);
    variables.SetVariable(TheGame::TreeTrunk::kCanStartVariable, "1");
    // Half way through a turn of the middle chip, from 240 to 300 degrees.
    trunk->model->StartTurn(trunk->model->cells[1], 300.0f);
    Frames(3);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(Picture("tree_trunk_turning"), "");
    trunk->Complete(true);
    Frames(10);
    EXPECT_EQ(Picture("tree_trunk_home"), "");
}

TEST_F(GameGolden, WeaponCabinetSolvedAndLit)
{
    auto* cabinet = Open<TheGame::WeaponCabinet::Gameplay>("weapon_cabinet_minigame");
    ASSERT_NE(cabinet, nullptr);
    variables.SetVariable(TheGame::WeaponCabinet::kLockPartVariable, "1");
    variables.SetVariable(TheGame::WeaponCabinet::kLockPart2Variable, "1");
    variables.SetVariable(TheGame::WeaponCabinet::kCanStartVariable, "1");
    Frames(2);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(Picture("weapon_cabinet_start"), "");
    cabinet->Complete(true);
    Frames(30);
    EXPECT_EQ(Picture("weapon_cabinet_lit"), "");
}

TEST_F(GameGolden, RockBasketsAndDrawerAfterTheirSkips)
{
    {
        auto* baskets = Open<TheGame::Spiders::Gameplay>("doors_minigame");
        ASSERT_NE(baskets, nullptr);
        baskets->Complete(true);
        Frames(3); // mid fade-out
        ASSERT_TRUE(NothingWorseThanWarnings());
        EXPECT_EQ(Picture("rock_baskets_fading"), "");
        game.reset();
        player.reset();
    }
    {
        auto* drawer = Open<TheGame::SubDrawer::Gameplay>("toms_office_drawer_minigame");
        ASSERT_NE(drawer, nullptr);
        // The start board: every tile away from home, its piece upright.
        Frames(2);
        ASSERT_TRUE(NothingWorseThanWarnings());
        EXPECT_EQ(Picture("sub_drawer_start"), "");
        // Drawn without the text catalogue, the close button's label reads
        // "***", which the font lacks: only the skip's own messages count.
        log->ClearNewMessages();
        drawer->Complete(true);
        Frames(20);
        ASSERT_TRUE(NothingWorseThanWarnings());
        EXPECT_EQ(Picture("sub_drawer_solved"), "");
    }
}

} // namespace
