// The mahjong game drawn through the real OpenGL device (headless) over the
// sample content: the background scene, the board of the default layout with
// its overlays, and the same board once a pair is flying to the tray,
// compared with reference pictures.
#include "scene_tools_golden/SceneGoldenStack.h"
#include "support/GoldenImage.h"

#include "engine/core/Math.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game_tools/resources/DataKeeper.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

namespace {

class MahjongGolden : public scenegolden::SceneGoldenStack {
protected:
    void SetUp() override
    {
        SceneTools::RegisterScriptBinding();
        SceneGoldenStack::SetUp();
        gui->SetVirtualSize(1366.0f, 768.0f);
        VelkorEngine::SetRandomSeed(1235);
        keeper = std::make_unique<GameTools::DataKeeper>();
        keeper->Load("data\\mahjong\\resources.xml", true);
    }
    void TearDown() override
    {
        game.reset();
        keeper.reset();
        SceneGoldenStack::TearDown();
    }
    // The content build's data folder: the pictures are generated there.
    std::string DataRoot() const override { return VELKOR_GAME_FOLDER; }

    void Open(const std::string& text)
    {
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"level.xml", config);
        game = std::make_unique<TheGame::Mahjong::Gameplay>(gui->GetRootWindow(), keeper.get(), nullptr, &variables,
                                                            nullptr, config.get());
    }

    std::unique_ptr<GameTools::DataKeeper> keeper;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<GameTools::XMLNode<char>> config;
    std::unique_ptr<TheGame::Mahjong::Gameplay> game;
};

TEST_F(MahjongGolden, BoardAndPairFlightMatchTheReferences)
{
    Open("<mahjong_hall/>");
    timers->frameTime = 0.1f;
    game->Refresh(false);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(goldenimage::CompareWithReference(Draw(), "mahjong_board"), "");

    // A pair taken: both tiles on their way to the tray with the bursts.
    auto pair = game->board.HintPair();
    ASSERT_EQ(pair.size(), 2u);
    game->board.Step(0.0f, true, [&](const TheGame::Mahjong::Tile& t) { return &t == pair[0]; });
    game->board.Step(0.0f, true, [&](const TheGame::Mahjong::Tile& t) { return &t == pair[1]; });
    ASSERT_EQ(game->board.state, TheGame::Mahjong::PlayState::PairFlight);
    timers->frameTime = 0.3f;
    game->Refresh(false);
    EXPECT_EQ(goldenimage::CompareWithReference(Draw(), "mahjong_pair_flight"), "");
}

TEST_F(MahjongGolden, ExtrasBoardMatchesTheReference)
{
    Open("<extras mahjong_layout_file_name='extras\\01.xml'/>");
    timers->frameTime = 0.1f;
    game->Refresh(false);
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(goldenimage::CompareWithReference(Draw(), "mahjong_extras_board"), "");
}

} // namespace
