#pragma once
// Shared pieces of the framework tests: a captured log, a file manager over a
// temporary folder, the smallest concrete profile and profile list, and a
// helper that runs the child program.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "game_framework/ProfileBase.h"
#include "game_framework/ProfileManagerBase.h"
#include "support/TempFolder.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace frameworktest {

class LogCapture {
public:
    LogCapture() : log(L"Test", L"", false, false, L"") { VelkorEngine::MessageManager::instance = &log; }

    std::vector<std::wstring> Texts(int32_t kind) const
    {
        std::vector<std::wstring> out;
        for (const VelkorEngine::LogMessage* message : log.newMessages)
            if (message->kind == kind)
                out.push_back(message->text);
        return out;
    }
    std::vector<std::wstring> Errors() const { return Texts(3); }
    void Clear() { log.ClearNewMessages(); }

    VelkorEngine::MessageManager log;
};

// A temporary per-user folder with the file manager published over it.
struct Sandbox {
    Sandbox() : files(VelkorEngine::Utf8ToWide(temp.Path()), false) { VelkorEngine::FileManager::instance = &files; }

    std::wstring Base() const { return VelkorEngine::Utf8ToWide(temp.Path()); }
    std::string ProfilesOs() const { return temp.Path() + "/profiles"; }

    testsupport::TempFolder temp;
    LogCapture log;
    VelkorEngine::FileManager files;
};

class TestProfile : public GameFramework::ProfileBase {
public:
    using ProfileBase::ProfileBase;
    void SaveSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void LoadSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void StoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void RestoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void FlushSceneStates() override {}
    void Write(VelkorEngine::FileBinary& file) override
    {
        ProfileBase::Write(file);
        if (failWrite)
            throw VelkorEngine::FileError(L"disk full");
    }
    bool failWrite = false;
};

class TestProfileManager : public GameFramework::ProfileManagerBase {
public:
    using ProfileManagerBase::ProfileManagerBase;
    GameFramework::ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) override
    {
        return new TestProfile(baseFolder, mode, name);
    }
};

// Runs the child program with the arguments; returns the wait status.
inline int RunChild(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all {FRAMEWORK_CHILD_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace frameworktest
