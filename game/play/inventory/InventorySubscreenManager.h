#pragma once
// Close-ups of inventory items ("iss_" + item name), held for the whole
// level. They open and close with script handlers that receive the screen
// point of the item's slot, so the scene's scripts can grow the close-up
// out of the slot and shrink it back; a new one waits until the current one
// has really closed.
#include "engine/core/Math.h"
#include "quest_engine/subscreens/Subscreen.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
} // namespace GameTools
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class SceneEventManager;
class ScenePlayerCreatorBase;
class ScenePlayersGroup;
class SceneScriptManager;
class SceneVariableManager;
} // namespace SceneTools

namespace TheGame {

// Calls a global function of every script of the scene that defines it with
// (scene, x, y); false when a script raised an error (it is logged).
bool CallScriptHandlerWithPoint(SceneTools::SceneScriptManager* scripts, const std::string& handler, float x, float y);

// Calls the handler without extra arguments in the scene of every subscreen
// of the list whose scripts define it.
void CallHandlerInSubscreens(const std::string& handler, const QuestEngine::SubscreenManager& subscreens);

class InventorySubscreenManager {
public:
    static constexpr const char* kBaseFolder = "data\\inventory_scenes\\";
    static constexpr const char* kDescriptionFile = "data\\inventory_scenes\\inventory_subscreens.xml";
    static constexpr const char* kCloseVariable = "close_inventory_sub";
    static constexpr const char* kPrefix = "iss_";

    // Reads the description file; a file error is fatal with its message.
    InventorySubscreenManager(VelkorEngine::GUIWindow* parentWindow, SceneTools::SceneVariableManager* variables,
                              const std::string& baseFolder, const GameTools::DataKeeper* resources,
                              const GUITools::GUITextTool* texts, GameTools::SoundLibrary* sounds);
    virtual ~InventorySubscreenManager();
    InventorySubscreenManager(const InventorySubscreenManager&) = delete;
    InventorySubscreenManager& operator=(const InventorySubscreenManager&) = delete;

    // The manager's part of a click on an interactive item: nothing when its
    // close-up is current; else the current one is asked to close and the
    // item's waits for it, or opens at once at the slot point. An unknown
    // close-up is fatal.
    void Open(const std::string& itemName, VelkorEngine::Vector2 slotPoint);
    void Update(int32_t pauseState);
    void RequestClose(QuestEngine::Subscreen* subscreen);
    void SaveState(QuestEngine::SubscreenManagerState& state) const;
    void LoadState(const QuestEngine::SubscreenManagerState& state);

    std::unique_ptr<SceneTools::SceneEventManager> events;
    std::unique_ptr<SceneTools::ScenePlayerCreatorBase> creator;
    std::unique_ptr<SceneTools::ScenePlayersGroup> group;
    std::unique_ptr<QuestEngine::SubscreenManager> subscreens;
    QuestEngine::Subscreen* current = nullptr;
    QuestEngine::Subscreen* pending = nullptr;
    VelkorEngine::Vector2 origin;
    bool inputEnabled = true;
    SceneTools::SceneVariableManager* variables = nullptr;

private:
    QuestEngine::Subscreen* Require(const std::string& name) const;
    void OpenNow(QuestEngine::Subscreen* subscreen);
};

} // namespace TheGame
