// "base_info.mgs" of any length and content: the reader takes what is there,
// logs a short file and never raises.
#include "engine_gui/GuiTestSupport.h"
#include "quest_engine/minigames/MiniGameBase.h"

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
    VelkorTools::WriteWholeFile(services.folder.Path() + "/game/base_info.mgs",
                                std::string(reinterpret_cast<const char*>(data), size));
    services.log.Clear();
    QuestEngine::MiniGameStateBase state;
    state.Load(VelkorEngine::Utf8ToWide(services.folder.Path() + "/game"));
    state.Save(VelkorEngine::Utf8ToWide(services.folder.Path() + "/copy"));
    return 0;
}
