#pragma once
// The saved hidden-object progress of one location: one entry per item-group
// set of the location, each with its group order and the found flag of every
// item.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QuestEngine {

using GroupOrderList = std::vector<std::string>;
using FoundItemList = std::vector<std::pair<std::string, bool>>;

class ProfileScene {
public:
    struct Set {
        GroupOrderList groupOrder;
        FoundItemList items;
    };

    explicit ProfileScene(std::string locationName = {});
    virtual ~ProfileScene() = default;

    virtual void SetCurrent(uint32_t index);
    virtual uint32_t GetCurrent() const { return current; }
    // The changeable accesses grow the set list up to the index.
    virtual GroupOrderList& GetGroupOrder(uint32_t index);
    virtual const GroupOrderList& GetGroupOrder(uint32_t index) const;
    virtual FoundItemList& GetItems(uint32_t index);
    virtual const FoundItemList& GetItems(uint32_t index) const;

    std::string locationName;
    std::vector<Set> sets;
    uint32_t current = 0;

private:
    Set& SetAt(uint32_t index);
    const Set& SetAt(uint32_t index) const;
};

} // namespace QuestEngine
