// An inventory description: every child of the root becomes an item
// description (or a FatalError); its icons, zones and saved zone list then
// work on whatever it read.
#include "engine/core/Errors.h"
#include "engine_gui/GuiTestSupport.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    services.log.Clear();
    try {
        std::unique_ptr<QuestEngine::XMLNodeA> root;
        GameTools::XMLParser parser;
        parser.ParseBuffer(data, size, L"inventory.xml", root);
        if (!root)
            return 0;
        SceneTools::SceneVariableManager variables;
        variables.SetVariable("a", "1");
        for (const QuestEngine::XMLNodeA* element : root->GetChildren()) {
            try {
                QuestEngine::InventoryItemInfo info(nullptr, element);
                for (uint32_t count = 0; count < 4; ++count)
                    info.GetIconName(&variables, count);
                std::vector<std::string> unused;
                info.GetUnusedDropZones(unused);
                for (const auto& zone : info.dropZones) {
                    info.CheckDropZoneCondition(zone.name, &variables);
                    bool animated = false;
                    info.MarkDropZoneUsed(zone.name, animated);
                }
                info.RestoreUnusedDropZones(unused);
            } catch (const VelkorEngine::Error&) {
            }
        }
    } catch (const VelkorEngine::Error&) {
    }
    return 0;
}
