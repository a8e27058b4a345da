#pragma once
// A per-user folder for the profile fuzzers: a temporary folder made once per
// run with the log and the file manager published over it, and the smallest
// concrete profile and profile list.
#include "tests/support/StatelessProfile.h"
#include "tests/support/TempUserFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace profilefuzz {

using FuzzProfile = testsupport::StatelessProfile;
using FuzzProfileList = testsupport::ProfileListOf<FuzzProfile>;

// Nothing here may open a window, not even an error box; set before any
// member of the sandbox is made.
struct HeadlessVideo {
    HeadlessVideo() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
};

struct Sandbox : HeadlessVideo, testsupport::TempUserFolder {
    Sandbox() : folder(temp.Path()), base(Base())
    {
        std::error_code ec;
        if (!std::filesystem::create_directories(folder + "/profiles", ec) || ec) {
            std::fprintf(stderr, "cannot make the temporary folder %s\n", folder.c_str());
            std::abort();
        }
    }

    bool Write(const std::string& relative, const uint8_t* data, std::size_t size) const
    {
        std::FILE* file = std::fopen((folder + "/" + relative).c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && ok;
    }

    // The file manager caches folder listings; the fuzzers change the folder
    // behind its back.
    void Changed() { files.ForgetFolderCache(); }

    std::string folder;
    std::wstring base;
};

} // namespace profilefuzz
