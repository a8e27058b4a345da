#pragma once
// A monotonic clock under the test's control, installed for the lifetime of
// the object. Every read advances it by `step` microseconds (a busy-waiting
// loop then makes progress), and reads beyond `readLimit` throw, so a loop
// that would never end fails the test instead of hanging it.
#include "platform/os/Os.h"

#include <cstdint>
#include <stdexcept>

namespace testsupport {

class FakeClock {
public:
    explicit FakeClock(uint64_t start = 1000000, uint64_t step = 0) : now(start), step(step)
    {
        platform::os::SetMonotonicClock([this] {
            if (++reads > readLimit)
                throw std::runtime_error("clock read too often: a wait never ends");
            uint64_t value = now;
            now += this->step;
            return value;
        });
    }
    ~FakeClock() { platform::os::SetMonotonicClock({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void AdvanceMs(uint64_t ms) { now += ms * 1000; }

    uint64_t now;
    uint64_t step;
    uint64_t reads = 0;
    uint64_t readLimit = 1000000;
};

} // namespace testsupport
