#pragma once
// The choice of the hidden-object hint a pushed hint button shows: the
// available hints in a shuffled order, and the last of them that still has
// a spot worth pointing at.
#include "quest_engine/hints/HiddenObjectsHintManager.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace TheGame {

// Shuffles in place with the shared random generator: for i from 1 to the
// last index, element i changes places with element Random(i + 1).
template <typename T>
void ShuffleWithSharedRandom(std::vector<T>& items);

// The winning hint after the shuffle (null: none). `usable` says whether a
// spot may be shown now (its item still listed with a title, or a plain
// layer whose window is enabled).
const QuestEngine::HintEntry* ChooseHiddenObjectHint(std::vector<const QuestEngine::HintEntry*>& hints,
                                                     const std::function<bool(const QuestEngine::HintPoint&)>& usable);

} // namespace TheGame

#include "engine/core/Math.h"

#include <utility>

template <typename T>
void TheGame::ShuffleWithSharedRandom(std::vector<T>& items)
{
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::size_t j = VelkorEngine::Random(static_cast<uint32_t>(i + 1));
        std::swap(items[i], items[j]);
    }
}
