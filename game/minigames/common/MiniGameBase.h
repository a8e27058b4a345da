#pragma once
// The common base of the puzzle mini-games: a game keeps its saved state as
// one flat vector of bytes that it writes and reads itself.
#include "game/minigames/common/MiniGameState.h"
#include "game/minigames/common/StateIO.h"
#include "quest_engine/minigames/MiniGameBase.h"

namespace TheGame::MiniGameCommon {

class MiniGameBase : public QuestEngine::MiniGameBase {
public:
    using QuestEngine::MiniGameBase::MiniGameBase;

    // A new, empty MiniGameState; the caller owns it.
    QuestEngine::MiniGameStateBase* CreateState() const override;
    // Replaces the state's bytes with what WriteState writes. The base fields
    // of the state object are left as they are.
    void SaveToState(QuestEngine::MiniGameStateBase& state) const override;
    // Reads the game's bytes with ReadState. The game's flags and elapsed time
    // stay as its constructor set them. Empty bytes mean no saved state. Bytes
    // that end before ReadState is done (or that ReadState rejects by raising
    // StateReadError) also count as no saved state: the game is put back into
    // the state it had before the read.
    void LoadFromState(const QuestEngine::MiniGameStateBase& state) override;

    // Each game writes its own sequence; ReadState reads exactly that sequence
    // and raises StateReadError for a value it cannot accept.
    virtual void WriteState(StateWriter& writer) const = 0;
    virtual void ReadState(StateReader& reader) = 0;

protected:
    // For a game whose own bytes show it solved: the game reopens completed
    // (by skip or not, as given), inactive and not interactive, with the
    // default cursor, so that it offers neither its description nor the
    // skip. Its completion was told when it was solved; nothing (hint
    // system, scripts, log) is told again. Whether a reopened game still
    // takes moves is each game's own rule.
    void ReopenSolved(bool bySkip);
};

} // namespace TheGame::MiniGameCommon
