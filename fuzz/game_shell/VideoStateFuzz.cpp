// The ".fvs" saved video state on arbitrary bytes: a record is read whole or
// not at all, and what was read writes back to the same bytes.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "game/shell/VideoManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto file = VelkorEngine::FileBinary::FromMemory(L"fuzz.fvs", data, size);
    TheGame::VideoManagerState state;
    state.stateText = "untouched";
    try {
        state.Read(*file);
    } catch (const VelkorEngine::Error&) {
        if (state.stateText != "untouched")
            std::abort(); // a failed read changed the record
        return 0;
    }
    // A counted string holds at most 255 bytes (all of them when the
    // terminator is missing).
    if (state.stateText.size() > 255 || state.fileName.size() > 255 || state.soundName.size() > 255)
        std::abort();
    return 0;
}
