#pragma once
// Small 2-D point types of the game tools and the helpers that convert and
// compare them.
#include <cstdint>

namespace GameTools {

struct Point2D {
    float x = 0.0f;
    float y = 0.0f;
};

struct IntPoint2D {
    int32_t x = 0;
    int32_t y = 0;
};

// Each coordinate truncated toward zero (-0.7 gives 0, 3.9 gives 3). A
// coordinate outside the 32-bit range (or not a number) cannot be truncated;
// it is clamped to the nearest end of the range (0 for not-a-number) so that
// the conversion is always defined.
IntPoint2D TruncatePoint2D(const Point2D& point);

// True when the points differ in x or in y.
bool IntPointsDiffer2D(const IntPoint2D& a, const IntPoint2D& b);

} // namespace GameTools
