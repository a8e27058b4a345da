#include "game/minigames/common/MiniGameBase.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

namespace TheGame::MiniGameCommon {

QuestEngine::MiniGameStateBase* MiniGameBase::CreateState() const
{
    return new MiniGameState();
}

void MiniGameBase::SaveToState(QuestEngine::MiniGameStateBase& state) const
{
    auto* own = dynamic_cast<MiniGameState*>(&state);
    if (!own) {
        VelkorEngine::LogErrorW(L"(MiniGameBase::SaveToState): the state of mini game '" +
                                VelkorEngine::ToWide(name) + L"' is of another kind");
        return;
    }
    // Written aside first, so the state is replaced whole, never appended to.
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteState(writer);
    own->bytes = std::move(bytes);
    // The flags say whether the game was solved, and how, where its own
    // bytes cannot: a board played on after its solution, or one the skip
    // left as it stood.
    own->completed = completed;
    own->active = active;
    own->completedBySkip = completedBySkip;
}

void MiniGameBase::LoadFromState(const QuestEngine::MiniGameStateBase& state)
{
    const auto* own = dynamic_cast<const MiniGameState*>(&state);
    if (!own) {
        VelkorEngine::LogErrorW(L"(MiniGameBase::LoadFromState): the state of mini game '" +
                                VelkorEngine::ToWide(name) + L"' is of another kind");
        return;
    }
    ReadOwnBytes(*own);
    if (own->completed) {
        // A board that reads as solved by play, in a game the skip finished,
        // reopens as the skip left it.
        if (!completed || (own->completedBySkip && !completedBySkip))
            ReopenCompleted(own->completedBySkip);
        // A game skipped counts as skipped, whatever its board shows.
        completedBySkip = own->completedBySkip;
    }
}

void MiniGameBase::ReadOwnBytes(const MiniGameState& own)
{
    if (own.bytes.empty())
        return;
    // The game as constructed, to return to when the saved bytes fail.
    std::vector<uint8_t> fresh;
    StateWriter snapshot(fresh);
    WriteState(snapshot);
    try {
        StateReader reader(own.bytes);
        ReadState(reader);
    } catch (const StateReadError&) {
        VelkorEngine::LogMessageW(L"(MiniGameBase::LoadFromState): the saved state of mini game '" +
                                      VelkorEngine::ToWide(name) + L"' is damaged; the game starts afresh",
                                  VelkorEngine::MessageNormal);
        StateReader reader(fresh);
        try {
            ReadState(reader);
        } catch (const StateReadError&) {
            // A game's own fresh bytes always read back.
        }
    }
}

std::vector<uint8_t> MiniGameBase::OwnBytes() const
{
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteState(writer);
    return bytes;
}

void MiniGameBase::ReopenSolved(bool bySkip)
{
    completed = true;
    completedBySkip = bySkip;
    active = false;
    interactive = false;
    cursorName = "default";
}

void MiniGameBase::PrepareFirstFrame()
{
    if (StartsInItsUpdate())
        RefreshStill();
    ShowStateAtOnce();
}

bool SkipWithheld(const QuestEngine::MiniGameBase& game)
{
    if (game.IsCompleted())
        return false;
    if (game.WasCompletedBySkip())
        return true;
    const auto* own = dynamic_cast<const MiniGameBase*>(&game);
    return own != nullptr && own->FinishingByPlay();
}

} // namespace TheGame::MiniGameCommon
