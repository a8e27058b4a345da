// Helper process of the framework tests.
//   second <folder> <product>       try to become the running copy; exit 1
//                                   when another copy runs, 0 when first
//   hold <folder> <product>         become the running copy and end without
//                                   releasing anything (as a crash would)
//   crash <folder> <kind>           arm the crash report into <folder> and
//                                   fault; kind: read0, write8, abort,
//                                   unguarded, thread (a second thread
//                                   faults), library (the fault is inside a
//                                   C library call). Exit 3 when execution
//                                   went on after the guarded run.
//   loader <marker> <product>       run a start object with its default lock
//                                   folder; its game writes <marker>, waits
//                                   for <marker>.release (10 s at most) and
//                                   ends. Exit 10 when the game ran, 11 when
//                                   another copy held the lock.
#include "game_framework/CrashReport.h"
#include "game_framework/GameLoaderBase.h"
#include "game_framework/SingleRunningCopy.h"
#include "engine/core/Helpers.h"

#include <csignal>
#include <cstring>
#include <thread>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// clang-format off
__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadAt(uintptr_t address)
{
    // Hide the address from the optimiser so it cannot reason about it.
    asm volatile("" : "+r"(address));
    return *reinterpret_cast<volatile int*>(address);
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteAt(uintptr_t address)
{
    asm volatile("" : "+r"(address));
    *reinterpret_cast<volatile int*>(address) = 1;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void LibraryFault(const char* text)
{
    asm volatile("" : "+r"(text));
    // strlen reads through the pointer inside the C library.
    std::printf("%zu\n", std::strlen(text));
}
// clang-format on

__attribute__((noinline)) void Fault(const std::string& kind, int depth)
{
    if (depth > 0) {
        Fault(kind, depth - 1);
        // Not a tail call: each level keeps its frame, as real call chains do.
        // clang-format off
        asm volatile("" ::: "memory");
        // clang-format on
        return;
    }
    if (kind == "read0" || kind == "unguarded")
        ReadAt(0);
    else if (kind == "write8")
        WriteAt(8);
    else if (kind == "abort")
        std::abort();
    else if (kind == "library")
        LibraryFault(nullptr);
    else if (kind == "thread") {
        // The other thread faults while this one waits (and keeps waiting:
        // the process must end without it).
        std::thread worker([] { ReadAt(0); });
        worker.join();
        for (;;)
            pause();
    }
}

// A start object whose game only marks that it ran and waits to be released.
class HoldingLoader : public GameFramework::GameLoaderBase {
public:
    HoldingLoader(const std::string& markerPath, const std::string& product)
        : GameLoaderBase(L"Test Maker", VelkorEngine::Utf8ToWide(product), nullptr, nullptr, "", 0),
          marker(markerPath)
    {
    }
    GameFramework::GameBase* CreateGame() override
    {
        ran = true;
        if (std::FILE* file = std::fopen(marker.c_str(), "w"))
            std::fclose(file);
        const std::string release = marker + ".release";
        for (int i = 0; i < 1000 && access(release.c_str(), F_OK) != 0; ++i)
            usleep(10000);
        return nullptr;
    }
    std::string marker;
    bool ran = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 100;
    std::string mode = argv[1];
    std::string folder = argv[2];
    if (mode == "second" || mode == "hold") {
        GameFramework::SingleRunningCopy copy(VelkorEngine::Utf8ToWide(argv[3]), folder);
        bool first = copy.Acquire() == platform::os::SingleInstance::Result::First;
        if (mode == "hold")
            _exit(first ? 0 : 1);
        return first ? 0 : 1;
    }
    if (mode == "loader") {
        HoldingLoader loader(folder, argv[3]);
        loader.Run();
        return loader.ran ? 10 : 11;
    }
    if (mode == "crash") {
        std::string kind = argv[3];
        GameFramework::ArmCrashReport(VelkorEngine::Utf8ToWide(folder), 7, "testdist");
        if (kind == "unguarded") {
            Fault(kind, 3);
            return 4;
        }
        GameFramework::RunWithCrashReport([&] { Fault(kind, 3); });
        return 3;
    }
    return 100;
}
