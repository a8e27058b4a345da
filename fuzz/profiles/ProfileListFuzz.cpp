// The start-up scan of the profile list over a folder of two good profiles
// and one file of arbitrary bytes. The first input byte chooses that file:
// even, the remembered active name "profiles.pmf"; odd, a third profile file.
// Whatever the bytes, the good profiles stay listed and nothing of theirs is
// set aside; a broken profile file is set aside, never deleted.
#include "ProfileFuzzSupport.h"

#include "engine/core/Errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The two good profiles, made once through the list itself; their files are
// kept as bytes and written back before every input.
struct GoodProfiles {
    explicit GoodProfiles(profilefuzz::Sandbox& sandbox)
    {
        profilefuzz::FuzzProfileList list(sandbox.base);
        for (const wchar_t* name : {L"Ada", L"Bram"})
            if (GameFramework::ProfileBase* profile = list.AddProfile(name))
                fileNames.push_back(VelkorEngine::WideToUtf8(profile->GetFileName()));
        if (fileNames.size() != 2)
            std::abort();
    }
    std::vector<std::string> fileNames;
};

void ClearFuzzedFiles(const profilefuzz::Sandbox& sandbox)
{
    std::error_code ec;
    fs::remove(sandbox.folder + "/profiles.pmf", ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(sandbox.folder + "/profiles", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zz_fuzzed", 0) == 0)
            fs::remove_all(entry.path(), ec);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static profilefuzz::Sandbox sandbox;
    static GoodProfiles good(sandbox);
    if (size == 0)
        return 0;
    ClearFuzzedFiles(sandbox);
    const bool profileFile = (data[0] & 1) != 0;
    if (!sandbox.Write(profileFile ? "profiles/zz_fuzzed.upf" : "profiles.pmf", data + 1, size - 1))
        return 0;
    sandbox.Changed();

    profilefuzz::FuzzProfileList list(sandbox.base);
    try {
        list.LoadProfiles();
    } catch (const VelkorEngine::Error&) {
        __builtin_trap(); // the scan copes with every file on its own
    }

    const auto& profiles = list.GetProfiles();
    std::size_t goodListed = 0;
    for (const auto& profile : profiles) {
        if (!profile->IsValid())
            __builtin_trap();
        const std::string fileName = VelkorEngine::WideToUtf8(profile->GetFileName());
        goodListed += std::count(good.fileNames.begin(), good.fileNames.end(), fileName);
    }
    if (goodListed != 2 || profiles.size() > 3)
        __builtin_trap();
    // Someone is active, and it is one of the listed profiles.
    if (std::none_of(profiles.begin(), profiles.end(),
                     [&](const auto& profile) { return profile.get() == list.GetActiveProfile(); }))
        __builtin_trap();
    // A third profile that did not load was moved aside, not lost.
    if (profileFile && profiles.size() == 2 && !fs::exists(sandbox.folder + "/profiles/zz_fuzzed.upf.damaged"))
        __builtin_trap();
    sandbox.log.Clear();
    return 0;
}
