/*
 * Hands each name to the sound library but leaves the list unchanged; the caller clears it
 * afterwards.
 */
#include "game/minigames/common/Sounds.h"

#include "game_tools/sound/SoundLibrary.h"

namespace TheGame::MiniGameCommon {

void PlaySounds(GameTools::SoundLibrary* sounds, const std::vector<std::string>& names)
{
    if (sounds == nullptr)
        return;
    for (const std::string& name : names)
        sounds->Play(name, false, 0.2f);
}

} // namespace TheGame::MiniGameCommon
