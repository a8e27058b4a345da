#pragma once
// Powers of two for texture sizes.
#include <cstdint>

namespace VelkorEngine {

// The smallest power of two not below `n` (1 for 0), but never above
// `limit`, itself a power of two.
constexpr uint32_t PowerOfTwoAtLeast(uint32_t n, uint32_t limit)
{
    uint32_t p = 1;
    while (p < n && p < limit)
        p <<= 1;
    return p;
}

} // namespace VelkorEngine
