/*
 * Lets a curve be followed by distance instead of by parameter. Build samples the stretch between
 * each pair of neighbouring control points and stores the chord lengths; GetPoint walks those
 * lengths to the right sub-step and converts the distance back into a parameter for CatmullRom.
 * Build must run again after points are added, or the new ones are not reached.
 */
#include "game_tools/spline/Spline.h"

#include "engine/core/Errors.h"

#include <cmath>

namespace GameTools {

namespace {

float Distance(const Point2D& a, const Point2D& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Passes through p0 at t = 0 and p1 at t = 1, while a and d only shape the bend. Evenly spaced
// values 0, 1, 2, 3 give 1.5 at t = 0.5.
float CatmullRomCoordinate(float a, float p0, float p1, float d, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p0 + (p1 - a) * t + (2.0f * a - 5.0f * p0 + 4.0f * p1 - d) * t2 +
                   (d - a + 3.0f * p0 - 3.0f * p1) * t3);
}

} // namespace

Spline::~Spline() = default;

void Spline::AddPoint(const Point2D& point)
{
    controlPoints.push_back(std::make_unique<Point2D>(point));
}

void Spline::ClearSegments()
{
    segments.clear();
}

Point2D Spline::CatmullRom(std::size_t segment, float t) const
{
    // Needs segment + 1 to be a valid point index; this is not checked. At either end of the curve
    // the missing outer neighbour is replaced by the end point itself.
    const Point2D& p0 = *controlPoints[segment];
    const Point2D& p1 = *controlPoints[segment + 1];
    const Point2D& a = segment == 0 ? p0 : *controlPoints[segment - 1];
    const Point2D& d = segment + 2 < controlPoints.size() ? *controlPoints[segment + 2] : p1;
    return Point2D{CatmullRomCoordinate(a.x, p0.x, p1.x, d.x, t), CatmullRomCoordinate(a.y, p0.y, p1.y, d.y, t)};
}

void Spline::Build(float step)
{
    // Cleared before the step is checked, so a refused step leaves no old table behind.
    totalLength = 0.0f;
    ClearSegments();
    if (!(step > 0.0f))
        throw VelkorEngine::Error(L"(Spline::Build): The step must be above zero");
    if (controlPoints.size() < 2)
        return;

    for (std::size_t i = 0; i + 1 < controlPoints.size(); ++i) {
        const float steps = Distance(*controlPoints[i], *controlPoints[i + 1]) / step;
        // The negated test also refuses a ratio that is infinite or not a number, which must not
        // reach the integer cast below.
        if (!(steps < static_cast<float>(kMaxSubSteps))) {
            totalLength = 0.0f;
            ClearSegments();
            throw VelkorEngine::Error(L"(Spline::Build): The step is too small for the distance of the points");
        }
        // The added 1 keeps coincident points from giving a count of 0 and a division by it. A
        // distance of 10 with a step of 3 gives 4 sub-steps and a parameterStep of 0.25.
        const uint32_t count = static_cast<uint32_t>(steps) + 1;

        auto segment = std::make_unique<SplineSegment>();
        segment->parameterStep = 1.0f / static_cast<float>(count);
        segment->subStepLengths.reserve(count);
        Point2D previous = *controlPoints[i];
        for (uint32_t j = 1; j <= count; ++j) {
            const Point2D p = CatmullRom(i, segment->parameterStep * static_cast<float>(j));
            const float length = Distance(previous, p);
            segment->subStepLengths.push_back(length);
            segment->segmentLength += length;
            previous = p;
        }
        totalLength += segment->segmentLength;
        segments.push_back(std::move(segment));
    }
}

Point2D Spline::GetPoint(float distance) const
{
    if (!(totalLength >= 0.0001f))
        return controlPoints.empty() ? Point2D{} : *controlPoints.front();

    float d = distance;
    if (!(d >= 0.0f))
        d = 0.0f; // also a distance that is not a number
    if (d > totalLength)
        d = totalLength;

    Point2D result = *controlPoints.front();
    float s = 0.0f;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SplineSegment& segment = *segments[i];
        if (d < s + segment.segmentLength) {
            float h = 0.0f;
            for (std::size_t j = 0; j < segment.subStepLengths.size(); ++j) {
                const float length = segment.subStepLengths[j];
                // A sub-step of no length holds no distance (and would divide
                // by zero when rounding lets d fall just short of s + h).
                if (length > 0.0f && d < s + h + length) {
                    // Interpolates within the sub-step: with parameterStep 0.25, j = 2, a length
                    // of 4 and 1 unit left over, t is 0.0625 + 0.5 = 0.5625.
                    const float t = segment.parameterStep * (d - s - h) / length +
                                    segment.parameterStep * static_cast<float>(j);
                    return CatmullRom(i, t);
                }
                h += length;
            }
        }
        s += segment.segmentLength;
        result = *controlPoints[i + 1];
    }
    // Reached when d equals the total length, since the comparisons above are strict; result is
    // then the last control point.
    return result;
}

} // namespace GameTools
