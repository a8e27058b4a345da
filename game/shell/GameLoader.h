#pragma once
// The game's start object: the framework's start object with this game's
// maker and product folder names.
#include "game_framework/GameLoaderBase.h"

namespace TheGame {

class GameLoader : public GameFramework::GameLoaderBase {
public:
    static constexpr const wchar_t* MakerFolderName = L"Brintak Games";
    static constexpr const wchar_t* ProductFolderName = L"Tolvenn 3 Vorrel";

    GameLoader(void* instance, void* previousInstance, const std::string& commandLine, int32_t showWindow);

    // A new TheGame::Game, stored as the loader's game object.
    GameFramework::GameBase* CreateGame() override;
};

} // namespace TheGame
