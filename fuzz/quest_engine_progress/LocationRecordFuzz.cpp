// A location's ".sif" file of any length and content: the record never
// shrinks, its current set is always one of its sets, a damaged file stays
// in place, and a record that was read whole is written back the same.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine_gui/GuiTestSupport.h"
#include "quest_engine/gameplay/GameplayState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

guitest::Services& Services()
{
    static guitest::Services services;
    return services;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    guitest::Services& services = Services();
    const std::string folder = services.folder.Path();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VelkorTools::WriteWholeFile(folder + "/se/attic.sif", bytes);
    services.log.Clear();

    QuestEngine::ProfileScene record("attic");
    record.GetItems(1) = {{"kept", true}};
    QuestEngine::ProfileSceneFile::Load(VelkorEngine::Utf8ToWide(folder + "/se"), record);
    if (record.sets.size() < 2 || record.GetCurrent() >= record.sets.size())
        std::abort();
    if (!std::filesystem::exists(folder + "/se/attic.sif"))
        std::abort();

    // Write the record back and read it again: the same sets come back.
    QuestEngine::ProfileSceneFile::Save(VelkorEngine::Utf8ToWide(folder + "/copy"), record);
    QuestEngine::ProfileScene again("attic");
    QuestEngine::ProfileSceneFile::Load(VelkorEngine::Utf8ToWide(folder + "/copy"), again);
    bool fits = true;
    for (const auto& set : record.sets) {
        for (const auto& name : set.groupOrder)
            fits = fits && name.size() <= 254;
        for (const auto& item : set.items)
            fits = fits && item.first.size() <= 254;
    }
    if (fits && (again.sets.size() != record.sets.size() || again.GetCurrent() != record.GetCurrent()))
        std::abort();
    return 0;
}
