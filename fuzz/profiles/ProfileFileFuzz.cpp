// A profile file of arbitrary bytes read by ProfileBase::Load. A file that
// loads must save and load again to the same fields: nothing the player
// saved may change on its way through the disk.
#include "ProfileFuzzSupport.h"

#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static profilefuzz::Sandbox sandbox;
    // The profile's folder holds one small file, so that the folder checksum
    // covers some bytes.
    static const bool folderMade = [] {
        std::filesystem::create_directories(sandbox.folder + "/profiles/fuzzed");
        const uint8_t note[] = {'s', 'a', 'v', 'e', 'd'};
        return sandbox.Write("profiles/fuzzed/state.bin", note, sizeof note);
    }();
    if (!folderMade || !sandbox.Write("profiles/fuzzed.upf", data, size))
        return 0;
    sandbox.Changed();

    profilefuzz::FuzzProfile profile(sandbox.base, GameFramework::ProfileBase::ModeExisting, L"fuzzed.upf");
    try {
        profile.Load();
    } catch (const VelkorEngine::Error&) {
        sandbox.log.Clear();
        return 0;
    }

    profile.Save();
    profilefuzz::FuzzProfile again(sandbox.base, GameFramework::ProfileBase::ModeExisting, L"fuzzed.upf");
    try {
        again.Load();
    } catch (const VelkorEngine::Error&) {
        __builtin_trap(); // a profile that loaded once must load after its own save
    }
    if (again.GetDisplayName() != profile.GetDisplayName() || again.counterA != profile.counterA ||
        again.counterB != profile.counterB || again.flagA != profile.flagA || again.flagB != profile.flagB ||
        std::memcmp(again.reserved, profile.reserved, sizeof profile.reserved) != 0 ||
        again.GetStoredChecksum() != again.ComputeFolderChecksum())
        __builtin_trap();
    sandbox.log.Clear();
    return 0;
}
