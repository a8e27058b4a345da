#pragma once
// A mini-game played entirely by the scene's scripts: it only turns the
// scripts' completion variable into a proper completion, so that hints,
// completion handlers and the manager's bookkeeping work as for any game.
#include "game/minigames/common/MiniGameBase.h"

#include <string>

namespace TheGame::ScriptStubMiniGame {

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    static constexpr const char* kVariableAttribute = "complete_mini_game_variable";

    // A configuration without the completion variable is a fatal error
    // naming the game and its level.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void WriteState(MiniGameCommon::StateWriter&) const override {}
    void ReadState(MiniGameCommon::StateReader&) override {}

    // The live value of the completion variable.
    std::string* completion = nullptr;
};

} // namespace TheGame::ScriptStubMiniGame
