#pragma once
// Small geometric helpers of the in-game code: the curve that carries a
// collected piece, the overlap of two integer rectangles and the sign.
#include "engine/core/Math.h"

#include <cstdint>

namespace TheGame {

// (1 - t)^2 A + 2t(1 - t) B + t^2 C, per component, in single precision.
VelkorEngine::Vector2 QuadraticBezier(VelkorEngine::Vector2 start, VelkorEngine::Vector2 control,
                                      VelkorEngine::Vector2 end, float t);

struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The overlap of two rectangles; every field 0 when they do not overlap.
struct RectIntersection {
    IntRect rect;
    float centre[2] = {0.0f, 0.0f};
    float halfSize[2] = {0.0f, 0.0f};
    float size[2] = {0.0f, 0.0f};
};

RectIntersection IntersectRects(const IntRect& a, const IntRect& b);

// -1 for x < 0, otherwise 1 (0 counts as positive).
inline float Sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

} // namespace TheGame
