#pragma once
// The mini-games of the sample's puzzle hall as the hall plays them: the
// entry of levels.xml that makes a game (its type and configuration), the
// hall's close-up scene that hosts it and the layer of that scene that names
// it. Tests that draw or play a hall game take all three from here, so that
// they see the scene a player sees and nothing else.
//
// A header: a program that uses it links the scene player itself.
#include "engine/xml/XMLNode.h"
#include "game_tools/resources/DataKeeper.h"
#include "quest_engine/minigames/MiniGameBase.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <memory>
#include <string>
#include <vector>

namespace hallgames {

using XMLNodeA = GameTools::XMLNode<char>;

// The sample level file, as the game reads it.
inline constexpr const char* kLevelsFile = "data\\levels\\levels.xml";

// Every game of the sample's puzzle hall by its name in the hall's level
// (together they are every type the factory makes).
inline constexpr const char* kHallGameNames[] = {
    "lighthouse_jigsaw",
    "lighthouse_colour_map",
    "lighthouse_alchemist_ritual",
    "lighthouse_bonfire",
    "lighthouse_circuit",
    "lighthouse_ants",
    "lighthouse_barrier",
    "treasury_minigame",
    "weapon_cabinet_minigame",
    "doors_minigame",
    "hall_spiders",
    "toms_office_drawer_minigame",
    "tree_trunk",
    "lighthouse_lamp",
    "lighthouse_galley",
    "lighthouse_base_door",
    "lighthouse_platform_switcher",
    "lighthouse_portal_emitter",
    "lighthouse_pump_lid",
    "lighthouse_runes",
    "lighthouse_temple_gate",
    "clock_lock",
};

struct HallGame {
    // The game's entry in the level's mini-game list (its type and
    // configuration); null when no level lists the game.
    const XMLNodeA* entry = nullptr;
    // The level's subscreen of the same name: the close-up that hosts the
    // game, below "data\scenes\".
    std::string sceneFolder;
    std::string sceneFile;
    // The resource files the level lists (data paths), in their order.
    std::vector<std::string> resources;

    std::string ScenePath() const { return "data\\scenes\\" + sceneFolder + "\\" + sceneFile; }
};

// The game `name` of the parsed level file `levels`: the first level whose
// mini-game list holds it, with that level's subscreen of the same name and
// its resource files. Empty fields where the file lacks one of them.
inline HallGame Find(const XMLNodeA& levels, const std::string& name)
{
    HallGame game;
    for (const XMLNodeA* stage : levels.GetChildren())
        for (const XMLNodeA* level : stage->GetChildren()) {
            const XMLNodeA* list = level->GetChild("mini_games");
            const XMLNodeA* entry = list ? list->GetChild(name.c_str()) : nullptr;
            if (entry == nullptr)
                continue;
            game.entry = entry;
            if (const XMLNodeA* subscreens = level->GetChild("subscreens"))
                if (const XMLNodeA* subscreen = subscreens->GetChild(name.c_str())) {
                    const char* folder = subscreen->GetAttribute("scene_folder");
                    const char* file = subscreen->GetAttribute("scene_file");
                    game.sceneFolder = folder ? folder : "";
                    game.sceneFile = file ? file : "";
                }
            if (const XMLNodeA* resources = level->GetChild("resources"))
                for (const XMLNodeA* resource : resources->GetChildren())
                    if (const char* file = resource->GetAttribute("file_name"))
                        game.resources.emplace_back(file);
            return game;
        }
    return game;
}

// The close-up that hosts `game`, played as the hall plays it: the level's
// resources loaded into `keeper` at once, the scene started under `parent`
// over `variables`.
inline std::unique_ptr<SceneTools::ScenePlayer> PlayCloseUp(const HallGame& game, GameTools::DataKeeper& keeper,
                                                            VelkorEngine::GUIWindow* parent,
                                                            SceneTools::SceneVariableManager* variables)
{
    for (const std::string& resources : game.resources)
        keeper.Load(resources, true);
    auto player = std::make_unique<SceneTools::ScenePlayer>(nullptr, game.ScenePath(), &keeper, parent, nullptr,
                                                            variables, nullptr, nullptr, false);
    player->Start();
    return player;
}

// The layer of a played scene that names the game (its "mini_game_name"),
// as the game logic finds it: the game's windows live in this layer's
// window. Null when the scene has none.
inline SceneTools::SceneLayer* HostLayer(const SceneTools::ScenePlayer& player, const std::string& name)
{
    const SceneTools::SceneLayerContainer* container = player.GetLayerContainer();
    if (container == nullptr)
        return nullptr;
    for (const auto& layer : container->GetLayers()) {
        const XMLNodeA* element = layer->GetElement();
        const char* hosted = element ? element->GetAttribute("mini_game_name") : nullptr;
        if (hosted != nullptr && name == hosted)
            return layer.get();
    }
    return nullptr;
}

// The layer whose clicks the game takes: the one the host names in
// "mini_game_click_area_layer", else the host itself.
inline SceneTools::SceneLayer* ClickAreaLayer(const SceneTools::ScenePlayer& player, SceneTools::SceneLayer* host)
{
    const XMLNodeA* element = host ? host->GetElement() : nullptr;
    const char* path = element ? element->GetAttribute("mini_game_click_area_layer") : nullptr;
    if (path != nullptr && *path != '\0')
        if (SceneTools::SceneLayer* found = player.GetLayerContainer()->FindLayer("", path))
            return found;
    return host;
}

// What the hall hands the game it makes: its entry, the played close-up,
// the level's resources and variables, and the host layer's window as the
// owner of the game's windows and (unless the host names another) the area
// whose clicks it takes.
inline QuestEngine::MiniGameCreationContext Context(const HallGame& game, SceneTools::ScenePlayer& player,
                                                    SceneTools::SceneLayer& host,
                                                    const GameTools::DataKeeper* resources,
                                                    SceneTools::SceneVariableManager* variables)
{
    QuestEngine::MiniGameCreationContext context;
    context.levelResources = resources;
    context.scenePlayer = &player;
    context.variables = variables;
    context.element = game.entry;
    context.ownerWindow = host.GetWindow();
    context.clickAreaWindow = ClickAreaLayer(player, &host)->GetWindow();
    return context;
}

} // namespace hallgames
