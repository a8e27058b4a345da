#pragma once
// What a save wrote but is not known to be stored: each entry stays in
// memory until a save that wrote it commits, and every save until then
// writes it again. A save that rolls back (a full disk, a refused write)
// therefore loses nothing: the next save that commits stores it together
// with the rest of the progress it belongs to.
#include "engine/files/SaveTransaction.h"

#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace QuestEngine {

template <class Key, class Value>
class KeptUntilSaved {
public:
    KeptUntilSaved() = default;
    KeptUntilSaved(const KeptUntilSaved&) = delete;
    KeptUntilSaved& operator=(const KeptUntilSaved&) = delete;

    // `value` was just written for `key`; `written`: the write succeeded. A
    // write outside a save is stored at once; one inside a save waits for
    // its commit; a failed one waits for the next save.
    void Written(const Key& key, Value value, bool written)
    {
        if (written && !VelkorEngine::SaveTransaction::IsOpen()) {
            entries.erase(key);
            return;
        }
        Entry& entry = entries[key];
        entry.value = std::move(value);
        entry.inOpenSave = written;
        if (written)
            Watch();
    }
    Value* Find(const Key& key)
    {
        auto found = entries.find(key);
        return found != entries.end() ? &found->second.value : nullptr;
    }
    bool Empty() const { return entries.empty(); }
    void Clear() { entries.clear(); }
    // Drops the entries `which` (key, value) answers true for.
    template <class Which>
    void EraseIf(Which which)
    {
        for (auto it = entries.begin(); it != entries.end();)
            it = which(it->first, it->second.value) ? entries.erase(it) : std::next(it);
    }
    // Takes out the entries `which` (key, value) answers true for.
    template <class Which>
    std::vector<std::pair<Key, Value>> Extract(Which which)
    {
        std::vector<std::pair<Key, Value>> taken;
        for (auto it = entries.begin(); it != entries.end();) {
            if (!which(it->first, it->second.value)) {
                ++it;
                continue;
            }
            taken.emplace_back(it->first, std::move(it->second.value));
            it = entries.erase(it);
        }
        return taken;
    }
    // Keeps `value` for `key` as not stored yet.
    void Keep(const Key& key, Value value)
    {
        Entry& entry = entries[key];
        entry.value = std::move(value);
        entry.inOpenSave = false;
    }
    // Writes every entry again through `write` (key, value; true when
    // written), except those the open save has written already.
    template <class Write>
    void WriteAgain(Write write)
    {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.inOpenSave && VelkorEngine::SaveTransaction::IsOpen()) {
                ++it;
                continue;
            }
            const bool written = write(it->first, it->second.value);
            if (written && !VelkorEngine::SaveTransaction::IsOpen()) {
                it = entries.erase(it);
                continue;
            }
            it->second.inOpenSave = written;
            if (written)
                Watch();
            ++it;
        }
    }

private:
    struct Entry {
        Value value{};
        bool inOpenSave = false;
    };
    void Watch()
    {
        if (watching)
            return;
        std::weak_ptr<int> alive = token;
        watching = VelkorEngine::SaveTransaction::WhenEnded([this, alive](bool committed) {
            if (alive.lock())
                Ended(committed);
        });
    }
    void Ended(bool committed)
    {
        watching = false;
        for (auto it = entries.begin(); it != entries.end();) {
            if (committed && it->second.inOpenSave) {
                it = entries.erase(it);
                continue;
            }
            it->second.inOpenSave = false;
            ++it;
        }
    }

    std::map<Key, Entry> entries;
    bool watching = false;
    std::shared_ptr<int> token = std::make_shared<int>(0);
};

} // namespace QuestEngine
