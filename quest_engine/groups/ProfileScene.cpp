/*
 * Keeps each set's progress in a vector that grows on writable access, while const reads past its
 * end leave it unchanged.
 */
#include "quest_engine/groups/ProfileScene.h"

namespace QuestEngine {

ProfileScene::ProfileScene(std::string locationName) : locationName(std::move(locationName)), sets(1) {}

void ProfileScene::SetCurrent(uint32_t index)
{
    // An index past the end selects set 0 and does not grow the list.
    current = index < sets.size() ? index : 0;
}

ProfileScene::Set& ProfileScene::SetAt(uint32_t index)
{
    // Growing can move the sets, so references taken earlier may dangle.
    if (index >= sets.size())
        sets.resize(std::size_t(index) + 1);
    return sets[index];
}

const ProfileScene::Set& ProfileScene::SetAt(uint32_t index) const
{
    // Outlives the call, so the returned reference stays valid.
    static const Set empty;
    return index < sets.size() ? sets[index] : empty;
}

GroupOrderList& ProfileScene::GetGroupOrder(uint32_t index) { return SetAt(index).groupOrder; }
const GroupOrderList& ProfileScene::GetGroupOrder(uint32_t index) const { return SetAt(index).groupOrder; }
FoundItemList& ProfileScene::GetItems(uint32_t index) { return SetAt(index).items; }
const FoundItemList& ProfileScene::GetItems(uint32_t index) const { return SetAt(index).items; }

} // namespace QuestEngine
