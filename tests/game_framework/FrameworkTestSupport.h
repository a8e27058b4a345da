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
