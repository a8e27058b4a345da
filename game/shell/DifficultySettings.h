#pragma once
// The player's difficulty choice: the quest engine's record, which the game's
// profile keeps and the menus and the game logic read.
#include "quest_engine/profile/DifficultySettings.h"

namespace TheGame {

using DifficultySettings = QuestEngine::DifficultySettings;

} // namespace TheGame
