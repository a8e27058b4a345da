#pragma once
// Parameter curves, colour gradients and the random variation rule.
#include <cstdint>
#include <vector>

namespace EmberParticles {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    uint32_t extra[5] = {}; // editor data, kept and written back unchanged
};

struct ParamCurve {
    std::vector<CurveKey> keys;
    bool smooth = false;

    float Evaluate(float x) const;
    // A curve of one key with that value.
    static ParamCurve Constant(float value);
};

struct GradientKey {
    float time = 0.0f;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

struct ColorGradient {
    std::vector<GradientKey> keys;
    uint32_t repeat = 0;
    bool randomPick = false;

    // Writes red, green, blue, alpha; a gradient without keys gives white.
    void Evaluate(float position, float out[4]) const;
};

// e spread by d with one signed draw: d <= 1 gives e (1 + d c), d > 1 gives
// e d (1 + c). A variation of 0 draws nothing.
float ApplyVariation(float value, float variation);

} // namespace EmberParticles
