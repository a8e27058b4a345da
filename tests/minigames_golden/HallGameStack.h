// A puzzle game of the sample's puzzle hall opened as the hall opens it: made
// by the factory from its entry of the level file over the very close-up
// scene that hosts it (from the built data folder), with the level's
// resources and the game's fonts, on the 1024 x 768 play area, through the
// real OpenGL device, headless.
#pragma once

#include "scene_tools_golden/SceneGoldenStack.h"
#include "support/HallGames.h"

#include "engine/gui_text/GUIFontTool.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/SpriteManager.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace hallgames {

class HallGameStack : public scenegolden::SceneGoldenStack {
protected:
    void SetUp() override
    {
        SceneTools::RegisterScriptBinding();
        // The scene stack, drawing frames of the size asked for.
        testsupport::GuiStackOptions options;
        options.folder = DataRoot();
        options.title = L"Scene";
        options.width = FrameWidth();
        options.height = FrameHeight();
        options.clearColor = VelkorEngine::Color4{0.0f, 0.0f, 0.0f, 1.0f};
        ASSERT_TRUE(Start(options));
        // The hall's close-ups are laid out on the 1024 x 768 play area.
        gui->SetVirtualSize(1024.0f, 768.0f);
        // The game's fonts, which the close-ups' labels are written in.
        fonts = std::make_unique<GUITools::GUIFontTool>();
    }
    void TearDown() override
    {
        game.reset();
        player.reset();
        keeper.reset();
        fonts.reset();
        SceneGoldenStack::TearDown();
    }
    // The data folder the content build makes beside the game, with its
    // generated pictures and texture packs.
    std::string DataRoot() const override { return std::string(VELKOR_TEST_BUILD_DIR) + "/game"; }

    // Plays the close-up that hosts the game anew and makes the game in it,
    // with the level's resources, its entry of the level file and its
    // windows in the host layer's window, as the hall does each time the
    // player opens it. With the hover pass, each frame steps the GUI's hover
    // (and so the texture-pack frame animations of the games that use them).
    void OpenHallGame(const std::string& name, bool withHoverPass)
    {
        game.reset();
        player.reset();
        hoverPass = withHoverPass;
        if (!levels)
            GameTools::XMLParser().LoadFile(kLevelsFile, levels);
        ASSERT_NE(levels, nullptr);
        const HallGame hall = Find(*levels, name);
        ASSERT_NE(hall.entry, nullptr) << name;
        ASSERT_FALSE(hall.sceneFile.empty()) << name << " has no subscreen in its level";
        keeper = std::make_unique<GameTools::DataKeeper>();
        player = PlayCloseUp(hall, *keeper, gui->GetRootWindow(), &variables);
        SceneTools::SceneLayer* host = HostLayer(*player, name);
        ASSERT_NE(host, nullptr) << hall.ScenePath() << " has no layer that hosts " << name;
        firstGameLine = log->newMessages.size();
        game.reset(TheGame::MiniGamesFactory().Create(hall.entry->GetAttribute("type"),
                                                      Context(hall, *player, *host, keeper.get(), &variables)));
        ASSERT_NE(game, nullptr) << name;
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
    // The first message the game could have logged.
    size_t firstGameLine = 0;
    std::unique_ptr<GUITools::GUIFontTool> fonts;
    std::unique_ptr<XMLNodeA> levels;
    std::unique_ptr<GameTools::DataKeeper> keeper;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
};

} // namespace hallgames
