/*
 * Passes this game's two folder names to the framework's start object and builds the game from the
 * settings the base class holds when the framework asks for it.
 */
#include "game/shell/GameLoader.h"

#include "game/shell/Game.h"

namespace TheGame {

GameLoader::GameLoader(void* instance, void* previousInstance, const std::string& commandLine, int32_t showWindow)
    : GameFramework::GameLoaderBase(MakerFolderName, ProductFolderName, instance, previousInstance, commandLine,
                                    showWindow)
{
}

GameFramework::GameBase* GameLoader::CreateGame()
{
    game = new Game(makerFolderName, registryKeyPath, productFolderName, gameVersion, baseFolder, distributorName,
                    restoreMessage);
    return game;
}

} // namespace TheGame
