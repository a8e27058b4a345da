// Writes one picture of the puzzle mini-games (RGBA PNG), drawn from simple
// geometry so that every piece a game shows has a face of its own:
//   make_minigame_picture <output> <width> <height> <shape> <rrggbb> [<mark>]
// The picture is drawn at <width> x <height> and stretched over sides that
// are powers of two; every size and box below is in the drawn pixels.
// Shapes:
//   jigsaw  the jigsaw's picture: a harbour at dusk, with stars, and a lighthouse over
//           the lower-left 7/8 x 3/4 of the picture, where the texture pack
//           cuts the pieces, with faint seams every 64 pixels (the colour
//           is unused);
//   pill    a rounded bar along its longer side, rimmed darker, over the
//           whole picture or the box <mark> ("left,bottom,right,top");
//   disc    a round token with a light top and a dark rim;
//   ring    an open circle;
//   tile    a rounded square with a bevelled edge;
//   rock    a pebble with <mark> light flecks;
//   digit   a round token with the digit <mark> in white;
//   chip    a digit token a ring's width inside the picture's edge, so that
//           a ring picture of the same size drawn behind it shows round it;
//   glyph   a tile with the letter <mark> (one of A-Z) in white;
//   corner  a bar bent through the centre, from the bottom edge to the left
//           (the wire game's corner as it stands unturned: joining the cell
//           below and the cell to the left);
//   moon    a full moon with darker seas, of radius <mark> pixels (the
//           picture's half side when none);
//   clear   nothing: a click area that is not to be seen;
//   arrow   an arrowhead pointing to <mark>: up, right, down or left;
//   spider  a spider seen from above, head up;
//   ant     an ant seen from above, head to the right;
//   fog     the ant maze's sheet: over the lower-left box <mark> ("w,h")
//           the fog in the colour with a clear oval in its middle, and right
//           of the picture's middle, from its bottom edge, four rows of
//           40-pixel arrow buttons (left, right, up, down), each in three
//           looks (plain, pressed, under the pointer).
// A round shape (disc, digit, chip, ring) written "<shape>@<side>" is drawn
// at that side in the middle of the picture, the rest left clear;
// "<shape>@<side>,<x>,<y>" draws it with its middle at (x, y) pixels from the
// picture's lower-left corner (y up) instead.
// The colour is the piece's main colour; where a game tints a piece itself,
// the picture is light so that the tint shows.
#include "content/generators/GeneratorCanvas.h"

#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

Colour Mix(const Colour& x, const Colour& y, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Colour Scaled(const Colour& c, double f)
{
    return {std::min(1.0, c.r * f), std::min(1.0, c.g * f), std::min(1.0, c.b * f), c.a};
}

Colour ParseColour(const std::string& text)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::runtime_error("colour must be six hex digits: " + text);
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    return {double((value >> 16) & 255) / 255.0, double((value >> 8) & 255) / 255.0, double(value & 255) / 255.0,
            1.0};
}

// 3 x 5 glyphs, rows top-down, three bits a row (the highest bit left).
std::array<int, 5> Glyph(char c)
{
    switch (c) {
    case '0': return {7, 5, 5, 5, 7};
    case '1': return {2, 6, 2, 2, 7};
    case '2': return {7, 1, 7, 4, 7};
    case '3': return {7, 1, 3, 1, 7};
    case '4': return {5, 5, 7, 1, 1};
    case '5': return {7, 4, 7, 1, 7};
    case '6': return {7, 4, 7, 5, 7};
    case '7': return {7, 1, 2, 2, 2};
    case '8': return {7, 5, 7, 5, 7};
    case '9': return {7, 5, 7, 1, 7};
    case 'B': return {6, 5, 6, 5, 6};
    case 'E': return {7, 4, 6, 4, 7};
    case 'G': return {7, 4, 5, 5, 7};
    case 'P': return {7, 5, 7, 4, 4};
    case 'R': return {6, 5, 6, 5, 5};
    case 'S': return {7, 4, 7, 1, 7};
    case 'T': return {7, 2, 2, 2, 2};
    default: break;
    }
    throw std::runtime_error(std::string("no glyph for '") + c + "'");
}

// Whether (x, y), in units of the picture's shorter side (0..1 across it,
// centred), lies on the glyph drawn in the middle third.
bool OnGlyph(char c, double x, double y)
{
    const std::array<int, 5> rows = Glyph(c);
    // The glyph spans 0.36 wide and 0.6 high around the centre.
    const double gx = (x + 0.18) / 0.36 * 3.0;
    const double gy = (y + 0.30) / 0.60 * 5.0;
    if (gx < 0 || gx >= 3 || gy < 0 || gy >= 5)
        return false;
    return ((rows[size_t(gy)] >> (2 - int(gx))) & 1) != 0;
}

// The picture as a function of the pixel centre (x, y), y down.
using Painter = std::function<Colour(double, double)>;

double RoundedBoxDistance(double x, double y, double halfW, double halfH, double radius)
{
    const double qx = std::abs(x) - (halfW - radius);
    const double qy = std::abs(y) - (halfH - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Coverage from a signed distance (negative inside), softened over a pixel.
double Cover(double distance)
{
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

Colour WithAlpha(Colour c, double a)
{
    c.a = a;
    return c;
}

Colour Jigsaw(double x, double y, double width, double height)
{
    const double u = x / width;
    const double v = y / height;
    // Sky: dusk from deep blue at the top to orange near the horizon.
    const double horizon = 0.62;
    Colour c;
    if (v < horizon) {
        c = Mix({0.12, 0.16, 0.42, 1}, {0.98, 0.62, 0.3, 1}, v / horizon);
        // The setting sun.
        if (std::hypot(u - 0.72, (v - 0.5) * height / width) < 0.06)
            c = Mix(c, {1.0, 0.88, 0.5, 1}, 0.9);
        // Stars scattered over the upper sky, one at most in each 16-pixel
        // cell, so that no two pieces of plain sky look alike.
        const int cellX = int(x / 16.0);
        const int cellY = int(y / 16.0);
        const unsigned hash = (unsigned(cellX) * 73856093u) ^ (unsigned(cellY) * 19349663u);
        const unsigned mixed = (hash ^ (hash >> 13)) * 1274126177u;
        if (v < 0.42 && (mixed >> 7) % 3 == 0) {
            const double starX = cellX * 16.0 + 3.0 + double((mixed >> 11) % 10);
            const double starY = cellY * 16.0 + 3.0 + double((mixed >> 17) % 10);
            const double size = 1.5 + double((mixed >> 23) % 3) * 0.7;
            if (std::abs(x - starX) + std::abs(y - starY) < size)
                c = Mix(c, {1.0, 0.98, 0.85, 1}, 0.85);
        }
    } else {
        // The sea, darkening towards the shore, with bright ripples.
        c = Mix({0.18, 0.36, 0.55, 1}, {0.06, 0.14, 0.26, 1}, (v - horizon) / (1 - horizon));
        if (std::fmod(x * 0.11 + std::sin(y * 0.7) * 2.0, 9.0) < 1.0)
            c = Mix(c, {0.9, 0.7, 0.45, 1}, 0.5);
    }
    // The headland on the left and the lighthouse on it.
    const double land = 0.55 + 0.08 * std::sin(u * 9.0);
    if (u < 0.42 && v > land + (u * 0.5))
        c = {0.22, 0.2, 0.14, 1};
    const double towerX = 0.2;
    const double towerTop = 0.18;
    const double halfWidth = 0.025 + 0.02 * (v - towerTop);
    if (v > towerTop && v < 0.68 && std::abs(u - towerX) < halfWidth) {
        const bool stripe = int((v - towerTop) * 12.0) % 2 == 0;
        c = stripe ? Colour{0.92, 0.9, 0.86, 1} : Colour{0.78, 0.18, 0.16, 1};
    }
    if (v > towerTop - 0.07 && v <= towerTop && std::abs(u - towerX) < 0.03)
        c = {1.0, 0.95, 0.6, 1};
    // The lamp's beam across the sky.
    const double beam = (v - (towerTop - 0.035)) - (u - towerX) * 0.25;
    if (u > towerX + 0.03 && std::abs(beam) < 0.02 + (u - towerX) * 0.08 && v < horizon)
        c = Mix(c, {1.0, 0.97, 0.75, 1}, 0.45);
    // A boat with a sail.
    if (u > 0.55 && u < 0.68 && v > 0.7 && v < 0.76 && (v - 0.7) > (std::abs(u - 0.615) - 0.05))
        c = {0.35, 0.2, 0.12, 1};
    if (u > 0.6 && u < 0.64 && v > 0.48 && v < 0.7 && (u - 0.6) < (v - 0.48) * 0.35)
        c = {0.95, 0.93, 0.85, 1};
    // Faint seams where the pieces are cut.
    const double sx = std::fmod(x, 64.0);
    const double sy = std::fmod(y, 64.0);
    if (sx < 1.0 || sx > 63.0 || sy < 1.0 || sy > 63.0)
        c = Scaled(c, 0.75);
    return c;
}

Painter MakePainter(const std::string& shapeName, double width, double height, const Colour& colour,
                    const std::string& mark)
{
    // "<shape>@<side>" draws a round shape at that side in the middle of
    // the picture, with the rest clear; "<shape>@<side>,<x>,<y>" puts its
    // middle at (x, y) from the lower-left corner, y up.
    const std::size_t at = shapeName.find('@');
    const std::string shape = shapeName.substr(0, at);
    double side = std::min(width, height);
    double cx = width / 2;
    double cy = height / 2;
    if (at != std::string::npos) {
        double inner = 0, middleX = 0, middleY = 0;
        const int read = std::sscanf(shapeName.c_str() + at + 1, "%lf,%lf,%lf", &inner, &middleX, &middleY);
        if (read != 1 && read != 3)
            throw std::runtime_error("a shape's side is <side> or <side>,<x>,<y>: " + shapeName);
        if (!(inner >= 4 && inner <= side))
            throw std::runtime_error("a shape's side must lie between 4 and the picture's shorter side: " + shapeName);
        if (shape != "disc" && shape != "digit" && shape != "chip" && shape != "ring")
            throw std::runtime_error("only the round shapes take a side: " + shapeName);
        side = inner;
        if (read == 3) {
            if (middleX - inner / 2 < 0 || middleX + inner / 2 > width || middleY - inner / 2 < 0 ||
                middleY + inner / 2 > height)
                throw std::runtime_error("a shape must lie within the picture: " + shapeName);
            cx = middleX;
            cy = height - middleY;
        }
    }
    const Colour dark = Scaled(colour, 0.55);
    const Colour light = Mix(colour, {1, 1, 1, 1}, 0.45);
    if (shape == "jigsaw")
        return [=](double x, double y) {
            return Jigsaw(x, y - height * 0.25, width * 0.875, height * 0.75);
        };
    if (shape == "pill") {
        // The bar fills the picture, or the box "left,bottom,right,top" of
        // <mark> (y up from the bottom edge) with the rest left clear.
        double left = 0, bottom = 0, right = width, top = height;
        if (!mark.empty() && std::sscanf(mark.c_str(), "%lf,%lf,%lf,%lf", &left, &bottom, &right, &top) != 4)
            throw std::runtime_error("a bar's box is left,bottom,right,top: " + mark);
        const double bx = (left + right) / 2;
        const double by = height - (bottom + top) / 2;
        const double bw = (right - left) / 2;
        const double bh = (top - bottom) / 2;
        const double thin = std::min(bw, bh);
        return [=](double x, double y) {
            const double d = RoundedBoxDistance(x - bx, y - by, bw - 0.5, bh - 0.5, thin - 0.5);
            // Light along the middle of the bar, darker towards its rim.
            const double across = bw >= bh ? std::abs(y - by) / bh : std::abs(x - bx) / bw;
            Colour c = Mix(light, colour, across * 1.4);
            if (d > -std::max(1.5, thin * 0.25))
                c = dark;
            return WithAlpha(c, Cover(d));
        };
    }
    if (shape == "disc" || shape == "digit" || shape == "chip")
        return [=](double x, double y) {
            const double radius = side / 2 - 1 - (shape == "chip" ? std::max(2.0, side * 0.12) : 0.0);
            const double r = std::hypot(x - cx, y - cy);
            const double d = r - radius;
            Colour c = Mix(light, colour, (y - (cy - radius)) / (1.4 * radius));
            if (d > -std::max(1.5, side * 0.08))
                c = dark;
            if (shape != "disc" && !mark.empty() && OnGlyph(mark[0], (x - cx) / side, (y - cy) / side))
                c = {1, 1, 1, 1};
            return WithAlpha(c, Cover(d));
        };
    if (shape == "ring")
        return [=](double x, double y) {
            const double radius = side / 2 - 1;
            const double thickness = std::max(2.0, side * 0.12);
            const double r = std::hypot(x - cx, y - cy);
            const double d = std::abs(r - (radius - thickness / 2)) - thickness / 2;
            return WithAlpha(Mix(light, colour, (y - cy + radius) / (2 * radius)), Cover(d));
        };
    if (shape == "tile" || shape == "glyph")
        return [=](double x, double y) {
            const double d = RoundedBoxDistance(x - cx, y - cy, width / 2 - 1, height / 2 - 1, side * 0.15);
            const double bevel = std::max(2.0, side * 0.1);
            Colour c = colour;
            if (d > -bevel)
                c = (x - cx) + (y - cy) < 0 ? light : dark;
            if (shape == "glyph" && !mark.empty() && OnGlyph(mark[0], (x - cx) / side, (y - cy) / side))
                c = {1, 1, 1, 1};
            return WithAlpha(c, Cover(d));
        };
    if (shape == "rock") {
        const int flecks = mark.empty() ? 0 : std::atoi(mark.c_str());
        return [=](double x, double y) {
            const double angle = std::atan2(y - cy, x - cx);
            const double radius = (side / 2 - 2) * (0.86 + 0.1 * std::sin(angle * 3 + 0.7) + 0.04 * std::cos(angle * 5));
            const double r = std::hypot(x - cx, y - cy);
            const double d = r - radius;
            Colour c = Mix(light, dark, (x - cx + y - cy) / side + 0.5);
            for (int i = 0; i < flecks; ++i) {
                const double a = 6.2831853 * i / std::max(1, flecks) + 0.4;
                const double fx = cx + std::cos(a) * side * (flecks == 1 ? 0.0 : 0.22);
                const double fy = cy + std::sin(a) * side * (flecks == 1 ? 0.0 : 0.22);
                if (std::hypot(x - fx, y - fy) < std::max(1.5, side * 0.07))
                    c = {1, 1, 0.9, 1};
            }
            return WithAlpha(c, Cover(d));
        };
    }
    if (shape == "corner")
        return [=](double x, double y) {
            const double half = std::max(2.0, side * 0.14);
            const bool down = std::abs(x - cx) < half && y >= cy - half;
            const bool left = std::abs(y - cy) < half && x <= cx + half;
            const double across = down && left ? 0.0 : (down ? std::abs(x - cx) : std::abs(y - cy)) / half;
            return WithAlpha(Mix(light, colour, across), down || left ? 1.0 : 0.0);
        };
    if (shape == "moon") {
        const double radius = mark.empty() ? side / 2 - 1 : std::atof(mark.c_str());
        return [=](double x, double y) {
            const double d = std::hypot(x - cx, y - cy) - radius;
            Colour c = Mix({1.0, 0.98, 0.88, 1}, {0.85, 0.82, 0.7, 1}, (x - cx + radius) / (2 * radius));
            const double seas[3][3] = {{-0.2, -0.15, 0.16}, {0.18, 0.05, 0.12}, {-0.05, 0.25, 0.09}};
            for (const auto& sea : seas)
                if (std::hypot((x - cx) / (2 * radius) - sea[0], (y - cy) / (2 * radius) - sea[1]) < sea[2])
                    c = Scaled(c, 0.82);
            return WithAlpha(c, Cover(d));
        };
    }
    if (shape == "clear")
        return [](double, double) { return Colour{}; };
    if (shape == "arrow") {
        // A broad arrowhead on a short stem pointing towards <mark> (up,
        // right, down or left), rimmed darker.
        const int turn = mark == "right" ? 1 : mark == "down" ? 2
                                           : mark == "left"   ? 3
                                                              : 0;
        if (turn == 0 && mark != "up")
            throw std::runtime_error("an arrow points up, right, down or left: " + mark);
        // Whether (u, v), in sides from the centre with v down, lies inside
        // the arrow pointing up, shrunk by `in`.
        const auto inside = [](double u, double v, double in) {
            const bool head = v >= -0.44 + in * 1.8 && v <= 0.06 - in && std::abs(u) <= (v + 0.44) * 0.7 - in * 1.2;
            const bool stem = std::abs(u) <= 0.14 - in && v >= 0.0 && v <= 0.44 - in;
            return head || stem;
        };
        return [=](double x, double y) {
            double u = (x - cx) / side, v = (y - cy) / side;
            for (int i = 0; i < turn; ++i) {
                const double t = u;
                u = v;
                v = -t;
            }
            if (!inside(u, v, 0.0))
                return Colour{};
            return inside(u, v, 0.06) ? Mix(light, colour, v + 0.5) : dark;
        };
    }
    if (shape == "spider") {
        // A spider seen from above, head up: a round body, a smaller head,
        // eight bent legs and two light eyes.
        return [=](double x, double y) {
            const double u = (x - cx) / width, v = (y - cy) / height;
            if (std::min(std::hypot(u - 0.06, v + 0.24), std::hypot(u + 0.06, v + 0.24)) < 0.03)
                return Colour{1, 0.95, 0.6, 1};
            const double body = std::hypot(u / 0.22, (v - 0.08) / 0.2);
            const double head = std::hypot(u / 0.14, (v + 0.2) / 0.1);
            if (body <= 1.0)
                return Mix(light, colour, std::min(1.0, body));
            if (head <= 1.0)
                return dark;
            double leg = 1.0;
            for (int i = 0; i < 4; ++i) {
                // From the body out to a knee, then on to the foot.
                const double side0 = -0.1 + 0.08 * i;
                const double kneeV = side0 - 0.12 + 0.05 * i;
                const double footV = kneeV + 0.16 * (i - 1.5);
                const double au = std::abs(u);
                leg = std::min(leg, content_generators::SegmentDistance(au, v, 0.15, side0, 0.34, kneeV));
                leg = std::min(leg, content_generators::SegmentDistance(au, v, 0.34, kneeV, 0.48, footV));
            }
            return leg < 0.028 ? dark : Colour{};
        };
    }
    if (shape == "ant") {
        // An ant seen from above, head to the right: abdomen, thorax and
        // head in a row, three legs a side and two feelers.
        return [=](double x, double y) {
            const double u = (x - cx) / width, v = (y - cy) / height;
            const double abdomen = std::hypot((u + 0.17) / 0.15, v / 0.1);
            const double thorax = std::hypot(u / 0.08, v / 0.055);
            const double head = std::hypot((u - 0.13) / 0.065, v / 0.06);
            const double part = std::min({abdomen, thorax, head});
            if (part <= 1.0)
                return Mix(light, colour, 0.35 + 0.65 * part);
            const double av = std::abs(v);
            double limb = 1.0;
            for (int i = 0; i < 3; ++i) {
                const double root = -0.03 + 0.03 * i;
                const double kneeU = root + (i - 1) * 0.06;
                const double footU = root + (i - 1) * 0.15;
                limb = std::min(limb, content_generators::SegmentDistance(u, av, root, 0.02, kneeU, 0.13));
                limb = std::min(limb, content_generators::SegmentDistance(u, av, kneeU, 0.13, footU, 0.22));
            }
            limb = std::min(limb, content_generators::SegmentDistance(u, av, 0.17, 0.03, 0.23, 0.1));
            limb = std::min(limb, content_generators::SegmentDistance(u, av, 0.23, 0.1, 0.3, 0.11));
            return limb < 0.016 ? dark : Colour{};
        };
    }
    if (shape == "fog") {
        double boxWidth = 0, boxHeight = 0;
        if (std::sscanf(mark.c_str(), "%lf,%lf", &boxWidth, &boxHeight) != 2)
            throw std::runtime_error("the fog's box is width,height: " + mark);
        return [=](double x, double y) {
            const double up = height - y; // from the bottom edge
            if (x < boxWidth && up < boxHeight) {
                const double d = std::hypot((x - boxWidth / 2) / (boxWidth / 2 - 6),
                                            (up - boxHeight / 2) / (boxHeight / 2 - 6));
                return WithAlpha(colour, std::clamp((d - 0.8) * 5.0, 0.0, 1.0));
            }
            const int column = int((x - width / 2) / 40);
            const int row = int(up / 40);
            if (x < width / 2 || column > 2 || row > 3)
                return Colour{};
            const double bx = width / 2 + 40 * column + 20;
            const double by = 40 * row + 20;
            const double looks[3] = {0.75, 0.5, 1.0};
            Colour c = Mix({0.2, 0.2, 0.2, 1}, {1, 0.95, 0.8, 1}, looks[column]);
            // The arrow: a triangle pointing left, right, up or down.
            const double u = x - bx;
            const double v = up - by;
            const double along[4] = {-u, u, v, -v};
            const double across[4] = {v, v, u, u};
            if (std::abs(across[row]) < 8 - along[row] * 0.8 && along[row] > -8)
                c = Scaled(c, 0.35);
            return WithAlpha(c, Cover(std::hypot(u, v) - 18));
        };
    }
    throw std::runtime_error("unknown shape: " + shape);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: make_minigame_picture <output> <width> <height> <shape> <rrggbb> [<mark>]\n");
        return 2;
    }
    try {
        const long width = std::strtol(argv[2], nullptr, 10);
        const long height = std::strtol(argv[3], nullptr, 10);
        if (width < 4 || height < 4 || width > 2048 || height > 2048)
            throw std::runtime_error("size must lie between 4 and 2048 on each side");
        const Painter paint = MakePainter(argv[4], double(width), double(height), ParseColour(argv[5]),
                                          argc == 7 ? argv[6] : "");
        // The piece is drawn as <width> x <height> pixels, the shape in which
        // the game shows it, and stretched over a canvas whose sides are the
        // next powers of two: the game stretches it back over its box, and
        // the texture needs no padding when it loads.
        long canvasWidth = 1, canvasHeight = 1;
        while (canvasWidth < width)
            canvasWidth *= 2;
        while (canvasHeight < height)
            canvasHeight *= 2;
        const double toX = double(width) / double(canvasWidth);
        const double toY = double(height) / double(canvasHeight);
        std::vector<uint8_t> pixels(std::size_t(canvasWidth) * std::size_t(canvasHeight) * 4, 0);
        for (long y = 0; y < canvasHeight; ++y)
            for (long x = 0; x < canvasWidth; ++x) {
                const Colour c = paint((double(x) + 0.5) * toX, (double(y) + 0.5) * toY);
                uint8_t* p = &pixels[(std::size_t(y) * std::size_t(canvasWidth) + std::size_t(x)) * 4];
                p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 1.0) * 255));
                p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 1.0) * 255));
                p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 1.0) * 255));
                p[3] = uint8_t(std::lround(std::clamp(c.a, 0.0, 1.0) * 255));
            }
        const std::string bytes =
            tools::images::EncodePng(pixels.data(), uint32_t(canvasWidth), uint32_t(canvasHeight), 4);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_minigame_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
