/*
 * Writes the level about to be played to the log, keeps its run state, and on each Update lets F1
 * to F12 ask for a level jump while the cheat flag is on.
 */
#include "game_framework/GameLogicBase.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/input/Controls.h"

#include <string>

namespace GameFramework {

GameLogicBase::GameLogicBase(LevelInfo* level_, StageInfo* stage_) : stage(stage_), level(level_)
{
    VelkorEngine::LogMessageW(L"");
    std::wstring place;
    if (level != nullptr && level->element != nullptr)
        if (const char* value = level->element->GetAttribute("place"))
            place = VelkorEngine::Utf8ToWide(value);
    // The stage record's index wins over the level's copy, and 0 stands in when both are null.
    // Indices count from 0 but the log counts from 1, so stage index 2 with level index 0 is
    // logged as "3-1".
    int32_t stageNumber = (stage != nullptr ? stage->stageIndex : (level != nullptr ? level->stageIndex : 0)) + 1;
    int32_t levelNumber = (level != nullptr ? level->levelIndex : 0) + 1;
    VelkorEngine::LogMessageW(L"Loading level " + VelkorEngine::IntToWString(stageNumber) + L"-" +
                              VelkorEngine::IntToWString(levelNumber) + L" (" + place + L") ...");
    runState = Running;
    levelJump = false;
}

GameLogicBase::~GameLogicBase() = default;

void GameLogicBase::Update()
{
    if (IsCheatModeOn())
        ProcessDebugKeys();
}

void GameLogicBase::Pause(int32_t state) { runState = state; }

// The base ignores both arguments, so all twelve keys act alike with or without shift.
void GameLogicBase::OnLevelJumpKey(bool, int32_t) { levelJump = true; }

void GameLogicBase::ProcessDebugKeys()
{
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    if (controls == nullptr)
        return;
    bool shift = controls->IsDown("LSHIFT") || controls->IsDown("RSHIFT");
    for (int32_t n = 1; n <= 12; ++n)
        if (controls->IsPressed("F" + std::to_string(n)))
            OnLevelJumpKey(shift, n);
}

} // namespace GameFramework
