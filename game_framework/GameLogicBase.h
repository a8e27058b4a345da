#pragma once
// Base of the object that runs one level: it knows its stage and level,
// carries the run state that the frame and the screens use, and gives the
// cheat mode a function-key hook.
#include "game_framework/LevelManagerBase.h"

#include <cstdint>

namespace GameFramework {

class GameLogicBase {
public:
    enum RunState : int32_t {
        Running = 0,
        Paused = 1,
        Finished = 2
    };

    // Logs an empty line and "Loading level <stage>-<level> (<place>) ...".
    GameLogicBase(LevelInfo* level, StageInfo* stage);
    virtual ~GameLogicBase();
    GameLogicBase(const GameLogicBase&) = delete;
    GameLogicBase& operator=(const GameLogicBase&) = delete;

    // Base: while the cheat mode is on, ProcessDebugKeys.
    virtual void Update();
    // Stores the state (1 pauses, 0 resumes).
    virtual void Pause(int32_t state);
    // Shift held and function key 1 to 12; base: sets the level-jump flag.
    virtual void OnLevelJumpKey(bool shiftHeld, int32_t functionKey);

    // Calls OnLevelJumpKey for every function key F1..F12 pressed in this
    // frame, passing whether a shift key is held.
    void ProcessDebugKeys();

    // The cheat mode follows the console's enabled flag; the game object
    // points this at that flag (null: cheat mode off).
    static inline const bool* cheatModeFlag = nullptr;
    static bool IsCheatModeOn() { return cheatModeFlag != nullptr && *cheatModeFlag; }

    StageInfo* stage = nullptr;
    LevelInfo* level = nullptr;
    int32_t runState = Running;
    bool levelJump = false;
};

} // namespace GameFramework
