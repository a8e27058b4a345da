// A saved inventory file of any length and content, restored into a bar: the
// reader takes a whole record or refuses it, and the bar keeps only items
// its description has, with part counts, first slot and strip position
// inside their ranges.
#include "engine/core/Errors.h"
#include "game_play_inventory/InventoryTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // One bar for the whole run; its temporary folder goes when the run ends.
    static invtest::BarFixture fixture;
    if (!fixture.bar)
        fixture.Make();
    const std::string path = fixture.s.folder.Path() + "/se/_inventory.ffs";
    VelkorTools::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size));
    fixture.s.log.Clear();
    QuestEngine::InventoryRecord record;
    try {
        record.Load(VelkorEngine::Utf8ToWide(path));
    } catch (const VelkorEngine::FileError&) {
        return 0;
    }
    TheGame::Inventory& bar = *fixture.bar;
    bar.RestoreItems(record);
    if (bar.slots.size() > record.items.size())
        std::abort();
    for (const auto& slot : bar.slots) {
        const auto& entry = *slot->item;
        if (entry.collectedParts < 0 || entry.collectedParts > std::max(1, entry.description->partCount))
            std::abort();
    }
    const float x = bar.scrollParent->position.x;
    if (!(x <= 0.0f) || bar.targetIndex < 0 || bar.targetIndex > std::max(0, int(bar.slots.size()) - 3))
        std::abort();
    fixture.Frame();
    return 0;
}
