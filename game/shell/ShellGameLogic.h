#pragma once
// The level logic as the shell drives it: the framework's level logic base
// plus the staged loading of its location and the report of how play ended.
// The in-game play library implements it and hands the shell a factory.
#include "game/shell/LevelManager.h"
#include "game_framework/GameLogicBase.h"

#include <functional>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
}
namespace GUITools {
class GUITextTool;
}

namespace TheGame {

class GameData;
class GameLogicData;
class GUIGameUI;
class MusicManager;
class ShellProfile;

class ShellGameLogic : public GameFramework::GameLogicBase {
public:
    using GameFramework::GameLogicBase::GameLogicBase;

    // Loads the next stages of the location within the logic's own frame
    // budget; true once the location is complete.
    virtual bool LoadLocation() = 0;

    // Set with run state 2 when the story has been completed, with the name
    // of the completed play mode ("se" main, "ce" bonus).
    bool storyCompleted = false;
    std::string completedPlayMode;
};

// Everything a level logic is made with.
struct GameLogicContext {
    GameFramework::LevelInfo* level = nullptr;
    GameFramework::StageInfo* stage = nullptr;
    LevelManager* levelManager = nullptr;
    ShellProfile* profile = nullptr;
    GameLogicData* levelData = nullptr;
    GUIGameUI* gameUI = nullptr;
    VelkorEngine::GUIWindow* bottomWindow = nullptr;
    VelkorEngine::GUIWindow* upperWindow = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    MusicManager* music = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    GameData* resources = nullptr;
    void* cursor = nullptr; // the game cursor, when the game has one
};

using GameLogicFactory = std::function<std::unique_ptr<ShellGameLogic>(const GameLogicContext&)>;

} // namespace TheGame
