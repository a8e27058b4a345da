// The extras window's mahjong maker over the sample content: the layout the
// window names is the one played, in the game's extras mode, and the game's
// own close button reaches the window.
#include "game/minigames/mahjong/ExtrasMahjong.h"

#include "engine/xml/XMLNode.h"
#include "game_tools/resources/DataKeeper.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ExtrasMahjong, TheMakerPlaysTheNamedLayoutInExtrasMode)
{
    scenetest::SceneServices s;
    std::filesystem::create_directories(s.folder.Path() + "/data");
    // The sample content is copied with its subfolders, so the game reads a private copy below the
    // test's own data folder.
    std::filesystem::copy(std::string(VELKOR_GAME_FOLDER) + "/data/mahjong", s.folder.Path() + "/data/mahjong",
                          std::filesystem::copy_options::recursive);
    // The resources are loaded before the game is made, because the context hands it this keeper.
    s.keeper->Load("data\\mahjong\\resources.xml", true);
    SceneTools::SceneVariableManager variables;
    GameTools::XMLNode<char> config("extras", nullptr);
    config.SetAttribute("mahjong_layout_file_name", "extras\\01.xml", true);

    TheGame::ExtrasMahjongContext context;
    context.window = s.gui->GetRootWindow();
    context.resources = s.keeper.get();
    context.variables = &variables;
    context.config = &config;
    std::unique_ptr<TheGame::ExtrasMahjong> game = TheGame::Mahjong::MakeExtrasMahjong(context);
    ASSERT_NE(game, nullptr);
    // A cast to a reference throws when the maker returned another type, so no null check is
    // needed before gameplay is used.
    auto& gameplay = dynamic_cast<TheGame::Mahjong::ExtrasGame&>(*game).game;
    EXPECT_TRUE(gameplay.isExtras);
    EXPECT_EQ(gameplay.layoutFileName, "extras\\01.xml");
    EXPECT_GT(gameplay.board.tileCount, 0u) << "the layout of the sample's extras folder";
    EXPECT_FALSE(game->IsBoardEmpty());
    EXPECT_FALSE(game->IsCloseRequested());
    // Setting the board's flag stands in for a press of its close button; the window sees it only
    // through IsCloseRequested.
    gameplay.board.closeRequested = true;
    EXPECT_TRUE(game->IsCloseRequested());

    TheGame::Mahjong::RegisterExtrasMahjong();
    EXPECT_TRUE(bool(TheGame::GameHandlerGameExtras::mahjongFactory));
    // The factory is static and would outlive this test, so it is cleared for the tests that run
    // after it in the same program.
    TheGame::GameHandlerGameExtras::mahjongFactory = nullptr;
}

} // namespace
