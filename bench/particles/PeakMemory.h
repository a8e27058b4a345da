#pragma once
// A piece of work measured in a forked child, and the growth of the child's
// peak resident memory over what it had at the start. A child's peak starts at the parent's, so the peak is reset in
// the child first: the parent's peak then hides nothing the child takes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BenchSupport {

// A "Vm...:" line of /proc/self/status, in kilobytes; -1 when missing.
inline long ProcessMemoryKb(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::atol(line + length + 1);
            break;
        }
    std::fclose(status);
    return kb;
}

// Sets the process's peak resident memory to what it holds now; false when
// the system does not let it.
inline bool ResetPeakMemory()
{
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr)
        return false;
    const bool written = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && written;
}

// Gives the free memory of the heap back to the system (a forked child
// would otherwise reuse the parent's, already resident, and neither pay its
// first touch nor show it in its peak), resets the peak and returns the
// resident memory now (kilobytes); -1 when the peak cannot be reset.
inline long StartPeakMemory()
{
    malloc_trim(0);
    return ResetPeakMemory() ? ProcessMemoryKb("VmRSS") : -1;
}

// Megabytes the peak grew by since StartPeakMemory() returned `start`; -1
// when it could not be measured.
inline double PeakMemoryGrowthMb(long start)
{
    const long peak = ProcessMemoryKb("VmHWM");
    return start < 0 || peak < 0 ? -1 : double(peak - start) / 1024;
}

// What a piece of work cost in a process of its own: whether it did its
// work, its processor time (user and system) and the growth of its peak
// resident memory.
struct Fresh {
    bool ok = false;
    double seconds = 0;
    double megabytes = 0;
};

// `work` run once in a forked child, whose new memory comes fresh from the
// system, page faults and all, as in a new process; a failed fork or pipe
// gives a Fresh that did not do its work.
inline Fresh InFreshProcess(const std::function<bool()>& work)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        rusage before{}, after{};
        const long startKb = StartPeakMemory();
        getrusage(RUSAGE_SELF, &before);
        const bool ok = work();
        getrusage(RUSAGE_SELF, &after);
        auto seconds = [](const rusage& u) {
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        };
        const Fresh result{ok, seconds(after) - seconds(before), PeakMemoryGrowthMb(startKb)};
        const ssize_t written = write(ends[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(ends[1]);
    Fresh result;
    if (child < 0 || read(ends[0], &result, sizeof result) != sizeof result)
        result = Fresh{};
    close(ends[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return result;
}

} // namespace BenchSupport
