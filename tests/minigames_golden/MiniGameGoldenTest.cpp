// The puzzle games of the sample content opened over their scenes from the
// built data folder through the factory, drawn headless through the real
// OpenGL device after a few frames and compared with a reference picture,
// then skipped to their solved state.
#include "scene_tools_golden/SceneGoldenStack.h"
#include "support/GoldenImage.h"

#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/SpriteManager.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

struct GameCase {
    const char* folder;
    const char* type;
    const char* config;
    // The GUI's hover pass runs each frame, stepping the texture-pack frame
    // animations of the games that use them.
    bool hoverPass;
};

const GameCase kGames[] = {
    {"puzzle", "puzzle", "<lighthouse_jigsaw><config layout_file_name='data\\mini_games\\puzzle\\layout.xml'/></lighthouse_jigsaw>",
     false},
    {"color_map", "color_map", "<lighthouse_colour_map/>", false},
    {"alchemist_ritual", "alchemist_ritual", "<lighthouse_alchemist_ritual/>", false},
    {"bonfire", "bonfire", "<lighthouse_bonfire/>", false},
    {"circuit", "second_floor_minigame", "<lighthouse_circuit/>", false},
    {"colony_of_ants", "university_hallway_ants_minigame", "<lighthouse_ants/>", false},
    {"elements_barrier", "lynn_barrier_minigame", "<lighthouse_barrier/>", false},
    {"galley", "ce_puzzle_map", "<lighthouse_galley/>", true},
    {"military_base_door", "ce_military_base", "<lighthouse_base_door/>", true},
    {"platform_switcher", "ce_wharf_sub_puzzle_gate", "<lighthouse_platform_switcher/>", true},
    {"portal_emitter", "disjoint_path_the_way", "<lighthouse_portal_emitter/>", true},
    {"refueller_pump_lid", "refueller_pump_lid",
     "<lighthouse_pump_lid config_file_name='data\\mini_games\\refueller_pump_lid\\lid.xml'/>", true},
    {"runes_on_the_floor", "lynns_room_minigame", "<lighthouse_runes/>", true},
    {"temple_gate", "temple_gate", "<lighthouse_temple_gate/>", true},
};

// Named by its scene folder in test output.
void PrintTo(const GameCase& c, std::ostream* out)
{
    *out << c.folder;
}

class MiniGameGolden : public scenegolden::SceneGoldenStack, public testing::WithParamInterface<GameCase> {
protected:
    void SetUp() override
    {
        SceneTools::RegisterScriptBinding();
        SceneGoldenStack::SetUp();
        gui->SetVirtualSize(1024.0f, 768.0f);
    }
    void TearDown() override
    {
        game.reset();
        player.reset();
        keeper.reset();
        SceneGoldenStack::TearDown();
    }
    // The data folder the content build makes beside the game, with its
    // generated pictures and texture packs.
    std::string DataRoot() const override { return std::string(VELKOR_TEST_BUILD_DIR) + "/game"; }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (GetParam().hoverPass)
                GameTools::SpriteManager::instance->UpdateHover();
            player->Update();
            game->Refresh(false);
        }
    }

    std::unique_ptr<GameTools::DataKeeper> keeper;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<GameTools::XMLNode<char>> config;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
};

TEST_P(MiniGameGolden, OpensDrawsAndIsSolvedBySkip)
{
    const GameCase& c = GetParam();
    const std::string folder = std::string("data\\scenes\\minigames\\") + c.folder + "\\";
    keeper = std::make_unique<GameTools::DataKeeper>();
    keeper->Load(folder + "resources.xml", true);
    player = std::make_unique<SceneTools::ScenePlayer>(nullptr, folder + "scene.xml", keeper.get(),
                                                       gui->GetRootWindow(), nullptr, &variables, nullptr, nullptr,
                                                       false);
    player->Start();
    const std::string element = c.config;
    GameTools::XMLParser().ParseBuffer(element.data(), element.size(), L"levels.xml", config);
    QuestEngine::MiniGameCreationContext context;
    context.levelResources = keeper.get();
    context.scenePlayer = player.get();
    context.variables = &variables;
    context.element = config.get();
    context.ownerWindow = gui->GetRootWindow();
    TheGame::MiniGamesFactory factory;
    game.reset(factory.Create(c.type, context));
    variables.SetVariable("activate_horse_puzzle", "1");
    timers->frameTime = 0.1f;
    Frames(8);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_FALSE(game->IsCompleted());
    const goldenimage::Picture frame = Draw();
    EXPECT_EQ(goldenimage::CompareWithReference(frame, std::string("minigame_") + c.folder), "");

    // Some games complete at the end of their skip animation.
    game->Complete(true);
    for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
        Frames(1);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(Games, MiniGameGolden, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<GameCase>& info) { return std::string(info.param.folder); });

} // namespace
