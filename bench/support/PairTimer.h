#pragma once
// Side-by-side timing of a subject and the floor it is measured against.
// Each round times both in turn (the order alternating), so a busy machine
// slows both alike; the
// verdict is the ratio of the calling thread's CPU time (what our code costs
// on the thread that runs it), with the wall-time ratio beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace BenchSupport {

struct Sample {
    double wall = 0;
    double cpu = 0; // of the calling thread
};

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Adds the wall and thread-CPU time of `work()` to `into`.
template <class Work>
void Time(Sample& into, Work&& work)
{
    double cpu0 = ThreadCpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    work();
    auto wall1 = std::chrono::steady_clock::now();
    double cpu1 = ThreadCpuSeconds();
    into.wall += std::chrono::duration<double>(wall1 - wall0).count();
    into.cpu += cpu1 - cpu0;
}

// Times the subject and its floor in turn; the order alternates from round
// to round, so neither side always runs on what the other left in the caches.
template <class Subject, class Floor>
void TimeInTurn(Sample& subject, Sample& floor, Subject&& subjectWork, Floor&& floorWork, uint64_t round)
{
    if (round % 2 == 0) {
        Time(subject, subjectWork);
        Time(floor, floorWork);
    } else {
        Time(floor, floorWork);
        Time(subject, subjectWork);
    }
}

// Counters `<name>_cpu` and `<name>_wall`: subject time / floor time.
inline void ReportRatio(benchmark::State& state, const Sample& subject, const Sample& floor,
                        const std::string& name = "ratio")
{
    state.counters[name + "_cpu"] = floor.cpu > 0 ? subject.cpu / floor.cpu : 0;
    state.counters[name + "_wall"] = floor.wall > 0 ? subject.wall / floor.wall : 0;
}

} // namespace BenchSupport
