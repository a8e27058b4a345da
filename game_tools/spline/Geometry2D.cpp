#include "game_tools/spline/Geometry2D.h"

#include <cmath>
#include <limits>

namespace GameTools {

namespace {

int32_t TruncateCoordinate(float value)
{
    if (std::isnan(value))
        return 0;
    // 2^31 is exactly representable as a float; anything at or beyond it
    // does not fit.
    constexpr float kLimit = 2147483648.0f;
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value < -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value); // truncates toward zero
}

} // namespace

IntPoint2D TruncatePoint2D(const Point2D& point)
{
    return IntPoint2D{TruncateCoordinate(point.x), TruncateCoordinate(point.y)};
}

bool IntPointsDiffer2D(const IntPoint2D& a, const IntPoint2D& b)
{
    return a.x != b.x || a.y != b.y;
}

} // namespace GameTools
