/*
 * Computes values between keys for curves and colour gradients that have at least two keys, and
 * spreads a value by a random draw. The inline Evaluate methods answer shorter key lists
 * themselves and pass the rest to the Interpolate methods here, which therefore read keys[0]
 * without a check.
 */
#include "particles/library/Curves.h"

#include "particles/library/Runtime.h"

#include <cmath>

namespace EmberParticles {

float ParamCurve::Interpolate(float x) const
{
    const std::size_t n = keys.size();
    if (x <= keys[0].time)
        return keys[0].value;
    if (x >= keys[n - 1].time)
        return keys[n - 1].value;
    // The scan stops at the last segment at the latest, so keys[k + 1] stays in range.
    std::size_t k = 0;
    while (k + 2 < n && keys[k + 1].time < x)
        ++k;
    const CurveKey& a = keys[k];
    const CurveKey& b = keys[k + 1];
    const float span = b.time - a.time;
    float t = x - a.time;
    // A span of 0 gives t = 0 instead of a division by zero.
    if (span != 1.0f)
        t = span != 0.0f ? t / span : 0.0f;
    // Eases both ends of the segment: t = 0.25 becomes 2.5 * 0.0625 = 0.15625.
    if (smooth)
        t = (3.0f - 2.0f * t) * t * t;
    return a.value + t * (b.value - a.value);
}

ParamCurve ParamCurve::Constant(float value)
{
    ParamCurve curve;
    curve.keys.resize(1);
    curve.keys[0].value = value;
    return curve;
}

void ColorGradient::Interpolate(float p, float out[4]) const
{
    const std::size_t n = keys.size();
    const GradientKey* chosen = &keys[0];
    if (p > keys[0].time) {
        if (repeat > 1) {
            // With keys from 0 to 1 and repeat 3, p = 0.5 becomes 1.5 and wraps to 0.5.
            const float span = keys[n - 1].time - keys[0].time;
            if (span > 0.0f)
                p = std::fmod(p * static_cast<float>(repeat), span) + keys[0].time;
        }
        if (p >= keys[n - 1].time) {
            chosen = &keys[n - 1];
        } else if (p > keys[0].time) {
            std::size_t k = 0;
            while (k + 2 < n && keys[k + 1].time < p)
                ++k;
            const GradientKey& a = keys[k];
            const GradientKey& b = keys[k + 1];
            const float span = b.time - a.time;
            float t = p - a.time;
            if (span != 1.0f)
                t = span != 0.0f ? t / span : 0.0f;
            out[0] = a.red + t * (b.red - a.red);
            out[1] = a.green + t * (b.green - a.green);
            out[2] = a.blue + t * (b.blue - a.blue);
            out[3] = a.alpha + t * (b.alpha - a.alpha);
            return;
        }
    }
    out[0] = chosen->red;
    out[1] = chosen->green;
    out[2] = chosen->blue;
    out[3] = chosen->alpha;
}

float ApplyVariation(float e, float d)
{
    if (d == 0.0f)
        return e;
    // With e = 10 and c = 0.5, d = 0.5 gives 12.5 and d = 2 gives 30.
    const float c = ParticleRandomSigned();
    if (d <= 1.0f)
        return e * (1.0f + d * c);
    return e * d * (1.0f + c);
}

} // namespace EmberParticles
