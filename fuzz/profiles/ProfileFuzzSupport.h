#pragma once
// A per-user folder for the profile fuzzers: a temporary folder made once per
// run with the log and the file manager published over it, and the smallest
// concrete profile and profile list.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "game_framework/ProfileBase.h"
#include "game_framework/ProfileManagerBase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace profilefuzz {

class FuzzProfile : public GameFramework::ProfileBase {
public:
    using ProfileBase::ProfileBase;
    void SaveSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void LoadSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void StoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void RestoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void FlushSceneStates() override {}
};

class FuzzProfileList : public GameFramework::ProfileManagerBase {
public:
    using ProfileManagerBase::ProfileManagerBase;
    GameFramework::ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) override
    {
        return new FuzzProfile(baseFolder, mode, name);
    }
};

struct Sandbox {
    Sandbox()
    {
        // Nothing here may open a window, not even an error box.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::string pattern = (std::filesystem::temp_directory_path() / "velkor-fuzz-profiles-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        std::filesystem::create_directories(folder + "/profiles");
        base = VelkorEngine::Utf8ToWide(folder);
        files = new VelkorEngine::FileManager(base, false);
        VelkorEngine::MessageManager::instance = &log;
        VelkorEngine::FileManager::instance = files;
    }
    ~Sandbox()
    {
        VelkorEngine::FileManager::instance = nullptr;
        delete files;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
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
    void Changed() const { files->ForgetFolderCache(); }

    std::string folder;
    std::wstring base;
    VelkorEngine::MessageManager log{L"Fuzz", L"", false, false, L""};
    VelkorEngine::FileManager* files = nullptr;
};

} // namespace profilefuzz
