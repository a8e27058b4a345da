// An item-groups file through the group manager: any bytes give a manager or
// a FatalError, never a crash or a hang; a manager's titles, saved state and
// look-ups then work on whatever it read.
#include "engine/core/Errors.h"
#include "engine_gui/GuiTestSupport.h"
#include "quest_engine/groups/GroupManager.h"

#include <cstddef>
#include <cstdint>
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
    VelkorTools::WriteWholeFile(services.folder.Path() + "/items.xml",
                                std::string(reinterpret_cast<const char*>(data), size));
    services.log.Clear();
    try {
        QuestEngine::GroupManager manager("items.xml", nullptr, "loc");
        QuestEngine::ProfileScene record("loc");
        manager.SaveState(record, 0);
        manager.PlaceTutorialGroup(manager.groups.empty() ? "" : manager.groups.back()->groupName);
        manager.LoadState(record, 0);
        for (const auto& group : manager.groups) {
            group->GetTitle();
            for (const auto& item : group->items)
                if (manager.FindGroupByItem(item->name) == nullptr)
                    __builtin_trap(); // every item is found through its group
        }
        manager.GetUnfinishedGroupCount();
    } catch (const VelkorEngine::Error&) {
    }
    return 0;
}
