// The puzzle games of the sample content opened over their scenes from the
// built data folder through the factory, drawn headless through the real
// OpenGL device after a few frames and compared with a reference picture,
// then skipped to their solved state.
#include "scene_tools_golden/SceneGoldenStack.h"
#include "support/GoldenImage.h"

#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/SpriteManager.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

class MiniGameStack : public scenegolden::SceneGoldenStack {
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

    // Opens the game over its scene and runs it at ten frames a second.
    void Open(const GameCase& c)
    {
        hoverPass = c.hoverPass;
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
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (hoverPass)
                GameTools::SpriteManager::instance->UpdateHover();
            player->Update();
            game->Refresh(false);
        }
    }

    bool hoverPass = false;
    std::unique_ptr<GameTools::DataKeeper> keeper;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<GameTools::XMLNode<char>> config;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
};

class MiniGameGolden : public MiniGameStack, public testing::WithParamInterface<GameCase> {};

TEST_P(MiniGameGolden, OpensDrawsAndIsSolvedBySkip)
{
    const GameCase& c = GetParam();
    Open(c);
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

// The solved jigsaw shows its source picture the right way up: every piece
// settles where its part of the picture belongs. The picture fills the
// lower-left 448 x 192 pixels of the pieces' 512 x 256 texture and lies in
// the frame with its top-left corner at (300, 276) from the screen's top.
TEST_F(MiniGameStack, SolvedJigsawShowsItsPictureUpright)
{
    Open(kGames[0]);
    Frames(2);
    game->Complete(true);
    Frames(120);
    ASSERT_TRUE(game->IsCompleted());
    ASSERT_TRUE(NothingWorseThanWarnings());
    // The placed pieces keep the low draw layers of their places in the
    // picture; here they are lifted over the scene's table and frame so that
    // the picture they make is what is drawn.
    std::size_t lifted = 0;
    std::function<void(VelkorEngine::GUIWindow*)> lift = [&](VelkorEngine::GUIWindow* window) {
        if (window->children.size() == 42) {
            for (VelkorEngine::GUIWindow* piece : window->children) {
                piece->SetLayer(piece->layer + 1000);
                ++lifted;
            }
            return;
        }
        for (VelkorEngine::GUIWindow* child : window->children)
            lift(child);
    };
    lift(gui->GetRootWindow());
    ASSERT_EQ(lifted, 42u);
    const goldenimage::Picture frame = Draw();
    goldenimage::Picture source;
    ASSERT_TRUE(goldenimage::ReadPng(DataRoot() + "/data/scenes/minigames/puzzle/layers.png", source));
    ASSERT_EQ(source.width, 512u);
    ASSERT_EQ(source.height, 256u);

    // Each frame pixel covers about 5 x 5 GUI units: it is compared with the
    // mean of the source pixels under it.
    const double scale = 1024.0 / frame.width;
    double difference = 0.0;
    int compared = 0;
    for (uint32_t fy = 0; fy < frame.height; ++fy)
        for (uint32_t fx = 0; fx < frame.width; ++fx) {
            const double left = fx * scale - 300.0, top = fy * scale - 276.0;
            if (left < 0.0 || top < 0.0 || left + scale > 448.0 || top + scale > 192.0)
                continue;
            double mean[3] = {};
            int count = 0;
            for (int sy = int(top) + 1; sy < int(top + scale); ++sy)
                for (int sx = int(left) + 1; sx < int(left + scale); ++sx, ++count)
                    for (int k = 0; k < 3; ++k)
                        mean[k] += source.rgba[(size_t(sy + 64) * source.width + size_t(sx)) * 4 + size_t(k)];
            for (int k = 0; k < 3; ++k)
                difference +=
                    std::abs(mean[k] / count - frame.rgba[(size_t(fy) * frame.width + fx) * 4 + size_t(k)]);
            ++compared;
        }
    ASSERT_GT(compared, 2000);
    EXPECT_LT(difference / (3.0 * compared), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Games, MiniGameGolden, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<GameCase>& info) { return std::string(info.param.folder); });

} // namespace
