#pragma once
// Playing the sounds a game's model asked for in one frame.
#include <string>
#include <vector>

namespace GameTools {
class SoundLibrary;
}

namespace TheGame::MiniGameCommon {

// Plays each named sound in order, without a fade-in and with the games'
// common fade time of 0.2 s; without a sound library nothing plays.
void PlaySounds(GameTools::SoundLibrary* sounds, const std::vector<std::string>& names);

} // namespace TheGame::MiniGameCommon
