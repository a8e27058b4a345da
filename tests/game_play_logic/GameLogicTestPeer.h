#pragma once
// The tests' one way into a level logic's private state: the scenes, screens
// and flags a test inspects, and the console variable a test sets. A test goes through the public face (loading, frames,
// the read-only queries) wherever that shows what it checks.
#include "game/location/GameLogic.h"

namespace TheGame {

struct GameLogicTestPeer {
    GameLogic& logic;

    static constexpr int32_t MapWindow = GameLogic::MapWindow;

    // The console variable g_go_to.
    auto& goTo() { return logic.goTo; }

    // What loading made.
    auto& loading() { return logic.loading; }
    auto& groupWindows() { return logic.groupWindows; }
    auto& dimming() { return logic.dimming; }
    auto& difficulty() { return logic.difficulty; }
    auto& players() { return logic.players; }
    auto& locationPlayer() { return logic.locationPlayer; }
    auto& groupManagers() { return logic.groupManagers; }
    auto& inventory() { return logic.inventory; }
    auto& hud() { return logic.hud; }
    auto& diary() { return logic.diary; }
    auto& artefact() { return logic.artefact; }
    auto& map() { return logic.map; }
    auto& subscreens() { return logic.subscreens; }
    auto& hoHints() { return logic.hoHints; }
    auto& glints() { return logic.glints; }
    auto& dialog() { return logic.dialog; }
    auto& rapidClicks() { return logic.rapidClicks; }
    auto& wrongClicks() { return logic.wrongClicks; }
    auto& dropZones() { return logic.dropZones; }
    auto& miniGames() { return logic.miniGames; }
    auto& cheatHighlights() { return logic.cheatHighlights; }
    auto& cameraAnimation() { return logic.cameraAnimation; }
    auto& extrasPieces() { return logic.extrasPieces; }

    // The state of the frame.
    auto& diaryOpen() { return logic.diaryOpen; }
    auto& artefactOpen() { return logic.artefactOpen; }
    auto& mapOpen() { return logic.mapOpen; }
    auto& nothingLeftToFind() { return logic.nothingLeftToFind; }
    auto& clickResult() { return logic.clickResult; }
    auto& musicDucked() { return logic.musicDucked; }
    auto& dialogRunning() { return logic.dialogRunning; }
    auto& cheatHighlightsShown() { return logic.cheatHighlightsShown; }
    auto& flights() { return logic.flights; }
    auto& pieceFlight() { return logic.pieceFlight; }
};

} // namespace TheGame
