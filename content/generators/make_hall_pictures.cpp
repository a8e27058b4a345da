// Writes the pictures of six of the puzzle hall's games (RGBA PNG), drawn
// from simple geometry so that each game shows what its instruction names:
//   make_hall_pictures <game> <output folder>
// <game> is one of runes, barrier, temple, drawer, trunk, treasury. Every picture is
// drawn in the units of the layer that shows it (y up from the layer's
// bottom edge, as the scenes place their layers) and stretched over a
// canvas whose sides are powers of two; the layer stretches it back.
// Pictures that a layer tints are drawn light, so that the tint shows.
#include "game/minigames/runes_on_the_floor/RunesModel.h"
#include "content/generators/HallPainter.h"

#include <algorithm>
#include <array>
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

using namespace content_generators::hall;

void Write(const std::string& path, double width, double height, const Painter& paint)
{
    WritePicture("make_hall_pictures", path, width, height, paint);
}

// A soft light ring round a box: the glow of a tile or a block, light so
// that the layer's colour tints it; clear inside.
Painter Rim(double width, double height, double thickness)
{
    return [=](Point p) {
        const double d = RoundRect(p, 0, 0, width, height, thickness * 1.5);
        const double inner = -d; // depth inside the box's edge
        if (inner < 0)
            return Colour{};
        const double a = inner < thickness ? 1.0 - 0.6 * inner / thickness : std::max(0.0, 0.4 - (inner - thickness) / 6);
        return WithAlpha(Rgb(1, 1, 1), a * Cover(d));
    };
}

// A white disc with a soft edge, fading out from its middle.
Painter Glow(double size)
{
    return [=](Point p) {
        const double r = std::hypot(p.x - size / 2, p.y - size / 2) / (size / 2);
        return WithAlpha(Rgb(1, 1, 1), std::clamp(1.0 - r, 0.0, 1.0) * 1.3);
    };
}

// ---- Runes on the floor ------------------------------------------------
namespace runes = TheGame::RunesOnTheFloorMinigame;

// The twenty dots' centres in the close-up's units (the scene's
// "parent_dots" layers stand 12 units left of and below these points); the
// strokes between them and the runes' routes are the game's own.
const std::array<Point, 21> kDots = {{{0, 0}, {180, 630}, {473, 630}, {620, 630}, {620, 470}, {327, 630}, {437, 510}, {620, 310}, {620, 150}, {571, 438}, {278, 502}, {327, 406}, {473, 374}, {522, 278}, {473, 150}, {363, 270}, {180, 470}, {229, 342}, {327, 150}, {180, 150}, {180, 310}}};

struct RuneRoute {
    std::string name;
    Colour colour;
    std::array<uint32_t, 7> dots; // the route's points up to its end
};

std::vector<RuneRoute> Routes()
{
    std::vector<RuneRoute> out;
    for (const runes::RuneDef& rune : runes::kRunes) {
        RuneRoute route;
        route.name = std::string(rune.chalkLayer).substr(std::string("chalk_").size());
        const std::array<float, 3> tint = runes::ChalkTint(rune.kind);
        route.colour = Rgb(tint[0], tint[1], tint[2]);
        std::copy_n(rune.route.begin(), route.dots.size(), route.dots.begin());
        out.push_back(route);
    }
    return out;
}

// The strokes' places on the floor: faint scratched grooves between the
// dots, over the layer at (150, 120) of 500 x 540.
Painter RuneGrooves()
{
    return [](Point p) {
        const Point at{p.x + 150, p.y + 120};
        double d = 1e9;
        for (const auto& rib : runes::kRibTable)
            d = std::min(d, SegmentDistance(at, kDots[rib[0]], kDots[rib[1]]));
        return WithAlpha(Rgb(0.22, 0.17, 0.13), 0.9 * Cover(d - 2.5));
    };
}

// A rune's drawing beside its chalk: a slate with every stroke place faint,
// the rune's strokes in its colour and its two ends ringed.
Painter RuneGuide(const RuneRoute& rune)
{
    return [rune](Point p) {
        const double size = 150;
        Colour c = WithAlpha(Rgb(0.2, 0.17, 0.15), Cover(RoundRect(p, 0, 0, size, size, 12)));
        c = Over(c, WithAlpha(Rgb(0.55, 0.5, 0.42), Cover(std::abs(RoundRect(p, 3, 3, size - 3, size - 3, 10)) - 1.5)));
        // The dots' area (180..620 x 150..630) scaled into the slate.
        const double scale = 0.25;
        auto map = [&](Point d) { return Point{size / 2 + (d.x - 400) * scale, size / 2 + (d.y - 390) * scale}; };
        double faint = 1e9;
        for (const auto& rib : runes::kRibTable)
            faint = std::min(faint, SegmentDistance(p, map(kDots[rib[0]]), map(kDots[rib[1]])));
        c = Over(c, WithAlpha(Rgb(0.5, 0.46, 0.4), Cover(faint - 0.7)));
        double stroke = 1e9;
        for (int i = 0; i + 1 < 7; ++i)
            stroke = std::min(stroke, SegmentDistance(p, map(kDots[rune.dots[i]]), map(kDots[rune.dots[i + 1]])));
        c = Over(c, WithAlpha(rune.colour, Cover(stroke - 3)));
        for (int i = 1; i <= 20; ++i)
            c = Over(c, WithAlpha(Rgb(0.92, 0.92, 0.86), Cover(std::hypot(p.x - map(kDots[i]).x, p.y - map(kDots[i]).y) - 2.5)));
        for (int end : {rune.dots[0], rune.dots[6]}) {
            const double r = std::hypot(p.x - map(kDots[end]).x, p.y - map(kDots[end]).y);
            c = Over(c, WithAlpha(rune.colour, Cover(std::abs(r - 8) - 1.8)));
        }
        return c;
    };
}

// A ring round a rune's end dot, white for the layer's tint.
Painter EndRing(double size)
{
    return [size](Point p) {
        const double r = std::hypot(p.x - size / 2, p.y - size / 2);
        return WithAlpha(Rgb(1, 1, 1), Cover(std::abs(r - size / 2 + 7) - 3.5));
    };
}

// A stick of chalk lying across its box, white for the layer's tint.
Painter ChalkStick(double width, double height)
{
    return [=](Point p) {
        const double d = RoundRect(p, 2, 4, width - 2, height - 4, (height - 8) / 2);
        const double shade = 0.75 + 0.25 * (p.y - 4) / (height - 8);
        return WithAlpha(Scaled(Rgb(1, 1, 1), shade), Cover(d));
    };
}

// The chalk in hand: a stick whose tip is at the pointer, (3, 45) from the
// sprite's lower left corner, lying down to the right; with a halo when lit.
Painter HeldChalk(bool lit)
{
    return [lit](Point p) {
        const Point tip{3, 45}, end{50, 10};
        const double d = SegmentDistance(p, tip, end) - 6;
        Colour c;
        if (lit)
            c = WithAlpha(Rgb(1, 1, 0.8), std::clamp(1.0 - (d + 6) / 16, 0.0, 1.0) * 0.7);
        const double along = std::clamp(std::hypot(p.x - tip.x, p.y - tip.y) / 59, 0.0, 1.0);
        return Over(c, WithAlpha(Scaled(Rgb(1, 1, 1), 0.8 + 0.2 * along), Cover(d)));
    };
}

// The cloth, lying (the rag) or held at the pointer (the eraser, whose
// corner is at (6, 53) from the sprite's lower left corner).
Painter Cloth(double width, double height, Point corner)
{
    return [=](Point p) {
        const double cx = corner.x + width / 2, cy = corner.y - height / 2;
        const double d = RoundRect(p, cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2, 8) +
                         2.0 * std::sin((p.x + p.y) * 0.5);
        const double fold = 0.85 + 0.15 * std::sin((p.x - p.y) * 0.25);
        return WithAlpha(Scaled(Rgb(0.72, 0.7, 0.64), fold), Cover(d));
    };
}

// A closed book, its spine on the left.
Painter Book(double size)
{
    return [size](Point p) {
        Colour c = WithAlpha(Rgb(0.92, 0.88, 0.78), Cover(RoundRect(p, 10, 8, size - 6, size - 12, 3)));
        c = Over(c, WithAlpha(Rgb(0.45, 0.22, 0.14), Cover(RoundRect(p, 6, 12, size - 10, size - 6, 4))));
        c = Over(c, WithAlpha(Rgb(0.3, 0.14, 0.09), Cover(RoundRect(p, 6, 12, 16, size - 6, 3))));
        c = Over(c, WithAlpha(Rgb(0.85, 0.7, 0.3), Cover(std::abs(RoundRect(p, 26, 28, size - 22, size - 22, 4)) - 1.2)));
        return c;
    };
}

// A chalk dot on the floor.
Painter Dot(double size)
{
    return [size](Point p) {
        const double r = std::hypot(p.x - size / 2, p.y - size / 2);
        Colour c = WithAlpha(Rgb(0.2, 0.16, 0.12), Cover(r - size / 2 + 0.5));
        return Over(c, WithAlpha(Rgb(0.96, 0.95, 0.9), Cover(r - size / 2 + 3)));
    };
}

void Runes(const std::string& folder)
{
    Write(folder + "/dot.png", 24, 24, Dot(24));
    Write(folder + "/grooves.png", 500, 540, RuneGrooves());
    for (const RuneRoute& rune : Routes())
        Write(folder + "/guide_" + rune.name + ".png", 150, 150, RuneGuide(rune));
    Write(folder + "/end_ring.png", 56, 56, EndRing(56));
    Write(folder + "/end_glow.png", 80, 80, Glow(80));
    Write(folder + "/chalk_stick.png", 80, 30, ChalkStick(80, 30));
    Write(folder + "/chalk_held.png", 64, 64, HeldChalk(false));
    Write(folder + "/chalk_lit.png", 64, 64, HeldChalk(true));
    Write(folder + "/rag.png", 100, 60, Cloth(92, 52, {4, 56}));
    Write(folder + "/eraser.png", 64, 64, Cloth(44, 34, {6, 53}));
    Write(folder + "/book.png", 80, 80, Book(80));
}

// ---- Elements barrier --------------------------------------------------
// Element codes as the game counts them: 0 earth, 1 air, 2 water, 3 fire.
const char* const kElements[4] = {"earth", "air", "water", "fire"};
const Colour kElementColours[4] = {Rgb(0.55, 0.4, 0.2), Rgb(0.72, 0.84, 0.95), Rgb(0.2, 0.4, 0.85),
                                   Rgb(0.9, 0.35, 0.15)};

// One tongue of a flame, in the sign's units: it rises from its root to its
// tip, narrowing from the half width `width` to a point, its middle line
// bending sideways by `bend` on the way (signed distance, negative inside).
double FlameTongue(double x, double y, Point root, Point tip, double width, double bend)
{
    const double t = std::clamp((y - root.y) / (tip.y - root.y), 0.0, 1.0);
    const double middle = root.x + (tip.x - root.x) * std::pow(t, 1.6) + bend * std::sin(kPi * t);
    const double halfWidth = width * std::pow(1.0 - t, 0.9);
    return std::max({std::abs(x - middle) - halfWidth, root.y - y, y - tip.y});
}

// The element's sign centred on c at scale s (about 2 s across): earth a
// mountain, air three drifting strokes, water two waves, fire a flame.
double ElementSign(int element, Point p, Point c, double s)
{
    const double x = (p.x - c.x) / s, y = (p.y - c.y) / s;
    switch (element) {
    case 0: { // a mountain: a filled triangle
        const double base = -0.6, peak = 0.7;
        const double halfWidth = (peak - y) / (peak - base) * 0.9;
        const double inside = std::max({base - y, y - peak, std::abs(x) - halfWidth});
        return inside * s;
    }
    case 1: { // air: three strokes, each with a curl
        double d = 1e9;
        for (int k = -1; k <= 1; ++k) {
            const double yy = y - 0.45 * k;
            const double xx = x + 0.15 * k;
            d = std::min(d, std::hypot(std::max(std::abs(xx) - 0.55, 0.0), yy) - 0.09);
        }
        return d * s;
    }
    case 2: { // water: two waves
        double d = 1e9;
        for (int k = 0; k < 2; ++k) {
            const double yy = y - (k == 0 ? 0.25 : -0.3) - 0.18 * std::sin(x * 5.0);
            d = std::min(d, std::hypot(std::max(std::abs(x) - 0.7, 0.0), yy) - 0.1);
        }
        return d * s;
    }
    default: { // fire: a flame of three tongues round a hollow inner flame
        const double fx = x / 1.1, fy = y / 1.1;
        const double base = std::hypot(fx, (fy + 0.3) / 0.95) - 0.5;
        const double middle = FlameTongue(fx, fy, {0.0, -0.35}, {0.08, 0.9}, 0.5, -0.12);
        const double left = FlameTongue(fx, fy, {-0.25, -0.3}, {-0.55, 0.35}, 0.28, 0.05);
        const double right = FlameTongue(fx, fy, {0.25, -0.3}, {0.5, 0.5}, 0.28, -0.05);
        const double outer = std::min({base, middle, left, right});
        const double inner = std::min(std::hypot(fx, (fy + 0.42) / 0.9) - 0.22,
                                      FlameTongue(fx, fy, {0.0, -0.45}, {-0.05, 0.25}, 0.22, 0.06));
        return std::max(outer, -inner) * 1.1 * s;
    }
    }
}

Painter ElementTile(int element, double width, double height)
{
    return [=](Point p) {
        const Colour base = kElementColours[element];
        Colour c = WithAlpha(Scaled(base, 0.95 + 0.1 * (p.y / height)), Cover(RoundRect(p, 1, 1, width - 1, height - 1, 6)));
        c = Over(c, WithAlpha(Scaled(base, 0.6), Cover(std::abs(RoundRect(p, 3, 3, width - 3, height - 3, 5)) - 1.2)));
        const Colour sign = element == 1 ? Rgb(0.25, 0.4, 0.6) : Rgb(1, 0.97, 0.88);
        return Over(c, WithAlpha(sign, Cover(ElementSign(element, p, {width / 2, height / 2}, width * 0.3))));
    };
}

// An amulet: a gold disc with its element's sign, and two arrows round it
// that say it turns.
Painter Amulet(int element, double size)
{
    return [=](Point p) {
        const Point c{size / 2, size / 2};
        const double r = std::hypot(p.x - c.x, p.y - c.y);
        const double angle = std::atan2(p.y - c.y, p.x - c.x);
        Colour out = WithAlpha(Rgb(0.78, 0.64, 0.3), Cover(r - size * 0.34));
        out = Over(out, WithAlpha(Rgb(0.45, 0.34, 0.12), Cover(std::abs(r - size * 0.34) - 1.5)));
        out = Over(out, WithAlpha(kElementColours[element], Cover(r - size * 0.27)));
        const Colour sign = element == 1 ? Rgb(0.25, 0.4, 0.6) : Rgb(1, 0.97, 0.88);
        out = Over(out, WithAlpha(sign, Cover(ElementSign(element, p, c, size * 0.17))));
        // Two curved arrows on a ring just outside the disc.
        const double ring = size * 0.44;
        for (int k = 0; k < 2; ++k) {
            const double start = k * kPi + 0.3;
            double a = angle - start;
            while (a < 0)
                a += 2 * kPi;
            if (a < 2.0)
                out = Over(out, WithAlpha(Rgb(0.95, 0.88, 0.6), Cover(std::abs(r - ring) - 2)));
            // The head at the arc's end.
            const double headAngle = start + 2.0;
            const Point head{c.x + ring * std::cos(headAngle), c.y + ring * std::sin(headAngle)};
            const Point dir{-std::sin(headAngle), std::cos(headAngle)};
            const Point q{p.x - head.x, p.y - head.y};
            const double along = q.x * dir.x + q.y * dir.y;
            const double across = std::abs(q.x * dir.y - q.y * dir.x);
            if (along > -1 && along < 8 && across < (8 - along) * 0.7)
                out = Over(out, Rgb(0.95, 0.88, 0.6));
        }
        return out;
    };
}

// The middle button: a pinwheel of four vanes, lit after the barrier falls.
Painter Whirligig(double size, bool lit)
{
    return [=](Point p) {
        const Point c{size / 2, size / 2};
        const double r = std::hypot(p.x - c.x, p.y - c.y);
        const double angle = std::atan2(p.y - c.y, p.x - c.x);
        Colour out;
        if (lit)
            out = WithAlpha(Rgb(1, 0.95, 0.6), std::clamp(1.0 - r / (size / 2), 0.0, 1.0) * 1.4);
        out = Over(out, WithAlpha(Rgb(0.35, 0.3, 0.25), Cover(r - size * 0.4)));
        double a = std::fmod(angle + 2 * kPi, kPi / 2) / (kPi / 2); // 0..1 inside each vane's quarter
        const double vane = r < size * 0.36 && a < 0.55 * (1 - r / (size * 0.45)) + 0.2 ? 1.0 : 0.0;
        const Colour vaneColour = lit ? Rgb(1, 0.92, 0.45) : Rgb(0.8, 0.7, 0.45);
        out = Over(out, WithAlpha(vaneColour, vane));
        out = Over(out, WithAlpha(Rgb(0.25, 0.2, 0.15), Cover(r - 4)));
        return out;
    };
}

// A shade over a control while it is held down.
Painter Shade(double size)
{
    return [=](Point p) {
        const double r = std::hypot(p.x - size / 2, p.y - size / 2);
        return WithAlpha(Rgb(0, 0, 0), 0.4 * Cover(r - size * 0.46));
    };
}

void Barrier(const std::string& folder)
{
    for (int e = 0; e < 4; ++e) {
        Write(folder + "/tile_" + kElements[e] + ".png", 64, 78, ElementTile(e, 64, 78));
        Write(folder + "/amulet_" + kElements[e] + ".png", 80, 80, Amulet(e, 80));
    }
    Write(folder + "/tile_rim.png", 64, 78, Rim(64, 78, 5));
    Write(folder + "/block_rim.png", 140, 166, Rim(140, 166, 6));
    Write(folder + "/whirligig.png", 80, 80, Whirligig(80, false));
    Write(folder + "/whirligig_lit.png", 80, 80, Whirligig(80, true));
    Write(folder + "/button_over.png", 80, 80, EndRing(80));
    Write(folder + "/button_down.png", 80, 80, Shade(80));
}

// ---- Temple gate -------------------------------------------------------
// The places' centres on the gate's face (the layer of 600 x 620 at
// (200, 60) in the close-up), in the game's place order, and the paths.
const Point kPlaces[13] = {{100, 540}, {300, 540}, {500, 540}, {200, 420}, {400, 420}, {100, 300}, {300, 300}, {500, 300}, {200, 180}, {400, 180}, {100, 60}, {300, 60}, {500, 60}};
const int kPaths[15][2] = {{0, 3}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {3, 5}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 9}, {8, 10}, {8, 11}, {9, 11}, {9, 12}};

// The gate's face: two leaves of dark wood in a stone frame, the paths worn
// into them as light grooves and the places as round stones. Opened, the
// leaves stand pushed aside and light falls through between them.
Painter GateFace(bool open)
{
    return [open](Point p) {
        const double width = 600, height = 620;
        Colour c = Rgb(0.36, 0.33, 0.3); // the frame
        const double frame = 18;
        const bool inside = p.x > frame && p.x < width - frame && p.y > frame && p.y < height - frame;
        if (inside) {
            if (!open) {
                const double plank = 0.9 + 0.1 * std::sin(p.x * 0.21) * std::sin(p.x * 0.05 + 1);
                c = Scaled(Rgb(0.33, 0.22, 0.13), plank);
                if (std::abs(p.x - width / 2) < 2.5)
                    c = Rgb(0.12, 0.08, 0.05); // the seam between the leaves
                for (double y : {120.0, 500.0})
                    if (std::abs(p.y - y) < 8)
                        c = Rgb(0.24, 0.22, 0.2); // iron bands
            } else {
                const double fromMiddle = std::abs(p.x - width / 2) / (width / 2 - frame);
                c = Mix(Rgb(1, 0.96, 0.78), Rgb(0.85, 0.62, 0.3), fromMiddle);
                if (fromMiddle > 0.86)
                    c = Scaled(Rgb(0.33, 0.22, 0.13), 0.7 + 0.3 * (1 - fromMiddle) / 0.14); // the leaves, pushed aside
            }
        }
        c = Over(c, WithAlpha(Rgb(0.2, 0.18, 0.16), Cover(std::abs(RoundRect(p, 2, 2, width - 2, height - 2, 6)) - 2)));
        double path = 1e9;
        for (const auto& link : kPaths)
            path = std::min(path, SegmentDistance(p, kPlaces[link[0]], kPlaces[link[1]]));
        const Colour groove = open ? Rgb(0.75, 0.55, 0.25) : Rgb(0.72, 0.62, 0.45);
        c = Over(c, WithAlpha(Scaled(groove, 0.6), Cover(path - 10)));
        c = Over(c, WithAlpha(groove, Cover(path - 7)));
        for (const Point& place : kPlaces) {
            const double r = std::hypot(p.x - place.x, p.y - place.y);
            c = Over(c, WithAlpha(Rgb(0.5, 0.47, 0.42), Cover(r - 36)));
            c = Over(c, WithAlpha(Rgb(0.62, 0.58, 0.52), Cover(r - 31)));
            c = Over(c, WithAlpha(Rgb(0.3, 0.28, 0.25), Cover(std::abs(r - 36) - 1.5)));
        }
        return c;
    };
}

// A carved totem, light for the layer's tint: a pole with a face and a
// crest, standing on a base.
Painter Totem(double size)
{
    return [size](Point p) {
        const double s = size / 64;
        const Point q{p.x / s, p.y / s};
        Colour c = WithAlpha(Rgb(0.7, 0.7, 0.7), Cover((RoundRect(q, 14, 2, 50, 9, 3)) * s));     // base
        c = Over(c, WithAlpha(Rgb(0.92, 0.92, 0.92), Cover(RoundRect(q, 20, 8, 44, 50, 7) * s))); // pole
        // The crest: three points over the head.
        for (double x : {24.0, 32.0, 40.0}) {
            const double h = x == 32.0 ? 62 : 57;
            const double d = std::max({48 - q.y, q.y - h, std::abs(q.x - x) - 4 * (h - q.y) / (h - 48)});
            c = Over(c, WithAlpha(Rgb(1, 1, 1), Cover(d * s)));
        }
        // Eyes, mouth and a band: dark carvings.
        const double eyes = std::min(std::hypot(q.x - 27, q.y - 38), std::hypot(q.x - 37, q.y - 38)) - 3.2;
        const double mouth = RoundRect(q, 26, 26, 38, 30, 2);
        const double band = RoundRect(q, 20, 16, 44, 19, 1);
        c = Over(c, WithAlpha(Rgb(0.18, 0.16, 0.15), Cover(std::min({eyes, mouth, band}) * s)));
        return c;
    };
}

void Temple(const std::string& folder)
{
    Write(folder + "/gate_face.png", 600, 620, GateFace(false));
    Write(folder + "/gate_open.png", 600, 620, GateFace(true));
    Write(folder + "/place_glow.png", 80, 80, Glow(80));
    // The picture of the totems' texture pack, whose frames show it whole.
    Write(folder + "/totems.png", 64, 64, Totem(64));
}

// ---- Sub drawer ---------------------------------------------------------
// The seven places (lower-left corners of the 90 x 90 tiles, in the units of
// the "pics" layer at (112, 84) of the close-up), tile t's home being place
// t, and the three rings' centres in the same units, each through the
// centres of its three places.
const Point kDrawerPlaces[7] = {{240, 420}, {340, 420}, {290, 330}, {240, 240}, {340, 240}, {190, 150}, {290, 150}};
const Point kRingCentres[3] = {{285, 226}, {335, 316}, {335, 434}};
const Colour kRingColours[3] = {Rgb(0.35, 0.75, 0.45), Rgb(0.4, 0.6, 0.95), Rgb(0.95, 0.45, 0.4)};

// The drawer's picture as the seven tiles show it when whole: a lighthouse
// on its rock at dusk, over the area the tiles cover.
Colour DrawerPicture(Point p)
{
    const double top = 510, bottom = 150;
    const double h = (p.y - bottom) / (top - bottom);
    Colour c = Mix(Rgb(0.95, 0.55, 0.3), Rgb(0.35, 0.25, 0.55), h);                          // the sky
    c = Over(c, WithAlpha(Rgb(1, 0.85, 0.4), Cover(std::hypot(p.x - 380, p.y - 300) - 34))); // the sun
    const double sea = 250 + 6 * std::sin(p.x * 0.08);
    if (p.y < sea)
        c = Mix(Rgb(0.1, 0.3, 0.5), Rgb(0.2, 0.45, 0.65), (p.y - bottom) / (sea - bottom));
    c = Over(c, WithAlpha(Rgb(0.3, 0.26, 0.22), Cover(std::hypot((p.x - 300) / 1.8, p.y - 200) - 45))); // the rock
    // The tower, narrowing upwards, in red and white bands, with its lamp.
    const double half = 26 - 10 * std::clamp((p.y - 230) / 220, 0.0, 1.0);
    if (p.y > 230 && p.y < 450 && std::abs(p.x - 300) < half)
        c = int((p.y - 230) / 44) % 2 == 0 ? Rgb(0.95, 0.93, 0.88) : Rgb(0.8, 0.2, 0.18);
    if (p.y >= 450 && p.y < 480 && std::abs(p.x - 300) < 20)
        c = Rgb(1, 0.95, 0.5);
    if (p.y >= 480 && p.y < 495 && std::abs(p.x - 300) < 24 - (p.y - 480))
        c = Rgb(0.2, 0.2, 0.22);
    // Its beam, to the left.
    if (p.x < 290 && std::abs(p.y - 465 - (290 - p.x) * 0.15) < 6 + (290 - p.x) * 0.12)
        c = Mix(c, Rgb(1, 0.95, 0.6), 0.55);
    return c;
}

// The piece of the picture over place t, with a thin frame: dark on a
// tile, light on the overlay that shows once the tile is home. The ring
// paths' model that carries a tile shows its picture the right way up, as
// the overlay's own quad does, so both are drawn the same way.
Painter DrawerPiece(int place, bool tile)
{
    return [place, tile](Point p) {
        const Point at{kDrawerPlaces[place].x + p.x, kDrawerPlaces[place].y + p.y};
        Colour c = DrawerPicture(at);
        const double edge = std::min({p.x, p.y, 90 - p.x, 90 - p.y});
        if (edge < 2.5)
            c = tile ? Rgb(0.15, 0.12, 0.1) : Rgb(1, 0.9, 0.55);
        return c;
    };
}

// The drawer's bottom: three trays, each a ring of its colour round its
// three places; over the "pics" area (the backdrop's 800 x 600).
// How much of the drawer board's 800 x 600 frame lies below its layer: the
// layer starts that much higher and its picture shows the rest.
constexpr double kDrawerBoardCut = 12;

Painter DrawerRings()
{
    return [](Point p) {
        Colour c = Rgb(0.2, 0.16, 0.12);
        for (int ring = 0; ring < 3; ++ring) {
            const double r = std::hypot(p.x - kRingCentres[ring].x, p.y - kRingCentres[ring].y);
            c = Over(c, WithAlpha(kRingColours[ring], 0.18 * Cover(r - 100)));
            c = Over(c, WithAlpha(kRingColours[ring], 0.9 * Cover(std::abs(r - 100) - 3)));
        }
        return c;
    };
}

// A button that turns a ring: a plaque with a curved arrow, clockwise or
// not, white for the layer's tint.
Painter TurnButton(bool clockwise)
{
    return [clockwise](Point p) {
        const double width = 60, height = 50;
        Colour c = WithAlpha(Rgb(0.55, 0.55, 0.55), Cover(RoundRect(p, 1, 1, width - 1, height - 1, 10)));
        const Point centre{width / 2, height / 2};
        const double r = std::hypot(p.x - centre.x, p.y - centre.y);
        double angle = std::atan2(p.y - centre.y, p.x - centre.x); // -pi..pi
        // The arc over 270 degrees, from the bottom round the top.
        double from = -0.5 * kPi, a = angle - from;
        while (a < 0)
            a += 2 * kPi;
        if (a < 1.5 * kPi)
            c = Over(c, WithAlpha(Rgb(1, 1, 1), Cover(std::abs(r - 15) - 3)));
        // The head at the arc's end that the turn goes to.
        const double headAngle = clockwise ? from : from + 1.5 * kPi;
        const Point head{centre.x + 15 * std::cos(headAngle), centre.y + 15 * std::sin(headAngle)};
        const double sense = clockwise ? -1.0 : 1.0;
        const Point dir{-std::sin(headAngle) * sense, std::cos(headAngle) * sense};
        const Point q{p.x - head.x, p.y - head.y};
        const double along = q.x * dir.x + q.y * dir.y;
        const double across = std::abs(q.x * dir.y - q.y * dir.x);
        if (along > -2 && along < 9 && across < (9 - along) * 0.8)
            c = Over(c, Rgb(1, 1, 1));
        return c;
    };
}

void Drawer(const std::string& folder)
{
    for (int place = 0; place < 7; ++place) {
        Write(folder + "/tile_" + std::to_string(place) + ".png", 90, 90, DrawerPiece(place, true));
        Write(folder + "/home_" + std::to_string(place) + ".png", 90, 90, DrawerPiece(place, false));
    }
    // The close-up's board ends above the inventory bar: its picture leaves
    // out the lowest 12 units of the rings' frame, where nothing is drawn.
    const Painter rings = DrawerRings();
    Write(folder + "/rings.png", 800, 600 - kDrawerBoardCut,
          [rings](Point p) { return rings({p.x, p.y + kDrawerBoardCut}); });
    Write(folder + "/turn_cw.png", 60, 50, TurnButton(true));
    Write(folder + "/turn_ccw.png", 60, 50, TurnButton(false));
    Write(folder + "/home_glow.png", 110, 110, Glow(110));
}

// ---- Tree trunk --------------------------------------------------------
// Where the flow comes in and where it must get out: a spring of light and a
// ring, each joined by a short groove to its contact point at the picture's
// corner point `contact`, the groove leaving along `out`.
Painter TrunkEnd(bool start, Point contact, Point out)
{
    return [=](Point p) {
        const Point end{contact.x + out.x * 40, contact.y + out.y * 40};
        const Colour gold = Rgb(1, 0.85, 0.4);
        Colour c = WithAlpha(Scaled(gold, 0.8), Cover(SegmentDistance(p, contact, end) - 3));
        const double r = std::hypot(p.x - end.x, p.y - end.y);
        if (start) {
            c = Over(c, WithAlpha(gold, std::clamp(1.0 - (r - 10) / 10, 0.0, 1.0) * 0.6));
            c = Over(c, WithAlpha(Rgb(1, 0.97, 0.8), Cover(r - 10)));
        } else {
            c = Over(c, WithAlpha(gold, Cover(std::abs(r - 12) - 3)));
            c = Over(c, WithAlpha(gold, Cover(r - 4)));
        }
        return c;
    };
}

void Trunk(const std::string& folder)
{
    // The start's contact point lies on the lower right side of the first
    // chip, the finish's on the upper left side of the last (see the scene).
    Write(folder + "/start_mark.png", 80, 80, TrunkEnd(true, {20, 72}, {0.442, -0.897}));
    Write(folder + "/finish_mark.png", 80, 80, TrunkEnd(false, {60, 8}, {-0.442, 0.897}));
}

// ---- Treasury ----------------------------------------------------------
// A chain as its two materials show it: the picture spans 768 units of
// chain (a chain of length L shows the middle L/768 of it) and the chain's
// 16 units of thickness. Links alternate: one seen flat (an oval ring) and
// one seen edge on (a bar through the rings either side of it).
constexpr double kChainSpan = 768, kChainThick = 16, kLinkPitch = 24;

Painter Chain(bool glowing)
{
    return [glowing](Point p) {
        const double mid = kChainThick / 2;
        // Iron links, or red-hot ones with a yellow core round a red halo:
        // a chain that crosses another must be told from one that does not.
        const Colour edge = glowing ? Rgb(0.55, 0.05, 0.02) : Rgb(0.12, 0.12, 0.14);
        const Colour metal = glowing ? Rgb(1, 0.42, 0.12) : Rgb(0.66, 0.67, 0.72);
        const Colour shine = glowing ? Rgb(1, 0.92, 0.45) : Rgb(0.92, 0.93, 0.96);
        Colour c = glowing ? WithAlpha(Rgb(1, 0.2, 0.05), 0.55 * (1 - std::abs(p.y - mid) / mid)) : Colour{};
        const double phase = std::fmod(p.x, kLinkPitch);
        // The flat link: an oval ring round the middle of its pitch.
        const Point centre{p.x - phase + kLinkPitch / 2, mid};
        const double ring = std::abs(Ellipse(p, centre, 9.5, 5.5)) - 1.6;
        // The edge-on links at the pitch's ends, through the flat ones.
        const double bar = RoundRect({phase < kLinkPitch / 2 ? phase : phase - kLinkPitch, p.y}, -7, mid - 1.6, 7,
                                     mid + 1.6, 1.6);
        const double link = std::min(ring, bar);
        c = Over(c, WithAlpha(edge, Cover(link - 0.8)));
        c = Over(c, WithAlpha(metal, Cover(link)));
        // A light along the upper side of each link.
        c = Over(c, WithAlpha(shine, Cover(link + 0.6) * (p.y > mid + 2.5 || (bar < 0 && p.y > mid) ? 0.8 : 0.0)));
        return c;
    };
}

void Treasury(const std::string& folder)
{
    Write(folder + "/chain.png", kChainSpan, kChainThick, Chain(false));
    Write(folder + "/chain_glow.png", kChainSpan, kChainThick, Chain(true));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_hall_pictures <runes|barrier|temple|drawer|trunk|treasury> <output folder>\n");
        return 2;
    }
    try {
        const std::string game = argv[1];
        if (game == "runes")
            Runes(argv[2]);
        else if (game == "barrier")
            Barrier(argv[2]);
        else if (game == "temple")
            Temple(argv[2]);
        else if (game == "drawer")
            Drawer(argv[2]);
        else if (game == "trunk")
            Trunk(argv[2]);
        else if (game == "treasury")
            Treasury(argv[2]);
        else
            throw std::runtime_error("unknown game: " + game);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hall_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
