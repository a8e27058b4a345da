// The sample content of the six games: each game's entry of the sample
// level, made by the factory over the puzzle hall's close-up that hosts it
// (from content/data), reaches its solved state by the skip, and the tree trunk's board is solved at the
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
#include "support/HallGames.h"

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
    // Copies the level file, the puzzle hall's close-up that hosts the game
    // `name` with its scripts and the hall's resources, the resources of the
    // game's pictures (below data\scenes\minigames\`folder`) and the game's
    // own data files (`extraFiles`, data paths) into the test's data folder,
    // and plays the close-up. The generated pictures, packs and models are
    // not there: only what the sources hold is read.
    ContentStage(const std::string& name, const std::string& folder, const std::vector<std::string>& extraFiles = {})
    {
        s.timers.frameTime = 0.05f;
        const std::string levels = ReadContent(hallgames::kLevelsFile);
        GameTools::XMLParser().ParseBuffer(levels.data(), levels.size(), L"levels.xml", root);
        hall = hallgames::Find(*root, name);
        EXPECT_FALSE(hall.entry == nullptr || hall.sceneFile.empty()) << name << " is no game of a level's close-up";
        const std::string sceneText = ReadContent(hall.ScenePath());
        std::unique_ptr<QuestEngine::XMLNodeA> scene;
        GameTools::XMLParser().ParseBuffer(sceneText.data(), sceneText.size(), L"scene", scene);
        const std::vector<std::string> resources = {"data\\scenes\\" + hall.sceneFolder + "\\resources.xml",
                                                    "data\\scenes\\minigames\\" + folder + "\\resources.xml"};
        std::vector<std::string> files = resources;
        files.push_back(hall.ScenePath());
        if (const QuestEngine::XMLNodeA* scripts = scene ? scene->GetChild("scripts") : nullptr)
            for (const QuestEngine::XMLNodeA* script : scripts->GetChildren())
                if (const char* file = script->GetAttribute("file_name"))
                    files.push_back("data\\scenes\\" + hall.sceneFolder + "\\" + file);
        files.insert(files.end(), extraFiles.begin(), extraFiles.end());
        for (const std::string& file : files)
            s.WriteData(file, ReadContent(file));
        for (const std::string& file : resources)
            s.keeper->Load(file, true);
        player = s.Player(hall.ScenePath(), &variables);
        player->Start();
    }

    QuestEngine::MiniGameBase* Make(const std::string& name)
    {
        // The game lives in the layer of the close-up that names it.
        SceneTools::SceneLayer* host = hallgames::HostLayer(*player, name);
        EXPECT_NE(host, nullptr) << name;
        if (hall.entry == nullptr || host == nullptr)
            return nullptr;
        const QuestEngine::MiniGameCreationContext context =
            hallgames::Context(hall, *player, *host, s.keeper.get(), &variables);
        game.reset(TheGame::MiniGamesFactory().Create(hall.entry->GetAttribute("type"), context));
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
    hallgames::HallGame hall;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
};

} // namespace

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
