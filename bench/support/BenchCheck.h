#pragma once
// Failed checks and the exit status of a benchmark program. A benchmark
// whose work does not check out stops through `Fail` (its time does not
// count), and the program then exits with a failure, so that a script
// running the benchmarks fails with it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace BenchSupport {

inline std::atomic<int>& FailedChecks()
{
    static std::atomic<int> count{0};
    return count;
}

// Stops the running benchmark with `why` and marks the program failed.
inline void Fail(benchmark::State& state, const std::string& why)
{
    ++FailedChecks();
    std::fprintf(stderr, "benchmark check failed: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

// 1 when any check failed, 0 otherwise.
inline int ExitStatus()
{
    return FailedChecks().load() > 0 ? 1 : 0;
}

} // namespace BenchSupport

// The program's main: runs the registered benchmarks and exits with a failure
// when a check failed.
#define VELKOR_BENCHMARK_MAIN() \
    int main(int argc, char** argv) \
    { \
        benchmark::Initialize(&argc, argv); \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) \
            return 1; \
        benchmark::RunSpecifiedBenchmarks(); \
        benchmark::Shutdown(); \
        return BenchSupport::ExitStatus(); \
    } \
    static_assert(true, "")
