#pragma once
// Reading the circuit's level file: levels with their numbered cells and
// solution lamps, every coordinate checked against the grid.
#include "game/minigames/circuit/CircuitModel.h"
#include "engine/xml/XMLNode.h"

#include <string>

namespace TheGame::CircuitMinigame {

// The levels under a root element. A coordinate outside the grid, or a value
// that is not a decimal integer, is the fatal error naming the file.
LevelSet ParseLevels(const GameTools::XMLNode<char>& root, const std::string& fileName);
// Reads and parses the file; a missing or malformed file raises FileError.
LevelSet LoadLevels(const std::string& fileName);

} // namespace TheGame::CircuitMinigame
