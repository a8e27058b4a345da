/*
 * Computes small pictures pixel by pixel from distance formulas and returns them as PNG bytes, so
 * no image files are needed as input.
 */
#include "tools/images/EffectPictures.h"

#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tools::images {

// Keep this list in step with the branches of EffectPicture, which throws for a name it does not
// compare against.
std::vector<std::string> EffectPictureNames()
{
    return {"eye_pupil.png", "flashlight_back.png", "flashlight_hole.png"};
}

std::string EffectPicture(const std::string& name)
{
    if (name == "eye_pupil.png") {
        // A dark round pupil with a small highlight, transparent around it.
        constexpr uint32_t s = 24;
        std::vector<uint8_t> p(s * s * 4);
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x) {
                // The half pixel moves the sample to the pixel's centre, which makes the shape
                // symmetric about the middle of the even-sized picture.
                const float dx = float(x) + 0.5f - s / 2.0f, dy = float(y) + 0.5f - s / 2.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                // The highlight is a disc of radius 3 centred 4 pixels left of and 4 above the
                // middle.
                const bool highlight = std::hypot(dx + 4.0f, dy + 4.0f) < 3.0f;
                uint8_t* q = &p[(y * s + x) * 4];
                q[0] = highlight ? 240 : 30;
                q[1] = highlight ? 240 : 60;
                q[2] = highlight ? 240 : 40;
                // Alpha falls from 255 to 0 over the last pixel of the radius, which smooths the
                // rim: d = 11 gives 255, 11.5 gives 127, and 12 or more gives 0.
                q[3] = uint8_t(std::clamp((s / 2.0f - d) * 255.0f, 0.0f, 255.0f));
            }
        return EncodePng(p.data(), s, s, 4);
    }
    if (name == "flashlight_back.png") {
        // A deep blue veil, darker toward its edges.
        constexpr uint32_t w = 256, h = 128;
        std::vector<uint8_t> p(w * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Rows count double because the picture is half as high as wide. Blue thus climbs
                // from 40 at the border to 100 at 60 columns or 30 rows inside.
                const float edge = std::min({float(x), float(w - 1 - x), float(y) * 2.0f, float(h - 1 - y) * 2.0f});
                uint8_t* q = &p[(y * w + x) * 4];
                q[0] = 10;
                q[1] = 16;
                q[2] = uint8_t(40 + std::min(edge, 60.0f));
                q[3] = 235;
            }
        return EncodePng(p.data(), w, h, 4);
    }
    if (name == "flashlight_hole.png") {
        // One grey byte a pixel: 0 (clear) in the middle to 255 at the rim.
        constexpr uint32_t s = 96;
        std::vector<uint8_t> p(s * s);
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x) {
                const float dx = float(x) + 0.5f - s / 2.0f, dy = float(y) + 0.5f - s / 2.0f;
                // Corners lie farther out than the radius of 48; the limit of 1 keeps their value
                // at 255, within a byte. Squaring keeps the middle clear for longer: d = 24 gives
                // 63.
                const float t = std::min(std::sqrt(dx * dx + dy * dy) / (s / 2.0f), 1.0f);
                p[y * s + x] = uint8_t(t * t * 255.0f);
            }
        return EncodePng(p.data(), s, s, 1);
    }
    throw std::invalid_argument("no effect picture named " + name);
}

} // namespace tools::images
