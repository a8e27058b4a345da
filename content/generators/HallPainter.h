// Drawing pictures of the puzzle hall's games from simple geometry: straight
// alpha colours, signed distances with a soft edge of about one unit, and a
// painter (a colour for each point) written as an RGBA PNG. A picture is
// drawn in the units of the layer that shows it (y up from the layer's
// bottom edge, as the scenes place their layers) and stretched over a
// canvas whose sides are powers of two; the layer stretches it back.
#pragma once

#include "content/generators/GeneratorCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace content_generators::hall {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

struct Point {
    double x = 0, y = 0;
};

inline Colour Rgb(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }

inline Colour WithAlpha(Colour c, double a)
{
    c.a *= std::clamp(a, 0.0, 1.0);
    return c;
}

inline Colour Scaled(const Colour& c, double f)
{
    return {std::clamp(c.r * f, 0.0, 1.0), std::clamp(c.g * f, 0.0, 1.0), std::clamp(c.b * f, 0.0, 1.0), c.a};
}

inline Colour Mix(const Colour& x, const Colour& y, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// `top` drawn over `bottom` (straight alpha).
inline Colour Over(const Colour& bottom, const Colour& top)
{
    const double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0)
        return {};
    auto channel = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), a};
}

// Coverage of a shape at signed distance d (negative inside), about one
// unit of soft edge.
inline double Cover(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

inline double SegmentDistance(Point p, Point a, Point b)
{
    return content_generators::SegmentDistance(p.x, p.y, a.x, a.y, b.x, b.y);
}

// Signed distance to a rectangle with rounded corners of radius r.
inline double RoundRect(Point p, double left, double bottom, double right, double top, double r)
{
    const double cx = (left + right) / 2, cy = (bottom + top) / 2;
    const double hx = (right - left) / 2 - r, hy = (top - bottom) / 2 - r;
    const double qx = std::abs(p.x - cx) - hx, qy = std::abs(p.y - cy) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// Signed distance to the ellipse with centre c and radii rx, ry (close to
// the true distance near its edge, which is all the soft edge needs).
inline double Ellipse(Point p, Point c, double rx, double ry)
{
    const double u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
    const double k = std::hypot(u, v);
    const double gradient = std::hypot(u / rx, v / ry);
    return gradient > 0 ? (k - 1) * k / gradient : -std::min(rx, ry);
}

using Painter = std::function<Colour(Point)>;

// Paints a width x height picture into `path`; `tool` names the program in
// its error message. Throws when the file cannot be written.
inline void WritePicture(const char* tool, const std::string& path, double width, double height,
                         const Painter& paint)
{
    int canvasWidth = 1, canvasHeight = 1;
    while (canvasWidth < int(std::ceil(width)) && canvasWidth < 1024)
        canvasWidth *= 2;
    while (canvasHeight < int(std::ceil(height)) && canvasHeight < 1024)
        canvasHeight *= 2;
    const double toX = width / double(canvasWidth);
    const double toY = height / double(canvasHeight);
    std::vector<uint8_t> pixels(std::size_t(canvasWidth) * std::size_t(canvasHeight) * 4, 0);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x) {
            // Rows run top first; the layer's units run up from its bottom.
            const Colour c = paint({(double(x) + 0.5) * toX, height - (double(y) + 0.5) * toY});
            uint8_t* p = &pixels[(std::size_t(y) * std::size_t(canvasWidth) + std::size_t(x)) * 4];
            p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 1.0) * 255));
            p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 1.0) * 255));
            p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 1.0) * 255));
            p[3] = uint8_t(std::lround(std::clamp(c.a, 0.0, 1.0) * 255));
        }
    if (!WriteRgbaPng(tool, path, pixels.data(), canvasWidth, canvasHeight))
        throw std::runtime_error("cannot write " + path);
}

} // namespace content_generators::hall
