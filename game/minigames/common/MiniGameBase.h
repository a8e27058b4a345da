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
    // Replaces the state's bytes with what WriteState writes, and gives the
    // state the game's completed, active and skipped flags (kept in
    // "base_info.mgs"). The state's elapsed time is left as it is.
    void SaveToState(QuestEngine::MiniGameStateBase& state) const override;
    // Reads the game's bytes with ReadState. Empty bytes mean no saved state.
    // Bytes that end before ReadState is done (or that ReadState rejects by
    // raising StateReadError) also count as no saved state: the game is put
    // back into the state it had before the read. The elapsed time starts
    // again from 0. A state that was completed reopens the game completed
    // (ReopenSolved, by skip as it was), whatever its bytes show: a board
    // played on after its solution, or one the skip left as it stood, does
    // not make a solved game unsolved. Otherwise the game's flags are what
    // its constructor and ReadState make them.
    void LoadFromState(const QuestEngine::MiniGameStateBase& state) override;

    // Each game writes its own sequence; ReadState reads exactly that sequence
    // and raises StateReadError for a value it cannot accept.
    virtual void WriteState(StateWriter& writer) const = 0;
    virtual void ReadState(StateReader& reader) = 0;

    // For a game that starts itself in an update (StartsInItsUpdate), that
    // first update taken at once, taking no time
    // (QuestEngine::MiniGameBase::RefreshStill): a game its variables let
    // start is running from its first frame, offering its instruction and
    // skip. Then ShowStateAtOnce.
    void PrepareFirstFrame() override;

    // Whether the player has solved the game by play and it only waits for
    // its completion (an ending that plays out first). A skip then would
    // count the player's own solution as skipped: it is not offered, and
    // the game takes none. (Leaving the game plays it out whatever this
    // says: QuestEngine::MiniGameBase::SettleEnding.)
    virtual bool FinishingByPlay() const { return false; }
    // A solution reached by play decides the game's end too.
    bool IsEndDecided() const override { return QuestEngine::MiniGameBase::IsEndDecided() || FinishingByPlay(); }

protected:
    // For a game whose own bytes, or whose saved flags, show it solved: the
    // game reopens completed (by skip or not, as given), inactive and not
    // interactive, with the default cursor, so that it offers neither its
    // description nor the skip. Its completion was told when it was solved;
    // nothing (hint system, scripts, log, the mini-game manager) is told
    // again. Being completed, it takes no move (the manager refreshes it
    // with no button held or pressed), and it completes no second time.
    void ReopenSolved(bool bySkip);
    // For a game whose saved flags show it solved while its bytes (read
    // first) do not: the base makes it ReopenSolved. A game whose own
    // waiting-when-solved state is more than the base's flags overrides it
    // to enter that state too.
    virtual void ReopenCompleted(bool bySkip) { ReopenSolved(bySkip); }
    // Puts the game's pictures where its state (as read, or as made, and
    // after its first update) puts them, at once: the glows, lights, lit
    // lines and frames its state shows stand whole, and a fade or move that
    // would only bring them there from the scene's own layout (or from the
    // look the scene was saved with) is not played. What changes later
    // still fades. The base has nothing to show.
    virtual void ShowStateAtOnce() {}
    // Whether the game starts itself (turns active) in an update, once its
    // variables or its state allow, rather than as it is made or read. Such
    // a game's update must take a frame of no time with nothing but the
    // start to do: no fade whose end it tests before it moves, no timer
    // whose first step it counts. Others take no update before their first
    // frame.
    virtual bool StartsInItsUpdate() const { return false; }

private:
    // ReadState on the state's bytes, as LoadFromState describes.
    void ReadOwnBytes(const MiniGameState& own);
    // What WriteState writes now.
    std::vector<uint8_t> OwnBytes() const;
};

// Whether the running game's skip is held back: taken already (the game
// plays its skip's ending), or needless (a game of the common base solved by
// play whose completion is still to come).
bool SkipWithheld(const QuestEngine::MiniGameBase& game);

} // namespace TheGame::MiniGameCommon
