#pragma once
// A 2-D Catmull-Rom spline through control points, with an arc-length table
// so that callers can ask for the point at a distance along the curve.
#include "game_tools/spline/Geometry2D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GameTools {

// The arc-length table of the curve between two neighbouring control points.
struct SplineSegment {
    float parameterStep = 0.0f;        // 1 / count
    float segmentLength = 0.0f;        // sum of the sub-step lengths
    std::vector<float> subStepLengths; // chords between successive samples
};

class Spline {
public:
    // Sub-steps of one segment above this are refused by Build: a step that
    // small against the distance of two points would only exhaust memory.
    static constexpr uint32_t kMaxSubSteps = 1u << 20;

    Spline() = default;
    virtual ~Spline();
    Spline(const Spline&) = delete;
    Spline& operator=(const Spline&) = delete;

    // Appends a copy of the point; the table changes only with Build.
    void AddPoint(const Point2D& point);
    // Rebuilds the arc-length table with sub-steps of about `step` units.
    // A step that is not above zero (or not a number), or one that would need
    // more than kMaxSubSteps samples for a segment, raises Error and leaves the
    // table empty (total length 0).
    void Build(float step);
    // The point at that distance along the curve, clamped to [0, total length].
    Point2D GetPoint(float distance) const;
    // Deletes every segment.
    void ClearSegments();

    // The curve of segment i at parameter t in [0, 1].
    Point2D CatmullRom(std::size_t segment, float t) const;

    float GetTotalLength() const { return totalLength; }

    std::vector<std::unique_ptr<Point2D>> controlPoints;
    std::vector<std::unique_ptr<SplineSegment>> segments;
    float totalLength = 0.0f;
};

} // namespace GameTools
