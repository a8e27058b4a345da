#pragma once
// The game's resource catalogues: the global one (with the small clickable
// logos of the menu and the inventory description tree) and the one of the
// level being played.
#include "engine/xml/XMLNode.h"
#include "game_tools/resources/DataKeeper.h"

#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class Shader;
}

namespace TheGame {

struct SmallLogo {
    VelkorEngine::Shader* shader = nullptr;
    float minimum[2] = {-10000.0f, -10000.0f};
    float maximum[2] = {-10000.0f, -10000.0f};
    std::string link;
};

class GameData : public GameTools::DataKeeper {
public:
    static constexpr const char* InventoryFile = "data\\inventory\\inventory.xml";

    // Finds the small logos "logos\<n>_logo_small.png" (n = 0, 1) with their
    // optional ".xml" descriptions and registers their shaders.
    GameData();
    ~GameData() override;

    // Step 101, or -1: reads the inventory description tree.
    bool LoadExtraStep(int32_t loadStep) override;

    // Reads a small logo's description ("logo" element with "min_point",
    // "max_point" and "link"); any fault leaves the logo as it was.
    static void ReadSmallLogo(const std::string& path, SmallLogo& logo);

    const std::vector<std::unique_ptr<SmallLogo>>& GetSmallLogos() const { return smallLogos; }
    const GameTools::XMLNode<char>* GetInventoryTree() const { return inventoryTree.get(); }

    std::vector<std::unique_ptr<SmallLogo>> smallLogos;
    std::unique_ptr<GameTools::XMLNode<char>> inventoryTree;
    std::unique_ptr<GameTools::XMLNode<char>> extra; // a further slot, empty
};

// The catalogue of one level: loaded by the loading screen at most 0.25 s per
// call, going on to the following stage while the budget lasts.
class GameLogicData : public GameTools::DataKeeper {
public:
    static constexpr float TimeBudget = 0.25f;
    GameLogicData();
};

} // namespace TheGame
