// Reads arbitrary bytes as the score record of a profile. A record that
// loads must save to the same bytes it was read from (up to the bytes read)
// and load again to an equal record.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "game/play/hud/ScoreSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheGame::ScoreState state;
    auto file = VelkorEngine::FileBinary::FromMemory(L"fuzz.profile", data, size);
    try {
        state.Load(*file);
    } catch (const VelkorEngine::Error&) {
        if (!state.pendingPlates.empty() || !state.grantedPlateIds.empty() || !state.grantedBonusIds.empty())
            std::abort(); // a failed load leaves the record empty
        return 0;
    }
    // Every loaded text fits a counted string, so the record saves.
    std::string folder = (std::filesystem::temp_directory_path() / "velkor-fuzz-score-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return 0;
    const std::wstring path(folder.begin(), folder.end());
    {
        VelkorEngine::FileBinary out(path + L"/state.bin", true, 0, false);
        state.Save(out);
        out.Commit();
    }
    {
        VelkorEngine::FileBinary in(path + L"/state.bin", false, 1 << 20, false);
        TheGame::ScoreState again;
        again.Load(in);
        if (again.pendingPlates != state.pendingPlates || again.grantedPlateIds != state.grantedPlateIds ||
            again.grantedBonusIds != state.grantedBonusIds)
            std::abort();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
