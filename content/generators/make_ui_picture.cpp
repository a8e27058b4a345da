// Writes one small picture of the in-game interface (RGBA PNG):
//   make_ui_picture <name> <output file>
// Names: comment_box, glint, slot_flash, hint_runes, arrow_left, arrow_up, arrow_down,
// arrow_right_down, arrow_left_up, arrow_back, arrow_forward, cross_out_0,
// cross_out_1, cross_out_2, gear, gear_big, gear_half, gear_half_a,
// gear_half_b, music_box, music_box_big, plus_on, plus_off,
// wrong_click_cross, close_cross, scroll, button_state0, button_state1, button_state2,
// scroll_left_state0 to scroll_left_state3, scroll_right_state0 to
// scroll_right_state3, scroll_up_state0 to scroll_up_state3,
// scroll_down_state0 to scroll_down_state3, plate_first_steps, plate_sharp_eye, plate_collector.
// Every picture is drawn
// from simple geometry with soft (anti-aliased) edges.
#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Colour {
    float r, g, b, a;
};

class Canvas {
public:
    Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(std::size_t(w) * h * 4, 0) {}

    // Paints every pixel where `coverage` (given the pixel centre in units
    // of the picture, 0..1 on both axes, y down) is above zero, blending
    // over what is there.
    void Paint(const std::function<float(float, float)>& coverage, Colour c)
    {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const float u = (float(x) + 0.5f) / float(width);
                const float v = (float(y) + 0.5f) / float(height);
                const float k = std::clamp(coverage(u, v), 0.0f, 1.0f) * c.a;
                if (k <= 0.0f)
                    continue;
                uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
                const float under = float(p[3]) / 255.0f;
                const float out = k + under * (1.0f - k);
                auto mix = [&](uint8_t old, float now) {
                    const float o = float(old) / 255.0f;
                    return uint8_t(std::lround(255.0f * (now * k + o * under * (1.0f - k)) / std::max(out, 1e-6f)));
                };
                p[0] = mix(p[0], c.r);
                p[1] = mix(p[1], c.g);
                p[2] = mix(p[2], c.b);
                p[3] = uint8_t(std::lround(255.0f * out));
            }
    }

    std::string Png() const { return tools::images::EncodePng(pixels.data(), width, height, 4); }

    uint32_t width;
    uint32_t height;

private:
    std::vector<uint8_t> pixels;
};

// A soft edge: 1 inside (d < 0), 0 outside, over about one pixel of a
// 128-pixel picture.
float Soft(float d) { return std::clamp(0.5f - d * 128.0f, 0.0f, 1.0f); }

float Disc(float u, float v, float cx, float cy, float r) { return Soft(std::hypot(u - cx, v - cy) - r); }

float Ring(float u, float v, float cx, float cy, float r, float w)
{
    return Soft(std::fabs(std::hypot(u - cx, v - cy) - r) - w);
}

float Box(float u, float v, float x0, float y0, float x1, float y1)
{
    return Soft(std::max({x0 - u, u - x1, y0 - v, v - y1}));
}

// Distance from (u, v) to the segment a-b.
float Segment(float u, float v, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float t = std::clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(u - ax - t * dx, v - ay - t * dy);
}

// A thick arrow along a-b (tip at b): shaft and a triangular head.
float Arrow(float u, float v, float ax, float ay, float bx, float by)
{
    const float len = std::hypot(bx - ax, by - ay);
    const float dx = (bx - ax) / len;
    const float dy = (by - ay) / len;
    // Coordinates along (s) and across (t) the arrow.
    const float s = (u - ax) * dx + (v - ay) * dy;
    const float t = -(u - ax) * dy + (v - ay) * dx;
    const float head = len * 0.4f;
    const float shaft = std::max({-s, s - (len - head), std::fabs(t) - len * 0.08f});
    const float along = len - s; // from the tip backwards
    const float tri = std::max({s - len, (len - head) - s, std::fabs(t) - along * 0.55f});
    return Soft(std::min(shaft, tri) * 0.25f);
}

// A gear of `teeth` teeth; `from`..`to` limits the angle (radians) for halves.
float Gear(float u, float v, int teeth, float from, float to)
{
    const float x = u - 0.5f;
    const float y = v - 0.5f;
    const float angle = std::atan2(y, x);
    if (angle < from || angle > to)
        return 0.0f;
    const float r = std::hypot(x, y);
    const float tooth = std::cos(angle * float(teeth)) > 0.2f ? 0.46f : 0.38f;
    return Soft(r - tooth) * (1.0f - Soft(r - 0.12f));
}

constexpr Colour kGold{0.85f, 0.68f, 0.25f, 1.0f};
constexpr Colour kArrow{1.0f, 0.86f, 0.3f, 1.0f};
constexpr Colour kEdge{0.15f, 0.1f, 0.05f, 0.9f};
constexpr float kPi = 3.14159265f;

Canvas Draw(const std::string& name)
{
    if (name == "comment_box") {
        // A dark strip, transparent at its two ends.
        Canvas c(256, 16);
        c.Paint([](float u, float) { return std::min({1.0f, u * 8.0f, (1.0f - u) * 8.0f}); },
                Colour{0.08f, 0.06f, 0.04f, 0.75f});
        return c;
    }
    if (name == "glint") {
        Canvas c(64, 64);
        c.Paint([](float u, float v) { return std::max(0.0f, 1.0f - std::hypot(u - 0.5f, v - 0.5f) * 2.0f); },
                Colour{1.0f, 1.0f, 0.9f, 1.0f});
        c.Paint(
            [](float u, float v) {
                return Soft((std::min(std::fabs(u - 0.5f), std::fabs(v - 0.5f)) - 0.02f) * 0.5f) *
                       std::max(0.0f, 1.0f - std::hypot(u - 0.5f, v - 0.5f) * 2.0f);
            },
            Colour{1.0f, 1.0f, 1.0f, 1.0f});
        return c;
    }
    if (name == "slot_flash") {
        // A soft golden glow around an inventory slot, as an atlas of 4 x 2
        // frames of 64 x 64: each row swells and fades, so the flash pulses
        // twice and ends (whichever row the atlas reads first).
        Canvas c(256, 128);
        static const float strength[4] = {0.35f, 0.8f, 1.0f, 0.55f};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column) {
                const float left = float(column) / 4.0f;
                const float top = float(row) / 2.0f;
                c.Paint(
                    [left, top](float u, float v) {
                        const float x = (u - left) * 4.0f;
                        const float y = (v - top) * 2.0f;
                        if (x < 0.0f || x >= 1.0f || y < 0.0f || y >= 1.0f)
                            return 0.0f;
                        return std::max(0.0f, 1.0f - std::hypot(x - 0.5f, y - 0.5f) * 2.2f);
                    },
                    Colour{1.0f, 0.85f, 0.4f, 0.6f * strength[column]});
            }
        return c;
    }
    if (name == "hint_runes") {
        // One rune: a ring with a cross stroke.
        Canvas c(64, 64);
        c.Paint([](float u, float v) { return Ring(u, v, 0.5f, 0.5f, 0.36f, 0.05f); }, Colour{0.5f, 0.85f, 1.0f, 1.0f});
        c.Paint([](float u, float v) { return Soft((Segment(u, v, 0.3f, 0.7f, 0.7f, 0.3f) - 0.05f) * 0.5f); },
                Colour{0.5f, 0.85f, 1.0f, 1.0f});
        return c;
    }
    struct ArrowShape {
        const char* name;
        uint32_t w, h;
        float ax, ay, bx, by;
    };
    // Sides are powers of two, so the pictures load without padding; the
    // hint pointers stretch them over boxes of the same shape.
    static const ArrowShape arrows[] = {
        {"arrow_left", 128, 64, 0.95f, 0.5f, 0.05f, 0.5f},
        {"arrow_right_down", 128, 128, 0.1f, 0.1f, 0.9f, 0.9f},
        {"arrow_up", 64, 256, 0.5f, 0.95f, 0.5f, 0.05f},
        {"arrow_down", 64, 256, 0.5f, 0.05f, 0.5f, 0.95f},
        {"arrow_left_up", 128, 128, 0.9f, 0.9f, 0.1f, 0.1f},
        {"arrow_back", 128, 256, 0.5f, 0.05f, 0.5f, 0.95f},
        {"arrow_forward", 64, 128, 0.5f, 0.95f, 0.5f, 0.05f},
    };
    for (const ArrowShape& a : arrows)
        if (name == a.name) {
            Canvas c(a.w, a.h);
            // Drawn in pixel space so the head keeps its shape on long pictures.
            const float w = float(a.w);
            const float h = float(a.h);
            const float s = std::max(w, h);
            c.Paint(
                [&](float u, float v) {
                    return Arrow(u * w / s, v * h / s, a.ax * w / s, a.ay * h / s, a.bx * w / s, a.by * h / s);
                },
                kArrow);
            return c;
        }
    if (name == "cross_out_0" || name == "cross_out_1" || name == "cross_out_2") {
        // A strike through a title. The list picks one of the three at random
        // for every title; the sample draws them alike, so that a frame of
        // the list does not depend on the random sequence.
        const float tilt = 0.05f;
        Canvas c(256, 32);
        c.Paint(
            [tilt](float u, float v) {
                return Soft((Segment(u, v * 0.125f, 0.03f, 0.0625f + tilt * 0.06f, 0.97f, 0.0625f - tilt * 0.06f) - 0.012f));
            },
            Colour{0.7f, 0.1f, 0.05f, 0.9f});
        return c;
    }
    if (name == "gear" || name == "gear_big") {
        Canvas c(name == "gear" ? 64 : 256, name == "gear" ? 64 : 256);
        c.Paint([](float u, float v) { return Gear(u, v, 10, -kPi, kPi); }, kGold);
        return c;
    }
    if (name == "gear_half" || name == "gear_half_a") {
        // One half of the clock gear, shown as a part of the whole: the
        // half that is still missing is a faint shadow beside it, so that
        // the picture reads as the clock gear the pop-up names, half found.
        // The story gives the square's half first.
        Canvas c(64, 64);
        const Colour shadow{kGold.r, kGold.g, kGold.b, 0.28f};
        c.Paint([](float u, float v) { return Gear(u, v, 10, 0.0f, kPi); }, shadow);
        c.Paint([](float u, float v) { return Gear(u, v, 10, -kPi, 0.0f); }, kGold);
        return c;
    }
    if (name == "gear_half_b") {
        // The attic's half, which always comes second: it completes the
        // gear, so the pop-up that gives it shows the whole gear, the new
        // half joined to the first along a fine seam.
        Canvas c(64, 64);
        c.Paint([](float u, float v) { return Gear(u, v, 10, -kPi, kPi); }, kGold);
        c.Paint(
            [](float u, float v) {
                return Gear(u, v, 10, -kPi, kPi) * Soft((std::fabs(v - 0.5f) - 0.004f) * 0.5f);
            },
            kEdge);
        return c;
    }
    if (name == "music_box" || name == "music_box_big") {
        // A wooden box with its lid ajar, a brass band and a winding key on
        // its side.
        Canvas c(name == "music_box" ? 64 : 256, name == "music_box" ? 64 : 256);
        const Colour wood{0.55f, 0.3f, 0.16f, 1.0f};
        const Colour lid{0.66f, 0.38f, 0.2f, 1.0f};
        c.Paint([](float u, float v) { return Box(u, v, 0.16f, 0.46f, 0.8f, 0.84f); }, kEdge);
        c.Paint([](float u, float v) { return Box(u, v, 0.18f, 0.48f, 0.78f, 0.82f); }, wood);
        c.Paint([](float u, float v) { return Box(u, v, 0.18f, 0.58f, 0.78f, 0.63f); }, kGold);
        // The lid, tilted open above the box.
        c.Paint([](float u, float v) { return Soft((Segment(u, v, 0.18f, 0.44f, 0.74f, 0.24f) - 0.04f) * 0.5f); },
                lid);
        // The key: a shaft out of the right side and a two-lobed grip.
        c.Paint([](float u, float v) { return Soft((Segment(u, v, 0.78f, 0.66f, 0.88f, 0.66f) - 0.02f) * 0.5f); },
                kGold);
        c.Paint(
            [](float u, float v) {
                return std::max(Disc(u, v, 0.9f, 0.57f, 0.06f), Disc(u, v, 0.9f, 0.75f, 0.06f));
            },
            kGold);
        return c;
    }
    if (name == "scroll") {
        // The parchment of the title scroll under item names and map
        // titles: light, so that dark writing reads on it, with darker
        // top and bottom edges.
        Canvas c(128, 32);
        c.Paint([](float, float) { return 1.0f; }, Colour{0.93f, 0.87f, 0.72f, 1.0f});
        c.Paint([](float, float v) { return std::max(0.0f, 1.0f - std::min(v, 1.0f - v) * 8.0f); },
                Colour{0.55f, 0.4f, 0.22f, 1.0f});
        return c;
    }
    if (name == "wrong_click_cross") {
        // A red cross over the point clicked, which lies 25 units above the
        // bottom of the 32 x 64 picture.
        Canvas c(32, 64);
        c.Paint(
            [](float u, float v) {
                const float x = u * 0.5f;
                const float y = v;
                const float cy = 1.0f - 25.0f / 64.0f;
                const float d = std::min(Segment(x, y, 0.1f, cy - 0.2f, 0.4f, cy + 0.2f),
                                         Segment(x, y, 0.4f, cy - 0.2f, 0.1f, cy + 0.2f));
                return Soft((d - 0.035f) * 0.5f);
            },
            Colour{0.85f, 0.1f, 0.08f, 1.0f});
        return c;
    }
    if (name == "close_cross") {
        // The close button of the diary and the map, drawn as the close-ups
        // draw theirs on a layer of 40 x 40 units: a red square with a white
        // cross in its middle, about 15 units high and wide, its strokes'
        // ends cut level. 64 pixels a side, so the picture is not padded.
        Canvas c(64, 64);
        c.Paint([](float, float) { return 1.0f; }, Colour{0.8f, 0.2f, 0.2f, 1.0f});
        c.Paint(
            [](float u, float v) {
                // Half the cross's height; its strokes' middle lines reach
                // kEndX to either side at that height, so that with their
                // thickness the cross is as wide as high.
                constexpr float kHalf = 7.5f / 40.0f;
                constexpr float kEndX = 5.4f / 40.0f;
                constexpr float kStroke = 1.9f / 40.0f;
                const float cx = 0.5f;
                const float cy = 0.49f;
                // Drawn past the level cut, so the ends are cut whole.
                const float ex = kEndX * 1.2f;
                const float ey = kHalf * 1.2f;
                const float d = std::min(Segment(u, v, cx - ex, cy - ey, cx + ex, cy + ey),
                                         Segment(u, v, cx + ex, cy - ey, cx - ex, cy + ey));
                // One pixel of this picture is 1/64 of it.
                const float stroke = Soft((d - kStroke) * 0.5f);
                const float level = Soft((std::fabs(v - cy) - kHalf) * 0.5f);
                return std::min(stroke, level);
            },
            Colour{1.0f, 1.0f, 1.0f, 1.0f});
        return c;
    }
    if (name == "button_state0" || name == "button_state1" || name == "button_state2") {
        // A menu button's looks, tinted by the button's colour: plain (0),
        // under the pointer (1: lighter, with a light rim) and pressed (2:
        // darker).
        Canvas c(64, 32);
        const float shade = name == "button_state1"   ? 1.0f
                            : name == "button_state2" ? 0.62f
                                                      : 0.8f;
        c.Paint([](float, float) { return 1.0f; }, Colour{shade, shade, shade, 1.0f});
        if (name == "button_state1")
            c.Paint(
                [](float u, float v) {
                    return std::min(std::min(u, 1.0f - u) * 2.0f, std::min(v, 1.0f - v)) < 0.08f ? 1.0f : 0.0f;
                },
                Colour{1.0f, 0.95f, 0.75f, 1.0f});
        return c;
    }
    const bool scrollButton = name.rfind("scroll_left_state", 0) == 0 || name.rfind("scroll_right_state", 0) == 0 ||
                              name.rfind("scroll_up_state", 0) == 0 || name.rfind("scroll_down_state", 0) == 0;
    if (scrollButton) {
        // The scroll buttons (the inventory bar's left and right, the
        // players list's up and down), one picture a state of the button,
        // tinted by the button's colour: a plate with a dark arrow pointing
        // the way the content scrolls. Plain (0), under the pointer (1:
        // lighter, with a light rim), pressed (2: darker, the arrow a little
        // lower) and disabled when there is nothing more to scroll to that
        // side (3: faded).
        const std::string way = name.substr(7, name.find("_state") - 7);
        const bool left = way == "left" || way == "up";
        // Up and down are left and right turned a quarter: the arrow runs
        // along the picture's height.
        const bool vertical = way == "up" || way == "down";
        const char state = name.back();
        if (state < '0' || state > '3' || name.size() != ("scroll_" + way + "_state0").size())
            throw std::runtime_error("unknown picture '" + name + "'");
        Canvas c(64, 64);
        const float plate = state == '1' ? 1.0f : state == '2' ? 0.62f
                                                               : 0.82f;
        const float fade = state == '3' ? 0.45f : 1.0f;
        c.Paint([](float u, float v) { return Box(u, v, 0.04f, 0.04f, 0.96f, 0.96f); },
                Colour{kEdge.r, kEdge.g, kEdge.b, kEdge.a * fade});
        c.Paint([](float u, float v) { return Box(u, v, 0.09f, 0.09f, 0.91f, 0.91f); },
                Colour{plate, plate, plate, fade});
        if (state == '1')
            c.Paint(
                [](float u, float v) {
                    return Box(u, v, 0.09f, 0.09f, 0.91f, 0.91f) * (1.0f - Box(u, v, 0.15f, 0.15f, 0.85f, 0.85f));
                },
                Colour{1.0f, 0.95f, 0.75f, 1.0f});
        // The arrow's head: a triangle from its tip to its base, 0.6 high.
        const float tip = left ? 0.24f : 0.76f;
        const float base = left ? 0.7f : 0.3f;
        const float drop = state == '2' ? 0.03f : 0.0f;
        c.Paint(
            [tip, base, drop, vertical](float x, float y) {
                // Pressed, the arrow lies a little lower either way.
                const float u = vertical ? y - drop : x;
                const float v = vertical ? x + drop : y;
                const float length = std::fabs(base - tip);
                const float along = (u - tip) * (base > tip ? 1.0f : -1.0f);
                const float slope = 0.3f / length;
                const float side = (std::fabs(v - 0.5f - drop) - along * slope) / std::sqrt(1.0f + slope * slope);
                return Soft(std::max(side, along - length) * 0.5f);
            },
            Colour{0.22f, 0.13f, 0.05f, state == '3' ? 0.35f : 1.0f});
        return c;
    }
    if (name == "plus_on" || name == "plus_off") {
        Canvas c(32, 32);
        const Colour colour = name == "plus_on" ? Colour{0.3f, 0.85f, 0.3f, 1.0f} : Colour{0.5f, 0.5f, 0.5f, 1.0f};
        c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.45f); }, kEdge);
        c.Paint(
            [](float u, float v) {
                return std::max(Box(u, v, 0.2f, 0.42f, 0.8f, 0.58f), Box(u, v, 0.42f, 0.2f, 0.58f, 0.8f));
            },
            colour);
        return c;
    }
    // The score plates' icons: a medallion in the plate's colour, rimmed in
    // gold, with the sign of what earned it.
    if (name == "plate_first_steps" || name == "plate_sharp_eye" || name == "plate_collector") {
        Canvas c(128, 128);
        const Colour ground = name == "plate_first_steps" ? Colour{0.3f, 0.55f, 0.28f, 1.0f}
                              : name == "plate_sharp_eye" ? Colour{0.22f, 0.38f, 0.7f, 1.0f}
                                                          : Colour{0.55f, 0.3f, 0.15f, 1.0f};
        c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.48f); }, kEdge);
        c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.46f); }, kGold);
        c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.39f); }, kEdge);
        c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.375f); }, ground);
        // A soft light over the medallion's upper left.
        c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.375f) * std::max(0.0f, 0.35f - std::hypot(u - 0.35f, v - 0.3f)); },
                Colour{1.0f, 1.0f, 1.0f, 0.8f});
        if (name == "plate_first_steps") {
            // Two footprints, one ahead of the other.
            const Colour sole{0.96f, 0.9f, 0.72f, 1.0f};
            for (const auto& [fx, fy] : {std::pair{0.4f, 0.62f}, std::pair{0.6f, 0.4f}}) {
                c.Paint(
                    [fx = fx, fy = fy](float u, float v) {
                        const float x = (u - fx) / 0.07f, y = (v - fy) / 0.12f;
                        return Soft((std::hypot(x, y) - 1.0f) * 0.07f);
                    },
                    sole);
                for (int toe = 0; toe < 4; ++toe)
                    c.Paint(
                        [fx = fx, fy = fy, toe](float u, float v) {
                            return Disc(u, v, fx - 0.05f + 0.033f * float(toe), fy - 0.15f + std::fabs(float(toe) - 1.3f) * 0.012f,
                                        0.02f);
                        },
                        sole);
            }
        } else if (name == "plate_sharp_eye") {
            // An eye: the white between two arcs (with a dark lid line round
            // it), the iris and the pupil.
            auto eye = [](float u, float v, float grow) {
                const float x = (u - 0.5f) / (0.3f + grow);
                if (std::fabs(x) >= 1.0f)
                    return 0.0f;
                return Soft(std::fabs(v - 0.5f) - 0.17f * (1.0f - x * x) - grow);
            };
            auto white = [eye](float u, float v) { return eye(u, v, 0.0f); };
            c.Paint([eye](float u, float v) { return eye(u, v, 0.025f); }, Colour{0.1f, 0.08f, 0.06f, 1.0f});
            c.Paint(white, Colour{0.97f, 0.96f, 0.92f, 1.0f});
            c.Paint([white](float u, float v) { return std::min(white(u, v), Disc(u, v, 0.5f, 0.5f, 0.12f)); },
                    Colour{0.25f, 0.6f, 0.85f, 1.0f});
            c.Paint([](float u, float v) { return Disc(u, v, 0.5f, 0.5f, 0.055f); }, Colour{0.05f, 0.05f, 0.08f, 1.0f});
            c.Paint([](float u, float v) { return Disc(u, v, 0.47f, 0.465f, 0.022f); }, Colour{1.0f, 1.0f, 1.0f, 1.0f});
        } else {
            // A stack of three coins, seen from the side, the top one's face up.
            for (int coin = 0; coin < 3; ++coin) {
                const float cy = 0.66f - 0.09f * float(coin);
                auto side = [cy](float u, float v) {
                    const float x = (u - 0.5f) / 0.24f;
                    if (std::fabs(x) > 1.0f)
                        return 0.0f;
                    const float arc = 0.07f * std::sqrt(1.0f - x * x);
                    return v > cy - arc && v < cy + 0.06f + arc ? 1.0f : 0.0f;
                };
                c.Paint(
                    [side](float u, float v) {
                        return std::max({side(u, v), side(u - 1.0f / 128.0f, v), side(u + 1.0f / 128.0f, v),
                                         side(u, v - 1.0f / 128.0f), side(u, v + 1.0f / 128.0f)});
                    },
                    kEdge);
                c.Paint(side, Colour{0.75f, 0.56f, 0.18f, 1.0f});
                c.Paint(
                    [cy](float u, float v) {
                        const float x = (u - 0.5f) / 0.24f, y = (v - cy) / 0.07f;
                        return Soft((std::hypot(x, y) - 1.0f) * 0.07f);
                    },
                    kGold);
            }
            // The top coin's rim and mark.
            c.Paint(
                [](float u, float v) {
                    const float x = (u - 0.5f) / 0.18f, y = (v - 0.48f) / 0.05f;
                    return Soft((std::fabs(std::hypot(x, y) - 1.0f) - 0.12f) * 0.05f);
                },
                Colour{0.6f, 0.44f, 0.12f, 1.0f});
        }
        return c;
    }
    throw std::runtime_error("unknown picture '" + name + "'");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ui_picture <name> <output>\n");
        return 2;
    }
    try {
        const std::string bytes = Draw(argv[1]).Png();
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ui_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
