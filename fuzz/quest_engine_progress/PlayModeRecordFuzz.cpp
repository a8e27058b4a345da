// The play-mode record inside a profile file, of any length and content:
// the reader either takes it or raises FileError, never makes a path of a
// name that is not a plain file name, and never reads outside its bytes.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine_gui/GuiTestSupport.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/gameplay/SavedName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    services.log.Clear();
    // No hint system or variables: the record and the files it names only.
    QuestEngine::GameplayState state(L"se", VelkorEngine::Utf8ToWide(services.folder.Path()));
    auto file = VelkorEngine::FileBinary::FromMemory(L"profile.upf", data, size);
    try {
        state.Load(*file);
    } catch (const VelkorEngine::FileError&) {
    }
    for (const auto& record : state.profileScenes)
        if (!QuestEngine::IsSafeFileName(record->locationName))
            std::abort();
    return 0;
}
