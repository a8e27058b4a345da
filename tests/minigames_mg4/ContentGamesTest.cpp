// The sample content of the six games: each game's entry of the sample
// level, made by the factory over the puzzle hall's close-up that hosts it
// (from content/data), reaches its solved state by the skip, and the tree trunk's board is solved at the
// skip's rotation 0.
#include "game/minigames/spiders/SpidersGameplay.h"
#include "game/minigames/sub_drawer/SubDrawerGameplay.h"
#include "game/minigames/treasury/TreasuryGameplay.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"
#include "minigames_mg4/ContentStage.h"

#include <gtest/gtest.h>

using contentstage::ContentStage;

TEST(MiniGameContent, Treasury)
{
    ContentStage stage("treasury_minigame", "treasury", {"data\\scenes\\minigames\\treasury\\treasury.xml"});
    auto* game = dynamic_cast<TheGame::TreasuryMinigame::Gameplay*>(stage.Make("treasury_minigame"));
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->caps.size(), 6u);
    stage.Frames(1);
    for (const auto& link : game->model->links)
        EXPECT_TRUE(link.glowing); // the ring starts tangled
    game->Complete(true);
    stage.Frames(12);
    for (const auto& link : game->model->links)
        EXPECT_FALSE(link.glowing); // and is laid out flat after the skip
}

TEST(MiniGameContent, WeaponCabinet)
{
    ContentStage stage("weapon_cabinet_minigame", "weapon_cabinet", {TheGame::WeaponCabinet::kCabinetScene});
    auto* game = dynamic_cast<TheGame::WeaponCabinet::Gameplay*>(stage.Make("weapon_cabinet_minigame"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->lockPart1->GetAlpha(), 0.0f); // the lock parts wait for their variables
    stage.variables.SetVariable(TheGame::WeaponCabinet::kCanStartVariable, "1");
    stage.Frames(2);
    game->Complete(true);
    stage.Frames(60);
    EXPECT_EQ(game->model->state, TheGame::WeaponCabinet::StateClosing);
}

TEST(MiniGameContent, SpidersSubDrawerAndTreeTrunk)
{
    {
        ContentStage stage("doors_minigame", "spiders");
        auto* game = dynamic_cast<TheGame::Spiders::Gameplay*>(stage.Make("doors_minigame"));
        ASSERT_NE(game, nullptr);
        game->Complete(true);
        stage.Frames(20);
        EXPECT_TRUE(game->model.Solved());
        EXPECT_EQ(stage.variables.GetVariable("ce_rocks_minigame_state"), "skip_done");
    }
    {
        ContentStage stage("toms_office_drawer_minigame", "sub_drawer");
        auto* game = dynamic_cast<TheGame::SubDrawer::Gameplay*>(stage.Make("toms_office_drawer_minigame"));
        ASSERT_NE(game, nullptr);
        game->Complete(true);
        stage.Frames(20);
        EXPECT_TRUE(game->model.Solved());
    }
    {
        ContentStage stage("tree_trunk", "tree_trunk", {"data\\scenes\\minigames\\tree_trunk\\tree_trunk.xml"});
        auto* game = dynamic_cast<TheGame::TreeTrunk::Gameplay*>(stage.Make("tree_trunk"));
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(stage.s.log.Errors().empty());
        stage.variables.SetVariable(TheGame::TreeTrunk::kCanStartVariable, "1");
        stage.Frames(2);
        EXPECT_FALSE(game->IsCompleted()); // the start turns break the path
        // The chips turned home by hand (not locked): the flow solves the board.
        ASSERT_TRUE(game->model->Load({0, 0, 0}));
        TheGame::TreeTrunk::FrameOutput out;
        game->model->CheckConnections(out);
        EXPECT_TRUE(out.completeSolved);
    }
}

// The player's solution completes the game in the next frame, with the
// game's lines in the log.
TEST(MiniGameContent, SpidersSolvedByThePlayer)
{
    using namespace TheGame::Spiders;
    ContentStage stage("doors_minigame", "spiders");
    auto* game = dynamic_cast<Gameplay*>(stage.Make("doors_minigame"));
    ASSERT_NE(game, nullptr);
    std::array<int32_t, kSavedInts> saved = game->model.Save();
    for (int i = 0; i < kBaskets; ++i)
        for (int j = 0; j < kRocksPerBasket; ++j)
            saved[size_t(1 + i * 13 + 3 + j * 2 + 1)] = kBasketRows[i].solvedKinds[j];
    ASSERT_TRUE(game->model.Load(saved));
    stage.s.log.Clear();
    stage.Frames(1);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_EQ(stage.s.log.Texts(VelkorEngine::MessageNormal),
              (std::vector<std::wstring>{L"GS_WAIT -> GS_COMPLETED",
                                         L"ce_rocks minigame: All baskets arranged. Now calling Complete(false)",
                                         L"ce_rocks minigame: overriden Complete(0)"}));
    EXPECT_TRUE(stage.s.log.Errors().empty());
}

TEST(MiniGameContent, ScriptStubEntryAndScene)
{
    ContentStage stage("lighthouse_lamp", "script_stub");
    QuestEngine::MiniGameBase* game = stage.Make("lighthouse_lamp");
    ASSERT_NE(game, nullptr);
    stage.Frames(2);
    EXPECT_FALSE(game->IsCompleted());
    stage.variables.SetVariable("lighthouse_lamp_lit", "1");
    stage.Frames(1);
    EXPECT_TRUE(game->IsCompleted());
}
