/*
 * Picks a random usable hint by shuffling the caller's list in place and scanning it to the end.
 */
#include "game/play/logic/HintChoice.h"

namespace TheGame {

const QuestEngine::HintEntry* ChooseHiddenObjectHint(std::vector<const QuestEngine::HintEntry*>& hints,
                                                     const std::function<bool(const QuestEngine::HintPoint&)>& usable)
{
    ShuffleWithSharedRandom(hints);
    const QuestEngine::HintEntry* winner = nullptr;
    for (const QuestEngine::HintEntry* hint : hints) {
        if (hint == nullptr)
            continue;
        for (const QuestEngine::HintPoint& point : hint->points) {
            if (usable(point)) {
                // Leaves the point loop alone, so a later usable hint replaces this one: if A and
                // B of A, B, C are usable, B wins.
                winner = hint;
                break;
            }
        }
    }
    return winner;
}

} // namespace TheGame
