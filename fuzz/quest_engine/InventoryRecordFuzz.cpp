// "_inventory.ffs" of any length and content: the reader either takes a
// whole record or raises FileError and keeps the old one; a record it took
// is written back and reads the same.
#include "engine/core/Errors.h"
#include "engine_gui/GuiTestSupport.h"
#include "quest_engine/inventory/InventoryRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

guitest::Services& Services()
{
    // A static object, so its temporary folder is removed when the run ends.
    static guitest::Services services;
    return services;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    guitest::Services& services = Services();
    const std::string folder = services.folder.Path();
    VelkorTools::WriteWholeFile(folder + "/se/_inventory.ffs", std::string(reinterpret_cast<const char*>(data), size));
    services.log.Clear();
    QuestEngine::InventoryRecord record;
    record.items.push_back({"kept", {"zone"}, 1});
    const QuestEngine::InventoryRecord before = record;
    try {
        record.Load(VelkorEngine::Utf8ToWide(folder + "/se/_inventory.ffs"));
    } catch (const VelkorEngine::FileError&) {
        if (!(record == before))
            std::abort();
        return 0;
    }
    try {
        record.Save(VelkorEngine::Utf8ToWide(folder + "/copy/_inventory.ffs"));
        QuestEngine::InventoryRecord again;
        again.Load(VelkorEngine::Utf8ToWide(folder + "/copy/_inventory.ffs"));
        if (!(again == record))
            std::abort();
    } catch (const VelkorEngine::FileError&) {
        // Every name the reader takes fits the counted form again, so
        // writing back cannot fail.
        std::abort();
    }
    return 0;
}
