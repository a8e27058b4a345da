#pragma once
// A puzzle hall game of the sample content over the close-up that hosts it
// (from content/data), made by the factory as the hall makes it: the level
// file, the close-up with its scripts, the hall's resources, the resources
// of the game's pictures and the game's own data files are copied into the
// test's data folder. The generated pictures, packs and models are not
// there: only what the sources hold is read.
#include "engine/core/Helpers.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/HallGames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace contentstage {

// A data file (a data path) of the content's sources, or of the data folder
// the content build makes beside the game when `built` is set.
inline std::string ReadContent(const std::string& relative, bool built = false)
{
    std::string path = built ? std::string(VELKOR_TEST_BUILD_DIR) + "/game/" + relative
                             : std::string(VELKOR_TEST_SOURCE_DIR) + "/content/" + relative;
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
    // own data files (`extraFiles`, data paths; from the built data folder,
    // with its generated pictures, when `builtExtras` is set) into the test's
    // data folder,
    // and plays the close-up. The generated pictures, packs and models are
    // not there: only what the sources hold is read.
    ContentStage(const std::string& name, const std::string& folder, const std::vector<std::string>& extraFiles = {},
                 bool builtExtras = false)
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
        for (const std::string& file : files)
            s.WriteData(file, ReadContent(file));
        for (const std::string& file : extraFiles)
            s.WriteData(file, ReadContent(file, builtExtras));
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
        QuestEngine::MiniGameCreationContext context =
            hallgames::Context(hall, *player, *host, s.keeper.get(), &variables);
        context.hintSystem = hintSystem;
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
    // Told of each completion of a game made after it is set.
    QuestEngine::MiniGameCompletionSink* hintSystem = nullptr;
};


} // namespace contentstage
