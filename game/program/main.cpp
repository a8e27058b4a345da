// The program's entry point: the game's start object runs the game and
// gives the exit code: 0 after a normal end (or when another copy already
// runs and was brought to the front), 1 after a fatal error; a processor
// fault ends the process with 2 from inside the crash report.
#include "game/shell/Game.h"
#include "game/shell/GameLoader.h"
#include "game/shell/GameLogicHandlers.h"
#include "game/location/GameLogic.h"
#include "game/minigames/mahjong/ExtrasMahjong.h"
#include "platform/window/NativeWindow.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    // Keep the video drivers loaded for the whole run, so windows can be
    // remade on mode changes without reloading them.
    platform::window::KeepVideoLoaded();
    // The shell plays a location through the game logic of the in-game play.
    TheGame::GameHandlerGameLogic::factory = TheGame::GameLogic::Create;
    TheGame::Game::cursorMaker = TheGame::GameLogic::MakeCursor;
    // The extras window plays the mahjong of the mini-games.
    TheGame::Mahjong::RegisterExtrasMahjong();
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    auto loader = std::make_unique<TheGame::GameLoader>(nullptr, nullptr, commandLine, 0);
    loader->Run();
    const int exitCode = loader->exitCode;
    loader.reset();
    return exitCode;
}
