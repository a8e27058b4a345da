#pragma once
// What the shell's screens need of the active player profile: its play
// modes with their current levels, progress and play time, the difficulty
// record, the total score and the first-start flag. The game's profile class
// implements it; the screens reach it from the profile list's active profile
// and treat a profile without it as no profile.
#include "game/shell/DifficultySettings.h"
#include "game/shell/LevelManager.h"

#include <cstdint>

namespace GameFramework {
class ProfileBase;
class ProfileManagerBase;
}

namespace TheGame {

class ShellProfile {
public:
    // Play modes: the main story and the bonus chapter.
    enum PlayMode : int32_t {
        MainPlayMode = 0,
        BonusPlayMode = 1
    };

    virtual ~ShellProfile() = default;

    virtual int32_t GetCurrentPlayMode() const = 0;
    virtual void SetCurrentPlayMode(int32_t playMode) = 0;
    virtual LevelIndex GetCurrentLevel(int32_t playMode) const = 0;
    // Stores the play mode's current level; saves the profile when it changed.
    virtual void SetCurrentLevel(int32_t playMode, const LevelIndex& level) = 0;
    // The flag telling that the main play mode has been completed.
    virtual void SetPlayModeCompleted(bool completed) = 0;

    virtual bool IsFirstStart() const = 0;
    virtual void SetFirstStart(bool firstStart) = 0;

    // The play mode's progress in percent (0 to 100): its quest graph's
    // progress recomputed now, 100 when the final quest is done.
    virtual int32_t UpdateProgress(int32_t playMode) = 0;
    // Seconds played in the play mode.
    virtual float GetPlayTime(int32_t playMode) const = 0;
    virtual int32_t GetTotalScore() const = 0;
    virtual DifficultySettings& GetDifficulty() = 0;

    // The active profile of the list as a shell profile, or null.
    static ShellProfile* Active(const GameFramework::ProfileManagerBase* profiles);
};

} // namespace TheGame
