#pragma once
// Shared pieces of the framework tests: a per-user folder with a captured log
// and a file manager over it, a profile and profile list, and a helper that
// runs the child program.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "support/StatelessProfile.h"
#include "support/TempUserFolder.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace frameworktest {

// A temporary per-user folder with the log and the file manager published
// over it.
struct Sandbox : testsupport::TempUserFolder {
    std::string ProfilesOs() const { return temp.Path() + "/profiles"; }
};

// A profile whose save can be made to fail after the header and fields are
// written, as a full disk would.
class TestProfile : public testsupport::StatelessProfile {
public:
    using StatelessProfile::StatelessProfile;
    void Write(VelkorEngine::FileBinary& file) override
    {
        ProfileBase::Write(file);
        if (failWrite)
            throw VelkorEngine::FileError(L"disk full");
    }
    bool failWrite = false;
};

using TestProfileManager = testsupport::ProfileListOf<TestProfile>;

// Starts the child program with the arguments and this process's
// environment plus `extra` ("NAME=value", replacing a variable of that name);
// returns its process id, or -1.
inline pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& extra)
{
    std::vector<std::string> all{FRAMEWORK_CHILD_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& e : extra)
            replaced = replaced || e.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

inline int WaitChild(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Runs the child program with the arguments; returns the wait status.
inline int RunChild(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{FRAMEWORK_CHILD_PATH};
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
