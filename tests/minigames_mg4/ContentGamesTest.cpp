// The sample content of the six games: each game's entry of the sample
// level, made by the factory over its scene from content/data, reaches its
// solved state by the skip, and the tree trunk's board is solved at the
// skip's rotation 0.
#include "engine/core/Helpers.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game/minigames/spiders/SpidersGameplay.h"
#include "game/minigames/sub_drawer/SubDrawerGameplay.h"
#include "game/minigames/treasury/TreasuryGameplay.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadContent(const std::string& relative)
{
    std::string path = std::string(VELKOR_TEST_SOURCE_DIR) + "/content/" + relative;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << relative;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct ContentStage {
    // Copies the level file, the game's folder files and its resources into
    // the test's data folder and plays the scene.
    ContentStage(const std::string& folder, const std::vector<std::string>& files)
    {
        s.timers.frameTime = 0.05f;
        for (const std::string& file : files)
            s.WriteData("data\\scenes\\" + folder + "\\" + file, ReadContent("data/scenes/" + folder + "/" + file));
        s.keeper->Load("data\\scenes\\" + folder + "\\resources.xml", true);
        player = s.Player("data\\scenes\\" + folder + "\\scene.xml", &variables);
        player->Start();
        const std::string levels = ReadContent("data/levels/levels.xml");
        GameTools::XMLParser().ParseBuffer(levels.data(), levels.size(), L"levels.xml", root);
    }

    QuestEngine::MiniGameBase* Make(const std::string& name)
    {
        // The level whose mini-game list holds the game.
        const QuestEngine::XMLNodeA* element = nullptr;
        for (const QuestEngine::XMLNodeA* stage : root->GetChildren())
            for (const QuestEngine::XMLNodeA* level : stage->GetChildren())
                if (const QuestEngine::XMLNodeA* list = level->GetChild("mini_games"); list && !element)
                    element = list->GetChild(name.c_str());
        EXPECT_NE(element, nullptr) << name;
        QuestEngine::MiniGameCreationContext context;
        context.levelResources = s.keeper.get();
        context.scenePlayer = player.get();
        context.variables = &variables;
        context.element = element;
        context.ownerWindow = s.gui->GetRootWindow();
        // The layer that hosts the game names it.
        bool hosted = false;
        for (const char* path : {"backdrop", "weapon_cabinet_minigame"})
            if (SceneTools::SceneLayer* layer = player->FindLayer(path))
                if (const char* hostedName = layer->GetElement() ? layer->GetElement()->GetAttribute("mini_game_name") : nullptr)
                    hosted = hosted || name == hostedName;
        EXPECT_TRUE(hosted) << name;
        game.reset(TheGame::MiniGamesFactory().Create(element->GetAttribute("type"), context));
        return game.get();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            game->Refresh(false);
    }

    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<QuestEngine::XMLNodeA> root;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
};

} // namespace

TEST(MiniGameContent, Treasury)
{
    ContentStage stage("minigames\\treasury", {"scene.xml", "resources.xml", "treasury.xml"});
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
    ContentStage stage("minigames\\weapon_cabinet", {"scene.xml", "resources.xml"});
    stage.s.WriteData(TheGame::WeaponCabinet::kCabinetScene,
                      ReadContent("data/scenes/cargo_hold_sub_weapon_cabinet/weapon_cabinet_minigame.xml"));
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
        ContentStage stage("minigames\\spiders", {"scene.xml", "resources.xml"});
        auto* game = dynamic_cast<TheGame::Spiders::Gameplay*>(stage.Make("doors_minigame"));
        ASSERT_NE(game, nullptr);
        game->Complete(true);
        stage.Frames(20);
        EXPECT_TRUE(game->model.Solved());
        EXPECT_EQ(stage.variables.GetVariable("ce_rocks_minigame_state"), "skip_done");
    }
    {
        ContentStage stage("minigames\\sub_drawer", {"scene.xml", "resources.xml"});
        auto* game = dynamic_cast<TheGame::SubDrawer::Gameplay*>(stage.Make("toms_office_drawer_minigame"));
        ASSERT_NE(game, nullptr);
        game->Complete(true);
        stage.Frames(20);
        EXPECT_TRUE(game->model.Solved());
    }
    {
        ContentStage stage("minigames\\tree_trunk", {"scene.xml", "resources.xml", "tree_trunk.xml"});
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
    ContentStage stage("minigames\\spiders", {"scene.xml", "resources.xml"});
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
    ContentStage stage("minigames\\script_stub", {"scene.xml", "resources.xml", "scene.lua"});
    QuestEngine::MiniGameBase* game = stage.Make("lighthouse_lamp");
    ASSERT_NE(game, nullptr);
    stage.Frames(2);
    EXPECT_FALSE(game->IsCompleted());
    stage.variables.SetVariable("lighthouse_lamp_lit", "1");
    stage.Frames(1);
    EXPECT_TRUE(game->IsCompleted());
}
