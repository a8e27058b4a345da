// Writes the picture of one hidden object or of a searched place's
// background detail (RGBA PNG, clear background):
//   make_ho_picture <kind> <width> <height> <output file>
// The picture is drawn at <width> x <height> and stretched over sides that
// are powers of two (see main).
// Objects: key, coin, hourglass, spring, lens, bell, pendulum, half_gear,
// candle, book, bottle, teapot, ring, oil_can, wick, glass_lens, matchbox,
// spyglass, shell, and the look-alikes on no list: cup, scissors, feather,
// leaf, button, dice, horseshoe, spoon. The adventure places and close-ups:
// ferryman, boathouse_door, winch, footbridge, town_gate, crank, table, clock,
// clock_dial, clock_cover, clock_hand, music_box, music_box_case,
// music_box_lid, music_drum, winding_key, lamp_housing, lamp_lens,
// lamp_lens_ready, flame, lock_plate, lock_dial, big_key. The in-game
// interface's icons, each on a plate: hud_diary, hud_book, hud_hint,
// hud_skip, hud_map; the inventory bar's lock: padlock_open, padlock_closed. Background detail, translucent so
// that it takes the colour under it: cobbles, bricks, planks, stones,
// ripples. Each object is drawn from a few simple shapes in its own
// design box, fitted into the picture without stretching, every part with a
// dark outline, so that it is known by its outline and matches its name in
// the item list.
#include "tools/images/ImageWriters.h"

#include <algorithm>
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

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1 and are not multiplied by alpha. main works on them as doubles and
// turns them into bytes at the very end, so blending adds no rounding steps.
struct Colour {
    double r, g, b;
};

// Whether a point of the design box (y down) lies inside the shape.
using Shape = std::function<bool(double, double)>;

// One flat-coloured piece of an object. `inside` is asked in design-box units, not pixels. Shapes
// joined with || in one part share a single outline, while two parts that touch show a dark line
// between them, so how shapes are grouped into parts decides where inner lines appear.
struct Part {
    Shape inside;
    Colour colour;
};

// main paints the parts in list order, so a later part covers an earlier one and the order is the
// depth, back to front. The box sets the scale and the centring but clips nothing: when the
// picture is wider or taller than the box, `inside` is also asked about points beyond it, negative
// ones included.
struct Design {
    double width, height; // the design box
    std::vector<Part> parts;
};

// Left and top edges belong to the box, right and bottom ones do not, so two boxes that share an
// edge neither overlap nor leave a gap. A box with r <= l or b <= t holds no point.
bool Box(double x, double y, double l, double t, double r, double b) { return x >= l && x < r && y >= t && y < b; }

// Compares squared distances, which spares a square root for each sample. The rim itself counts as
// inside.
bool Disc(double x, double y, double cx, double cy, double radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Scales each axis by its own radius and tests against the unit circle, so rx and ry must not be
// zero.
bool Ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double u = (x - cx) / rx;
    const double v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
}

// All points within `radius` of the segment a-b, which gives a thick line with round ends. The two
// ends must differ, because the projection divides by the squared length of the segment.
bool Capsule(double x, double y, double ax, double ay, double bx, double by, double radius)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    // t is the place of the nearest point along the segment, 0 at a and 1 at b, and the clamp is
    // what rounds the ends. For the spoon's handle, (10, 22) to (10, 60) with radius 2.2, the
    // point (10, 61) gives 39/38, clamped to 1, so it is measured from the lower end: distance 1,
    // inside.
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy) <= radius;
}

// The outer radius comes before the inner one. The hole's own rim is not part of the ring, and
// what was drawn earlier, or the clear background, shows through the hole.
bool Ring(double x, double y, double cx, double cy, double outer, double inner)
{
    return Disc(x, y, cx, cy, outer) && !Disc(x, y, cx, cy, inner);
}

constexpr Colour kGold{0.86, 0.68, 0.22};
constexpr Colour kBrass{0.74, 0.58, 0.28};
constexpr Colour kSteel{0.66, 0.68, 0.72};
constexpr Colour kWood{0.5, 0.32, 0.16};
constexpr Colour kGlass{0.72, 0.88, 0.96};
constexpr Colour kCream{0.95, 0.91, 0.78};

// A box with rounded corners of the given radius.
bool RoundBox(double x, double y, double l, double t, double r, double b, double radius)
{
    // Finds the nearest point of the box shrunk by `radius`, then asks for a distance of at most
    // `radius` from it. Beside a straight edge that holds for the whole box, so just the corners
    // are cut. Both sides must be at least twice the radius, or the clamp's limits cross. In the
    // padlock's body (left 3, top 13, radius 2) the point (3.2, 13.2) is measured from (5, 15):
    // about 2.55, so it is outside.
    const double cx = std::clamp(x, l + radius, r - radius);
    const double cy = std::clamp(y, t + radius, b - radius);
    return Box(x, y, l, t, r, b) && Disc(x, y, cx, cy, radius);
}

// Inside the triangle (ax, ay), (bx, by), (cx, cy), in either winding.
bool Triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy)
{
    // Each value is a cross product that tells on which side of one edge the point lies. Inside,
    // the three agree in sign, and which sign that is depends on the winding, so a mix of signs is
    // what rules a point out.
    const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
    const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
    const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
    // Zero counts as neither sign, so points on an edge are inside. Two triangles that share an
    // edge, as in the hud_book pages, therefore join without a seam.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// A band `width` wide along the ray from (cx, cy) at `angle` (radians, 0 up,
// clockwise), between the distances `from` and `to`.
bool Spoke(double x, double y, double cx, double cy, double angle, double from, double to, double width)
{
    // The unit vector of the ray. Since y grows downwards, angle 0 gives (0, -1), straight up, and
    // kPi / 2 gives (1, 0), to the right.
    const double dx = std::sin(angle);
    const double dy = -std::cos(angle);
    const double along = (x - cx) * dx + (y - cy) * dy;
    // The signed distance from the ray's line, hence the fabs below. `along` is the distance out
    // from the centre, negative behind it, so a `from` of zero or more keeps the opposite side
    // empty.
    const double across = (x - cx) * dy - (y - cy) * dx;
    return along >= from && along <= to && std::fabs(across) <= width / 2;
}

constexpr Colour kDarkWood{0.32, 0.2, 0.1};
constexpr Colour kLightWood{0.62, 0.44, 0.24};
constexpr Colour kIron{0.3, 0.31, 0.34};
constexpr Colour kSkin{0.9, 0.72, 0.58};
constexpr Colour kStone{0.72, 0.68, 0.6};

// The height of the footbridge's deck (its top, y down) at x: an arch from
// the pier up over the water and down to the far bank.
double BridgeDeck(double x) { return 66 - 36 * std::sin(kPi * std::clamp(x, 0.0, 160.0) / 160); }

// clang-format off
// The dial of a clock fitted into w x h: a disc in a brass ring, an hour
// mark every 30 degrees (the quarters thicker) and a centre boss. A light
// dial is cream with dark marks; an enamel one deep blue with gold marks, so
// that light laid over it (the great clock's sparks) shows.
Design ClockDial(double w, double h, bool enamel)
{
    const double cx = w / 2;
    const double cy = h / 2;
    // Leaves 4 units between the ring and the nearer sides of the box. Both dials in use, 240 x
    // 200 and 200 x 200, get a radius of 96.
    const double r = std::min(w, h) / 2 - 4;
    const Colour face = enamel ? Colour{0.1, 0.14, 0.3} : kCream;
    const Colour marks = enamel ? kGold : Colour{0.2, 0.16, 0.12};
    // The shapes capture by copy because they are called from main, long after this function's
    // locals are gone. A capture by reference would dangle.
    return {w, h,
            {{[=](double x, double y) { return Disc(x, y, cx, cy, r); }, face},
             {[=](double x, double y) { return Ring(x, y, cx, cy, r, r * 0.93); }, kBrass},
             {[=](double x, double y) {
                  for (int hour = 0; hour < 12; ++hour) {
                      // Hours 0, 3, 6 and 9. With r = 96 their marks run from about 63.4 to 82.6
                      // units from the centre and are 8.6 wide; the others start at about 71 and
                      // are 4.3 wide. All stop short of the brass ring, whose inner edge is at
                      // about 89.3.
                      const bool quarter = hour % 3 == 0;
                      if (Spoke(x, y, cx, cy, hour * kPi / 6, r * (quarter ? 0.66 : 0.74), r * 0.86,
                                r * (quarter ? 0.09 : 0.045)))
                          return true;
                  }
                  return false;
              },
              marks},
             {[=](double x, double y) { return Disc(x, y, cx, cy, r * 0.07); }, marks}}};
}

// A flat rounded plate behind an interface icon, in the button's colour.
Part IconPlate(double w, double h, Colour colour)
{
    // The inset of 2 units leaves room for the outline inside the picture. The corner radius
    // follows the shorter side: 22.4 for the 140 x 150 diary plate, 9.6 for the 120 x 60 book
    // plate.
    return {[=](double x, double y) { return RoundBox(x, y, 2, 2, w - 2, h - 2, std::min(w, h) * 0.16); }, colour};
}

// The drawn places and close-ups of the adventure scenes and the pictures of
// the in-game interface; nothing when the kind is none of them.
bool PlaceDesign(const std::string& kind, Design& design)
{
    // A matching kind fills `design` and returns true at once. For other names `design` is left as
    // it was and the result is false, which sends DesignOf on to its own list.
    if (kind == "ferryman") {
        // The staff comes first so that the hand at (41, 68) lies over it and seems to grip it.
        // The legs start at y 96, above the coat's hem at y 102, so the coat drawn after them
        // hides their tops.
        design = {50, 130,
                  {{[](double x, double y) { return Capsule(x, y, 45, 6, 41, 126, 1.8); }, kWood},
                   {[](double x, double y) { return Ellipse(x, y, 41, 116, 4, 11); }, kLightWood},
                   {[](double x, double y) { return Box(x, y, 15, 96, 23, 124) || Box(x, y, 27, 96, 35, 124); },
                    Colour{0.2, 0.2, 0.26}},
                   {[](double x, double y) { return Box(x, y, 12, 122, 24, 130) || Box(x, y, 26, 122, 38, 130); },
                    kDarkWood},
                   {[](double x, double y) {
                        // Half the coat's width, widening downwards: 11 at the shoulders (y 42)
                        // and 11 + 60 * 0.09 = 16.4 at the hem (y 102), both about the centre line
                        // x = 25.
                        const double half = 11 + (y - 42) * 0.09;
                        return y >= 42 && y <= 102 && std::fabs(x - 25) <= half;
                    },
                    Colour{0.18, 0.32, 0.34}},
                   {[](double x, double y) { return Box(x, y, 13, 70, 37, 75); }, Colour{0.45, 0.3, 0.15}},
                   {[](double x, double y) {
                        return Capsule(x, y, 15, 47, 10, 78, 3.6) || Capsule(x, y, 35, 47, 41, 66, 3.6);
                    },
                    Colour{0.16, 0.28, 0.3}},
                   {[](double x, double y) { return Disc(x, y, 10, 80, 3.4) || Disc(x, y, 41, 68, 3.4); }, kSkin},
                   {[](double x, double y) { return Disc(x, y, 25, 30, 9.5); }, kSkin},
                   {[](double x, double y) { return Ellipse(x, y, 25, 38, 8, 5.5) && y > 33; },
                    Colour{0.78, 0.78, 0.74}},
                   {[](double x, double y) { return Disc(x, y, 21.5, 28, 1.2) || Disc(x, y, 28.5, 28, 1.2); },
                    Colour{0.15, 0.12, 0.1}},
                   {[](double x, double y) { return Box(x, y, 11, 19, 39, 23) || Box(x, y, 16, 8, 34, 20); },
                    Colour{0.22, 0.18, 0.14}}}};
        return true;
    }
    if (kind == "boathouse_door") {
        design = {100, 150,
                  {{[](double x, double y) { return Box(x, y, 4, 4, 96, 150); }, Colour{0.46, 0.29, 0.15}},
                   {[](double x, double y) {
                        // Grooves 1.6 units wide at x 27, 50 and 73 split the door, 4 to 96, into
                        // four planks of 23 units each. The Box test is repeated because the
                        // grooves alone would run on above and below the door.
                        return Box(x, y, 4, 4, 96, 150) &&
                               (std::fabs(x - 27) < 0.8 || std::fabs(x - 50) < 0.8 || std::fabs(x - 73) < 0.8);
                    },
                    kDarkWood},
                   {[](double x, double y) {
                        // Two cross bars and a brace rising from the lower left to the upper
                        // right. They form one part, so no outline is drawn where the brace meets
                        // the bars.
                        return Box(x, y, 8, 26, 92, 36) || Box(x, y, 8, 112, 92, 122) ||
                               Capsule(x, y, 14, 112, 86, 36, 4);
                    },
                    kLightWood},
                   {[](double x, double y) { return Box(x, y, 0, 28, 26, 34) || Box(x, y, 0, 114, 26, 120); }, kIron},
                   {[](double x, double y) { return Ring(x, y, 82, 76, 7, 4); }, kIron},
                   {[](double x, double y) { return Disc(x, y, 82, 69, 2.5); }, kIron}}};
        return true;
    }
    if (kind == "winch") {
        design = {70, 70,
                  {{[](double x, double y) { return Box(x, y, 2, 60, 68, 70); }, kDarkWood},
                   {[](double x, double y) { return Box(x, y, 6, 16, 15, 62) || Box(x, y, 55, 16, 64, 62); }, kWood},
                   {[](double x, double y) { return Box(x, y, 15, 24, 55, 52); }, kLightWood},
                   {[](double x, double y) {
                        // Turns of rope 3 units high, repeated every 5 units from y 24, six in
                        // all. fmod keeps the sign of its first argument, so a negative value
                        // would pass the < 3 test; the Box, which starts at the same y 24, rules
                        // that out. The other striped shapes here rely on a box or a range test in
                        // the same way.
                        return Box(x, y, 17, 24, 53, 52) && std::fmod(y - 24, 5) < 3;
                    },
                    Colour{0.78, 0.68, 0.44}},
                   {[](double x, double y) { return Capsule(x, y, 35, 52, 35, 70, 1.5); }, Colour{0.78, 0.68, 0.44}},
                   {[](double x, double y) { return Disc(x, y, 10.5, 38, 8); }, kSteel},
                   {[](double x, double y) { return Box(x, y, 7.5, 35, 13.5, 41); }, Colour{0.12, 0.12, 0.14}}}};
        return true;
    }
    if (kind == "footbridge") {
        design = {160, 100,
                  {{[](double x, double y) {
                        // The piers' boxes start at y 50, but at x 22 the deck's top is at about
                        // 50.9. The test against the deck cuts off the corner that would stick out
                        // above it; the deck, drawn later, covers the rest of the tops.
                        return (Box(x, y, 22, 50, 30, 100) || Box(x, y, 130, 50, 138, 100)) && y > BridgeDeck(x);
                    },
                    kDarkWood},
                   {[](double x, double y) {
                        // Nine posts from x 6 to x 154, 18.5 apart. Each takes the deck's height
                        // at its own middle, so its top is level. It reaches 26 units up, 2 units
                        // into the handrail that is drawn over it, and 1 unit down into the deck.
                        for (int post = 0; post < 9; ++post) {
                            const double px = 6 + post * 18.5;
                            if (Box(x, y, px - 1.6, BridgeDeck(px) - 26, px + 1.6, BridgeDeck(px) + 1))
                                return true;
                        }
                        return false;
                    },
                    kWood},
                   {[](double x, double y) {
                        // The rail is the deck's curve moved up 28 units, so it stays parallel to
                        // the arch. At mid-span its top is at y 30 - 28 = 2, just within the
                        // design box; a taller rail or arch needs a taller box.
                        const double top = BridgeDeck(x) - 28;
                        return x >= 4 && x <= 156 && y >= top && y <= top + 4;
                    },
                    kLightWood},
                   {[](double x, double y) {
                        const double top = BridgeDeck(x) - 14;
                        return x >= 4 && x <= 156 && y >= top && y <= top + 2;
                    },
                    Colour{0.75, 0.65, 0.42}},
                   {[](double x, double y) { return x >= 0 && x <= 160 && y >= BridgeDeck(x) && y <= BridgeDeck(x) + 9; },
                    kLightWood},
                   {[](double x, double y) {
                        // Repeats the deck's own bounds so that the joints, 1.2 wide every 10
                        // units, stay on the deck. x >= 0 also keeps fmod from going negative.
                        return x >= 0 && x <= 160 && y >= BridgeDeck(x) && y <= BridgeDeck(x) + 9 &&
                               std::fmod(x, 10) < 1.2;
                    },
                    kDarkWood}}};
        return true;
    }
    if (kind == "town_gate") {
        // Shared by the wall, its joints and the view through the gate, so the three fit exactly.
        // The disc's radius of 22 is half the 44-unit passage and its centre is at the passage's
        // top, so the arch runs straight into the sides.
        auto opening = [](double x, double y) { return Box(x, y, 28, 52, 72, 140) || Disc(x, y, 50, 52, 22); };
        design = {100, 140,
                  {{[opening](double x, double y) { return Box(x, y, 8, 14, 92, 140) && !opening(x, y); }, kStone},
                   {[opening](double x, double y) {
                        // Courses are 14 units high and stones 20 long, and odd courses are
                        // shifted by 10 so that upright joints do not line up. At y 20 the course
                        // is 0 and joints start at x 8, 28, 48; at y 30 it is int(16 / 14) = 1 and
                        // they start at x 18, 38, 58. The Box test first keeps both fmod arguments
                        // from being negative.
                        return Box(x, y, 8, 14, 92, 140) && !opening(x, y) &&
                               (std::fmod(y - 14, 14) < 1.2 ||
                                std::fmod(x - 8 + (int((y - 14) / 14) % 2) * 10, 20) < 1.2);
                    },
                    Colour{0.5, 0.46, 0.4}},
                   {opening, Colour{0.36, 0.42, 0.5}},
                   {[](double x, double y) {
                        // Steps 5.5 units high every 10 units, over the lower part of the opening.
                        return Box(x, y, 28, 100, 72, 140) && std::fmod(y - 100, 10) < 5.5;
                    },
                    Colour{0.82, 0.78, 0.68}},
                   {[](double x, double y) { return Box(x, y, 4, 6, 96, 16); }, Colour{0.6, 0.56, 0.5}}}};
        return true;
    }
    if (kind == "crank") {
        design = {80, 40,
                  {{[](double x, double y) { return Box(x, y, 1, 11, 11, 29); }, kIron},
                   {[](double x, double y) { return Box(x, y, 9, 15, 46, 25); }, kSteel},
                   {[](double x, double y) { return Box(x, y, 38, 3, 48, 25); }, kSteel},
                   {[](double x, double y) { return Capsule(x, y, 50, 9, 73, 9, 6.5); }, kWood}}};
        return true;
    }
    if (kind == "table") {
        // The top is drawn last and reaches down to y 18, over the upper ends of the legs, which
        // start at y 16.
        design = {400, 110,
                  {{[](double x, double y) { return Box(x, y, 24, 16, 44, 110) || Box(x, y, 356, 16, 376, 110); }, kWood},
                   {[](double x, double y) { return Box(x, y, 44, 72, 356, 80); }, kDarkWood},
                   {[](double x, double y) { return Box(x, y, 0, 0, 400, 18); }, kLightWood}}};
        return true;
    }
    if (kind == "clock") {
        // The parts overlap on purpose: the brass panel covers the lower part of the hood, and the
        // pendulum lies on the dark opening. No dial or hands are drawn here. The panel is 252 x
        // 214 units, enough for the 240 x 200 box of clock_dial.
        design = {320, 560,
                  {{[](double x, double y) {
                        return (Ellipse(x, y, 160, 62, 150, 48) && y < 62) || Box(x, y, 8, 56, 312, 72);
                    },
                    Colour{0.38, 0.22, 0.12}},
                   {[](double x, double y) { return Disc(x, y, 160, 14, 10); }, kBrass},
                   {[](double x, double y) { return Box(x, y, 18, 70, 302, 262); }, Colour{0.48, 0.3, 0.17}},
                   {[](double x, double y) { return Box(x, y, 34, 34, 286, 248); }, kBrass},
                   {[](double x, double y) { return Box(x, y, 52, 262, 268, 502); }, Colour{0.48, 0.3, 0.17}},
                   {[](double x, double y) { return Box(x, y, 96, 290, 224, 474); }, Colour{0.2, 0.17, 0.14}},
                   {[](double x, double y) { return Box(x, y, 157, 290, 163, 440) || Disc(x, y, 160, 440, 22); },
                    kBrass},
                   {[](double x, double y) { return Box(x, y, 18, 500, 302, 548); }, Colour{0.38, 0.22, 0.12}},
                   {[](double x, double y) { return Box(x, y, 26, 548, 58, 560) || Box(x, y, 262, 548, 294, 560); },
                    kDarkWood}}};
        return true;
    }
    if (kind == "clock_dial") {
        design = ClockDial(240, 200, true);
        return true;
    }
    if (kind == "lock_dial") {
        design = ClockDial(200, 200, false);
        return true;
    }
    if (kind == "clock_cover") {
        // The two leaves stop 1 unit short of the middle on each side. At scale 1 the outline
        // grows 1.2 units from both, so the 2-unit gap closes into a dark seam, and the brass
        // plate with the keyhole bridges it.
        design = {240, 200,
                  {{[](double x, double y) { return Box(x, y, 0, 0, 119, 200) || Box(x, y, 121, 0, 240, 200); },
                    Colour{0.38, 0.24, 0.13}},
                   {[](double x, double y) { return Box(x, y, 14, 14, 105, 186) || Box(x, y, 135, 14, 226, 186); },
                    Colour{0.46, 0.3, 0.17}},
                   {[](double x, double y) { return Box(x, y, 104, 78, 136, 122); }, kBrass},
                   {[](double x, double y) { return Disc(x, y, 120, 94, 4.5) || Box(x, y, 118, 94, 122, 110); },
                    Colour{0.1, 0.08, 0.06}}}};
        return true;
    }
    if (kind == "clock_hand") {
        design = {10, 90,
                  {{[](double x, double y) {
                        // The shaft runs 2 units into the base of the arrowhead, and both belong
                        // to one part, so the hand has no line across it. It points up, centred on
                        // x 5, with the tip at the top edge of the box.
                        return Box(x, y, 3.2, 14, 6.8, 90) || Triangle(x, y, 5, 0, 0.5, 16, 9.5, 16);
                    },
                    kGold}}};
        return true;
    }
    if (kind == "music_box") {
        design = {80, 56,
                  {{[](double x, double y) { return Box(x, y, 6, 22, 70, 54); }, Colour{0.56, 0.24, 0.3}},
                   {[](double x, double y) { return Box(x, y, 4, 12, 72, 24); }, Colour{0.42, 0.16, 0.22}},
                   {[](double x, double y) { return Box(x, y, 28, 32, 48, 44); }, kGold},
                   {[](double x, double y) { return Box(x, y, 70, 35, 75, 39); }, kBrass},
                   {[](double x, double y) { return Ellipse(x, y, 76.5, 29, 3, 6) || Ellipse(x, y, 76.5, 45, 3, 6); },
                    kGold}}};
        return true;
    }
    if (kind == "music_box_case") {
        design = {400, 300,
                  {{[](double x, double y) { return Box(x, y, 0, 0, 400, 300); }, Colour{0.5, 0.22, 0.27}},
                   {[](double x, double y) { return Box(x, y, 26, 86, 374, 232); }, Colour{0.3, 0.06, 0.1}},
                   {[](double x, double y) {
                        // Sixteen teeth, 8 units wide and 12.5 apart, over the 200 units from x
                        // 100 to x 300.
                        return Box(x, y, 100, 202, 300, 228) && std::fmod(x - 100, 12.5) < 8;
                    },
                    kSteel},
                   {[](double x, double y) {
                        return Box(x, y, 0, 0, 26, 26) || Box(x, y, 374, 0, 400, 26) || Box(x, y, 0, 274, 26, 300) ||
                               Box(x, y, 374, 274, 400, 300);
                    },
                    kBrass}}};
        return true;
    }
    if (kind == "music_box_lid") {
        design = {400, 80,
                  {{[](double x, double y) { return Box(x, y, 0, 0, 400, 80); }, Colour{0.42, 0.16, 0.22}},
                   {[](double x, double y) { return Box(x, y, 14, 12, 386, 68); }, Colour{0.52, 0.22, 0.28}},
                   {[](double x, double y) { return Ellipse(x, y, 200, 40, 60, 18) && !Ellipse(x, y, 200, 40, 48, 11); },
                    kGold},
                   {[](double x, double y) { return Disc(x, y, 200, 40, 6); }, kGold}}};
        return true;
    }
    if (kind == "music_drum") {
        design = {200, 60,
                  {{[](double x, double y) { return Box(x, y, 0, 25, 12, 35) || Box(x, y, 188, 25, 200, 35); }, kSteel},
                   {[](double x, double y) { return Box(x, y, 12, 6, 188, 54); }, kBrass},
                   {[](double x, double y) { return Box(x, y, 12, 14, 188, 26); }, Colour{0.9, 0.78, 0.45}},
                   {[](double x, double y) {
                        for (int pin = 0; pin < 40; ++pin) {
                            // Pins stand 4.3 units apart from x 18 to x 185.7. Their heights step
                            // by 17 and wrap at 36, which looks scattered but is the same on each
                            // run: 12, 29, 46, then 51 - 36 = 15 gives 27. 17 and 36 share no
                            // factor, so the first 36 pins all have different heights, between 12
                            // and 47, within the drum's 6 to 54.
                            const double px = 18 + pin * 4.3;
                            const double py = 12 + std::fmod(pin * 17.0, 36.0);
                            if (Disc(x, y, px, py, 1.6))
                                return true;
                        }
                        return false;
                    },
                    Colour{0.35, 0.3, 0.25}}}};
        return true;
    }
    if (kind == "winding_key") {
        auto wings = [](double x, double y) {
            // Each wing is an ellipse with a round hole. The two meet at x 40, the middle of the
            // stem, and the holes lie clear of the stem, so the background shows through them.
            return (Ellipse(x, y, 22, 18, 18, 14) && !Disc(x, y, 20, 18, 5.5)) ||
                   (Ellipse(x, y, 58, 18, 18, 14) && !Disc(x, y, 60, 18, 5.5));
        };
        design = {80, 50,
                  {{[](double x, double y) { return Box(x, y, 36, 18, 44, 50); }, kBrass},
                   {wings, kGold},
                   {[](double x, double y) { return Box(x, y, 31, 34, 49, 40); }, kBrass}}};
        return true;
    }
    if (kind == "lamp_lens" || kind == "lamp_lens_ready") {
        // The two states differ in colours alone. Their shapes are the same, so one picture can
        // take the other's place without a shift.
        const bool ready = kind == "lamp_lens_ready";
        const Colour glass = ready ? Colour{0.95, 0.86, 0.5} : Colour{0.32, 0.38, 0.44};
        const Colour rings = ready ? Colour{1.0, 0.95, 0.72} : Colour{0.45, 0.52, 0.58};
        design = {120, 90,
                  {{[](double x, double y) { return Box(x, y, 0, 0, 120, 90); }, kIron},
                   {[](double x, double y) { return Box(x, y, 8, 6, 112, 84); }, glass},
                   {[](double x, double y) {
                        // Dividing x by 1.2 stretches the rings sideways. One ring 2.2 thick
                        // begins every 9 units; the first is a dot in the middle, which the
                        // crossed iron bars, drawn next, cover.
                        const double d = std::hypot((x - 60) / 1.2, y - 45);
                        return Box(x, y, 8, 6, 112, 84) && std::fmod(d, 9) < 2.2;
                    },
                    rings},
                   {[](double x, double y) { return Box(x, y, 57, 0, 63, 90) || Box(x, y, 0, 42, 120, 48); }, kIron}}};
        return true;
    }
    if (kind == "lamp_housing") {
        design = {160, 130,
                  {{[](double x, double y) { return Box(x, y, 0, 0, 160, 130); }, Colour{0.2, 0.22, 0.25}},
                   {[](double x, double y) { return Box(x, y, 4, 100, 156, 130) || Box(x, y, 0, 0, 160, 12); },
                    Colour{0.28, 0.3, 0.34}},
                   {[](double x, double y) { return Box(x, y, 0, 0, 160, 130) && std::fmod(x, 40) < 4; }, kIron}}};
        return true;
    }
    if (kind == "flame") {
        design = {60, 70,
                  {{[](double x, double y) {
                        // The corners of the triangle's base are about 19.4 units from the disc's
                        // centre, inside its radius of 20, so the tip flows into the round part
                        // without a step. The inner flame keeps the same rule: 10.2 within 11.
                        // Moving one shape means checking that again.
                        return Disc(x, y, 30, 48, 20) || Triangle(x, y, 30, 2, 11, 44, 49, 44);
                    },
                    Colour{1.0, 0.6, 0.15}},
                   {[](double x, double y) {
                        return Disc(x, y, 30, 52, 11) || Triangle(x, y, 30, 22, 20, 50, 40, 50);
                    },
                    Colour{1.0, 0.9, 0.45}},
                   {[](double x, double y) { return Box(x, y, 28, 56, 32, 70); }, Colour{0.3, 0.25, 0.2}}}};
        return true;
    }
    if (kind == "big_key") {
        design = {40, 140,
                  {{[](double x, double y) {
                        // Bow, stem and two teeth are one part. The stem starts at y 36, inside
                        // the ring, whose lower rim reaches y 39, so they join without a line.
                        return (Ring(x, y, 20, 20, 19, 9)) || Box(x, y, 16, 36, 24, 136) || Box(x, y, 24, 104, 36, 112) ||
                               Box(x, y, 24, 120, 34, 128);
                    },
                    kIron}}};
        return true;
    }
    if (kind == "lock_plate") {
        // The brass ring's opening is 208 units across, just enough to frame the 200 x 200 box of
        // lock_dial when both are shown at the same scale.
        design = {400, 400,
                  {{[](double x, double y) { return RoundBox(x, y, 0, 0, 400, 400, 30); }, Colour{0.5, 0.42, 0.26}},
                   {[](double x, double y) { return Ring(x, y, 200, 200, 116, 104); }, kBrass},
                   {[](double x, double y) {
                        return Disc(x, y, 30, 30, 8) || Disc(x, y, 370, 30, 8) || Disc(x, y, 30, 370, 8) ||
                               Disc(x, y, 370, 370, 8);
                    },
                    kSteel}}};
        return true;
    }
    // The in-game interface: icons on plates of their buttons' colours.
    if (kind == "hud_diary") {
        // The page edges, x 100 to 114, are drawn before the cover, which hides all but the strip
        // from 106 to 114. The spine comes after the cover, so it lies over the cover's left side.
        design = {140, 150,
                  {IconPlate(140, 150, Colour{0.26, 0.42, 0.3}),
                   {[](double x, double y) { return Box(x, y, 100, 24, 114, 128); }, kCream},
                   {[](double x, double y) { return Box(x, y, 30, 18, 106, 132); }, Colour{0.3, 0.55, 0.36}},
                   {[](double x, double y) { return Box(x, y, 24, 18, 38, 132); }, Colour{0.18, 0.36, 0.22}},
                   {[](double x, double y) { return Ring(x, y, 70, 66, 18, 12) || Box(x, y, 52, 100, 90, 106); }, kGold},
                   {[](double x, double y) { return Box(x, y, 92, 66, 118, 80); }, kBrass},
                   {[](double x, double y) { return Box(x, y, 76, 128, 84, 146); }, Colour{0.75, 0.15, 0.12}}}};
        return true;
    }
    if (kind == "hud_book") {
        design = {120, 60,
                  {IconPlate(120, 60, Colour{0.42, 0.28, 0.48}),
                   {[](double x, double y) {
                        // Each half of the open book is a slanted four-sided shape made of two
                        // triangles that share a diagonal; the right half mirrors the left about x
                        // 60. The pages below repeat it 4 units higher and 4 units narrower at
                        // each outer side, so the cover shows as a border.
                        return Triangle(x, y, 20, 14, 60, 18, 60, 54) || Triangle(x, y, 20, 14, 20, 50, 60, 54) ||
                               Triangle(x, y, 100, 14, 60, 18, 60, 54) || Triangle(x, y, 100, 14, 100, 50, 60, 54);
                    },
                    Colour{0.62, 0.3, 0.62}},
                   {[](double x, double y) {
                        return Triangle(x, y, 24, 10, 60, 14, 60, 48) || Triangle(x, y, 24, 10, 24, 44, 60, 48) ||
                               Triangle(x, y, 96, 10, 60, 14, 60, 48) || Triangle(x, y, 96, 10, 96, 44, 60, 48);
                    },
                    kCream},
                   {[](double x, double y) {
                        for (int line = 0; line < 4; ++line) {
                            const double t = 20 + line * 6;
                            if (Box(x, y, 30, t, 54, t + 1.4) || Box(x, y, 66, t, 90, t + 1.4))
                                return true;
                        }
                        return Box(x, y, 59.3, 14, 60.7, 48);
                    },
                    Colour{0.55, 0.48, 0.4}}}};
        return true;
    }
    if (kind == "hud_hint") {
        design = {120, 80,
                  {IconPlate(120, 80, Colour{0.7, 0.55, 0.22}),
                   {[](double x, double y) {
                        // Seven rays in steps of 36 degrees, from -108 to 108 with 0 straight up.
                        // The gap left at the bottom is where the bulb's neck and socket go. The
                        // rays start 22 units out, clear of the bulb's radius of 17.
                        for (int ray = 0; ray < 7; ++ray)
                            if (Spoke(x, y, 60, 32, (ray - 3) * kPi / 5, 22, 30, 3))
                                return true;
                        return false;
                    },
                    Colour{1.0, 0.95, 0.65}},
                   {[](double x, double y) { return Disc(x, y, 60, 32, 17) || Box(x, y, 52, 40, 68, 56); },
                    Colour{1.0, 0.9, 0.45}},
                   {[](double x, double y) { return Box(x, y, 51, 54, 69, 68) && std::fmod(y - 54, 5) < 3.2; },
                    kSteel},
                   {[](double x, double y) { return Box(x, y, 55, 67, 65, 72); }, kIron}}};
        return true;
    }
    if (kind == "hud_skip") {
        design = {120, 80,
                  {IconPlate(120, 80, Colour{0.3, 0.46, 0.68}),
                   {[](double x, double y) {
                        // The first arrow's tip, at x 60, runs 2 units into the second, which
                        // starts at x 58, so the arrows and the bar merge into one outline.
                        return Triangle(x, y, 30, 18, 30, 62, 60, 40) || Triangle(x, y, 58, 18, 58, 62, 88, 40) ||
                               Box(x, y, 88, 18, 95, 62);
                    },
                    Colour{0.92, 0.95, 1.0}}}};
        return true;
    }
    if (kind == "hud_map") {
        design = {140, 40,
                  {IconPlate(140, 40, Colour{0.3, 0.46, 0.36}),
                   {[](double x, double y) {
                        // A zigzag with a period of 20 units: `shift` climbs from 0 to 3 over 10
                        // units and falls back over the next 10. Both edges of the paper move by
                        // it, the top between y 6 and 9 and the bottom between 31 and 34, so the
                        // sheet looks folded. The x >= 40 test below drops the points where fmod
                        // would be negative.
                        const double fold = std::fmod(x - 40, 20);
                        const double shift = fold < 10 ? fold * 0.3 : (20 - fold) * 0.3;
                        return x >= 40 && x <= 100 && y >= 6 + shift && y <= 34 - 3 + shift;
                    },
                    Colour{0.93, 0.86, 0.66}},
                   {[](double x, double y) {
                        return Disc(x, y, 50, 24, 1.6) || Disc(x, y, 58, 20, 1.6) || Disc(x, y, 66, 18, 1.6) ||
                               Disc(x, y, 74, 20, 1.6);
                    },
                    Colour{0.75, 0.15, 0.12}},
                   {[](double x, double y) { return Capsule(x, y, 81, 11, 91, 21, 1.6) || Capsule(x, y, 91, 11, 81, 21, 1.6); },
                    Colour{0.75, 0.15, 0.12}}}};
        return true;
    }
    if (kind == "padlock_open" || kind == "padlock_closed") {
        const bool closed = kind == "padlock_closed";
        const double top = closed ? 9 : 5; // the shackle's centre, raised when open
        design = {24, 24,
                  {{[top, closed](double x, double y) {
                        // The upper half of a ring with two legs as wide as its band: 7 to 9 and
                        // 15 to 17 for centre 12 and radii 5 and 3. Closed, both legs reach y 14,
                        // behind the body that starts at 13. Open, the right leg ends at y 8, 5
                        // units above the body, while the left one still holds.
                        return (Ring(x, y, 12, top, 5, 3) && y < top) || Box(x, y, 7, top, 9, 14) ||
                               Box(x, y, 15, top, 17, closed ? 14 : 8);
                    },
                    kSteel},
                   {[](double x, double y) { return RoundBox(x, y, 3, 13, 21, 23.5, 2); },
                    closed ? kGold : Colour{0.6, 0.62, 0.6}},
                   {[](double x, double y) { return Disc(x, y, 12, 17, 1.8) || Box(x, y, 11.3, 17, 12.7, 21); },
                    Colour{0.15, 0.12, 0.1}}}};
        return true;
    }
    return false;
}
// clang-format on

// clang-format off
Design DesignOf(const std::string& kind)
{
    // PlaceDesign is asked first, so a name it knows would hide the same name in the list below.
    // Names must match exactly, and one that is in neither list ends in the throw at the bottom.
    if (Design placed; PlaceDesign(kind, placed))
        return placed;
    if (kind == "key")
        return {72, 28,
                {{[](double x, double y) { return Ring(x, y, 13, 14, 11, 5); }, kGold},
                 {[](double x, double y) {
                      return Box(x, y, 22, 11, 68, 17) || Box(x, y, 52, 17, 57, 25) || Box(x, y, 61, 17, 66, 23);
                  },
                  kGold}}};
    if (kind == "coin")
        return {32, 32,
                {{[](double x, double y) { return Disc(x, y, 16, 16, 15); }, kGold},
                 {[](double x, double y) { return Ring(x, y, 16, 16, 11, 9.5); }, Colour{0.62, 0.46, 0.12}},
                 {[](double x, double y) { return Box(x, y, 14, 9, 18, 23); }, Colour{0.62, 0.46, 0.12}}}};
    if (kind == "hourglass")
        return {32, 60,
                {{[](double x, double y) {
                      // Half the glass's width: 3 at the neck (y 30), growing by 0.45 a unit both
                      // ways to 13.8 at y 6 and y 54.
                      const double half = 3 + std::fabs(y - 30) * 0.45;
                      return y > 6 && y < 54 && std::fabs(x - 16) < half;
                  },
                  kGlass},
                 {[](double x, double y) {
                      // The same profile as the glass, less 1.5 units so that a rim of glass stays
                      // visible beside the sand. If the glass's formula changes, this one must
                      // follow.
                      const double half = 3 + std::fabs(y - 30) * 0.45;
                      return y > 40 && y < 54 && std::fabs(x - 16) < half - 1.5;
                  },
                  Colour{0.93, 0.8, 0.45}},
                 {[](double x, double y) { return Box(x, y, 1, 0, 31, 6) || Box(x, y, 1, 54, 31, 60); }, kWood}}};
    if (kind == "spring")
        return {40, 40,
                {{[](double x, double y) {
                      for (int turn = 0; turn < 6; ++turn) {
                          // Six flat rings with centres from y 6 to y 34. Each is 9 units high but
                          // they are 5.6 apart, so neighbours overlap and read as one coil.
                          const double cy = 6 + turn * 5.6;
                          if (Ellipse(x, y, 20, cy, 16, 4.5) && !Ellipse(x, y, 20, cy, 13, 2.4))
                              return true;
                      }
                      return false;
                  },
                  kSteel}}};
    if (kind == "lens")
        return {40, 40,
                {{[](double x, double y) { return Capsule(x, y, 24, 24, 37, 37, 3.5); }, kWood},
                 {[](double x, double y) { return Disc(x, y, 16, 16, 12); }, kGlass},
                 {[](double x, double y) { return Ring(x, y, 16, 16, 14.5, 11); }, kBrass},
                 {[](double x, double y) { return Disc(x, y, 12, 12, 3); }, Colour{1, 1, 1}}}};
    if (kind == "bell")
        return {60, 60,
                {{[](double x, double y) { return Ring(x, y, 30, 8, 6, 3); }, kBrass},
                 {[](double x, double y) {
                      // Above y 22 the outline is a rounded dome, below it a straight flare; both
                      // give 12 at y 22, so they meet without a step. At the crown the root's
                      // argument goes below zero (y 11: 144 - 121 * 1.2 = -1.2), which the max
                      // turns into a width of 0.
                      const double half = y < 22 ? std::sqrt(std::max(0.0, 144 - (22 - y) * (22 - y) * 1.2)) : 12 + (y - 22) * 0.5;
                      return y > 11 && y < 48 && std::fabs(x - 30) < half;
                  },
                  Colour{0.8, 0.62, 0.22}},
                 {[](double x, double y) { return Box(x, y, 9, 46, 51, 50); }, Colour{0.6, 0.45, 0.16}},
                 {[](double x, double y) { return Disc(x, y, 30, 53, 5); }, Colour{0.55, 0.42, 0.15}}}};
    if (kind == "pendulum")
        return {20, 64,
                {{[](double x, double y) { return Box(x, y, 8.5, 4, 11.5, 46); }, kBrass},
                 {[](double x, double y) { return Disc(x, y, 10, 4, 3.5); }, kSteel},
                 {[](double x, double y) { return Disc(x, y, 10, 52, 9.5); }, kGold},
                 {[](double x, double y) { return Disc(x, y, 8, 50, 3); }, Colour{1, 0.92, 0.6}}}};
    if (kind == "half_gear")
        return {64, 64,
                {{[](double x, double y) {
                      if (y > 40)
                          return false;
                      const double angle = std::atan2(y - 40, x - 32);
                      // Ten teeth to a full turn, so 36 degrees each: 18 degrees at radius 27,
                      // then 18 at radius 21. atan2 gives angles from -kPi, and adding a full turn
                      // keeps fmod's argument positive. At -100 degrees, 260 mod 36 is 8, a tooth;
                      // at -80, 280 mod 36 is 28, a gap.
                      const double tooth = std::fmod(angle + 2 * kPi, 2 * kPi / 10) < kPi / 10 ? 27 : 21;
                      const double r = std::hypot(x - 32, y - 40);
                      return r <= tooth && r >= 7;
                  },
                  kGold}}};
    if (kind == "candle")
        return {24, 64,
                {{[](double x, double y) { return Box(x, y, 1, 58, 23, 64); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 6, 16, 18, 58); }, kCream},
                 {[](double x, double y) { return Box(x, y, 11.3, 11, 12.7, 16); }, Colour{0.15, 0.1, 0.05}},
                 {[](double x, double y) { return Ellipse(x, y, 12, 7, 3.5, 6); }, Colour{1, 0.7, 0.2}}}};
    // The pages are drawn first and reach y 42; the cover over them ends at y 38, so a strip of
    // page edges shows below it.
    if (kind == "book")
        return {64, 48,
                {{[](double x, double y) { return Box(x, y, 4, 6, 60, 42); }, Colour{0.95, 0.92, 0.82}},
                 {[](double x, double y) { return Box(x, y, 2, 4, 60, 38); }, Colour{0.6, 0.14, 0.12}},
                 {[](double x, double y) { return Box(x, y, 2, 4, 10, 38); }, Colour{0.45, 0.1, 0.08}},
                 {[](double x, double y) { return Box(x, y, 22, 14, 48, 17) || Box(x, y, 22, 21, 42, 23); },
                  kGold}}};
    if (kind == "bottle")
        return {30, 70,
                {{[](double x, double y) {
                      // The ellipse is as wide as the body and centred on its top edge, which
                      // rounds the shoulders between the body and the neck.
                      return Box(x, y, 3, 30, 27, 70) || Box(x, y, 10, 6, 20, 30) || Ellipse(x, y, 15, 30, 12, 8);
                  },
                  Colour{0.25, 0.55, 0.32}},
                 {[](double x, double y) { return Box(x, y, 10, 0, 20, 7); }, Colour{0.6, 0.42, 0.25}},
                 {[](double x, double y) { return Box(x, y, 5, 40, 25, 56); }, kCream}}};
    if (kind == "teapot")
        return {64, 52,
                {{[](double x, double y) { return Ring(x, y, 10, 28, 9, 5); }, kSteel},
                 {[](double x, double y) { return Capsule(x, y, 42, 32, 58, 18, 3.5); }, kSteel},
                 {[](double x, double y) { return Ellipse(x, y, 30, 32, 18, 16); }, kSteel},
                 {[](double x, double y) { return Ellipse(x, y, 30, 16, 10, 4); }, Colour{0.55, 0.57, 0.62}},
                 {[](double x, double y) { return Disc(x, y, 30, 10, 3.5); }, Colour{0.55, 0.57, 0.62}}}};
    if (kind == "ring")
        return {32, 32,
                {{[](double x, double y) { return Ring(x, y, 16, 19, 12, 8.5); }, kGold},
                 {[](double x, double y) { return Disc(x, y, 16, 6, 5); }, Colour{0.3, 0.55, 0.95}}}};
    if (kind == "oil_can")
        return {48, 56,
                {{[](double x, double y) { return Capsule(x, y, 30, 20, 46, 4, 2.5); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 6, 22, 36, 56); }, Colour{0.3, 0.5, 0.3}},
                 {[](double x, double y) { return Ellipse(x, y, 21, 22, 15, 7); }, Colour{0.25, 0.42, 0.25}},
                 {[](double x, double y) { return Ring(x, y, 6, 36, 8, 4) && x < 6; }, Colour{0.25, 0.42, 0.25}},
                 {[](double x, double y) { return Box(x, y, 10, 34, 32, 44); }, kCream}}};
    if (kind == "wick")
        return {20, 64,
                {{[](double x, double y) { return Capsule(x, y, 10, 4, 10, 60, 3.5); }, kCream},
                 {[](double x, double y) { return Box(x, y, 5, 0, 15, 6); }, Colour{0.25, 0.2, 0.15}}}};
    if (kind == "glass_lens")
        return {32, 32,
                {{[](double x, double y) { return Disc(x, y, 16, 16, 14); }, kBrass},
                 {[](double x, double y) { return Disc(x, y, 16, 16, 11); }, kGlass},
                 {[](double x, double y) { return Ellipse(x, y, 12, 11, 3, 5); }, Colour{1, 1, 1}}}};
    if (kind == "matchbox")
        return {40, 24,
                {{[](double x, double y) { return Box(x, y, 1, 4, 39, 23); }, Colour{0.75, 0.2, 0.15}},
                 {[](double x, double y) { return Box(x, y, 5, 8, 35, 19); }, kCream},
                 {[](double x, double y) { return Capsule(x, y, 14, 2, 32, 2, 1.2); }, Colour{0.85, 0.75, 0.55}},
                 {[](double x, double y) { return Disc(x, y, 33, 2, 2.2); }, Colour{0.7, 0.12, 0.1}}}};
    if (kind == "spyglass")
        return {80, 20,
                {{[](double x, double y) { return Box(x, y, 2, 6, 30, 14); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 28, 4, 56, 16); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 54, 2, 78, 18); }, kWood},
                 {[](double x, double y) { return Box(x, y, 27, 3, 30, 17) || Box(x, y, 53, 1, 56, 19); }, kGold}}};
    if (kind == "shell")
        return {40, 30,
                {{[](double x, double y) { return Ellipse(x, y, 20, 18, 18, 13) && y < 28; }, Colour{0.96, 0.82, 0.74}},
                 {[](double x, double y) {
                      // Ribs fanning out from the hinge at the bottom.
                      const double angle = std::atan2(28 - y, x - 20);
                      // Seven ribs of constant angle, so they widen away from the hinge at (20,
                      // 28). The spacing is kPi / 7 and a rib sits in the middle of each step, the
                      // fourth pointing straight up. Adding kPi, exactly seven steps, does not
                      // move them. y < 27 drops the points at and below the hinge, where the ribs
                      // would run together.
                      return y < 27 && Ellipse(x, y, 20, 18, 17, 12) &&
                             std::fabs(std::fmod(angle + kPi, kPi / 7) - kPi / 14) < 0.05;
                  },
                  Colour{0.78, 0.55, 0.48}},
                 {[](double x, double y) { return Box(x, y, 15, 26, 25, 30); }, Colour{0.9, 0.72, 0.64}}}};
    // Objects that lie about the searched places without being on any list
    // of theirs: drawn the same way, so that the listed ones are hidden
    // among look-alikes rather than alone on a plain ground.
    if (kind == "cup")
        return {48, 40,
                {{[](double x, double y) { return Ring(x, y, 38, 20, 9, 5) && x > 34; }, kCream},
                 {[](double x, double y) {
                      // Half the cup's width, narrowing from 16 at the rim (y 4) to about 12.2 at
                      // the foot (y 36).
                      const double half = 16 - (y - 4) * 0.12;
                      return y > 4 && y < 36 && std::fabs(x - 20) < half;
                  },
                  kCream},
                 {[](double x, double y) { return Box(x, y, 6, 14, 34, 18); }, Colour{0.3, 0.45, 0.75}},
                 {[](double x, double y) { return Ellipse(x, y, 20, 37, 17, 3); }, Colour{0.85, 0.82, 0.72}}}};
    if (kind == "scissors")
        return {40, 56,
                {{[](double x, double y) { return Capsule(x, y, 12, 34, 27, 2, 2.5); }, kSteel},
                 {[](double x, double y) { return Capsule(x, y, 28, 34, 13, 2, 2.5); }, kSteel},
                 {[](double x, double y) { return Ring(x, y, 10, 44, 8, 4.5); }, Colour{0.75, 0.2, 0.18}},
                 {[](double x, double y) { return Ring(x, y, 30, 44, 8, 4.5); }, Colour{0.75, 0.2, 0.18}},
                 {[](double x, double y) { return Disc(x, y, 20, 22, 2); }, kBrass}}};
    if (kind == "feather")
        return {24, 64,
                {{[](double x, double y) {
                      const double t = (y - 4) / 54;
                      const double half = 9 * std::sin(std::clamp(t, 0.0, 1.0) * kPi) + 1;
                      // The vane's middle line leans from x 10 at the top to x 14 at the bottom,
                      // following the quill drawn over it from (10, 6) to (14, 58). Half its width
                      // is 1 at both ends and 10 in the middle.
                      return y > 4 && y < 58 && std::fabs(x - 12 - (t - 0.5) * 4) < half;
                  },
                  Colour{0.9, 0.88, 0.84}},
                 {[](double x, double y) { return Capsule(x, y, 14, 58, 10, 6, 0.9); }, Colour{0.55, 0.5, 0.45}}}};
    if (kind == "leaf")
        return {40, 40,
                {{[](double x, double y) {
                      // A pointed oval along the diagonal.
                      const double u = (x + y - 40) / std::sqrt(2.0);
                      const double v = (x - y) / std::sqrt(2.0);
                      // u runs along the diagonal from the centre (20, 20) and v across it. Half
                      // the leaf's width falls from 10 at the centre to 0 at u = -17 and 17. The
                      // vein ends at (37, 37), where u is about 24, so its last stretch sticks out
                      // as the stalk.
                      return std::fabs(v) < 10 * std::cos(std::clamp(u / 17, -1.0, 1.0) * kPi / 2) && std::fabs(u) < 17;
                  },
                  Colour{0.62, 0.5, 0.18}},
                 {[](double x, double y) { return Capsule(x, y, 9, 9, 37, 37, 0.8); }, Colour{0.45, 0.32, 0.12}}}};
    if (kind == "button")
        return {32, 32,
                {{[](double x, double y) { return Disc(x, y, 16, 16, 14); }, Colour{0.45, 0.3, 0.5}},
                 {[](double x, double y) { return Ring(x, y, 16, 16, 11, 9.8); }, Colour{0.3, 0.2, 0.35}},
                 {[](double x, double y) {
                      return Disc(x, y, 12.5, 12.5, 2.2) || Disc(x, y, 19.5, 12.5, 2.2) || Disc(x, y, 12.5, 19.5, 2.2) ||
                             Disc(x, y, 19.5, 19.5, 2.2);
                  },
                  Colour{0.2, 0.12, 0.22}}}};
    if (kind == "dice")
        return {32, 32,
                {{[](double x, double y) { return Box(x, y, 3, 3, 29, 29); }, kCream},
                 {[](double x, double y) {
                      return Disc(x, y, 9, 9, 2.5) || Disc(x, y, 16, 16, 2.5) || Disc(x, y, 23, 23, 2.5) ||
                             Disc(x, y, 23, 9, 2.5) || Disc(x, y, 9, 23, 2.5);
                  },
                  Colour{0.15, 0.12, 0.1}}}};
    // Below y 30 the middle 24 units of the ring are left out, which opens the shoe at the bottom.
    if (kind == "horseshoe")
        return {48, 48,
                {{[](double x, double y) { return Ring(x, y, 24, 22, 19, 10) && (y < 30 || std::fabs(x - 24) > 12); },
                  kSteel},
                 {[](double x, double y) {
                      return Disc(x, y, 10, 26, 1.5) || Disc(x, y, 38, 26, 1.5) || Disc(x, y, 14, 10, 1.5) ||
                             Disc(x, y, 34, 10, 1.5);
                  },
                  Colour{0.35, 0.36, 0.4}}}};
    if (kind == "spoon")
        return {20, 64,
                {{[](double x, double y) { return Capsule(x, y, 10, 22, 10, 60, 2.2); }, kSteel},
                 {[](double x, double y) { return Ellipse(x, y, 10, 12, 8, 11); }, kSteel},
                 {[](double x, double y) { return Ellipse(x, y, 8, 10, 3, 5); }, Colour{0.9, 0.92, 0.96}}}};
    // Reached when neither PlaceDesign nor this list knows the name. main prints the message and
    // exits with 1 before it opens the output file.
    throw std::runtime_error("unknown object: " + kind);
}
// clang-format on

// A stable pseudo-random number in [0, 1) for a cell of a pattern.
double CellNoise(int a, int b)
{
    // The casts make negative cells and overflowing products well defined, since unsigned
    // arithmetic wraps. The result depends on the two numbers alone, so the same kind and size
    // give the same pattern on each run. Cell (0, 0) gives exactly 0.
    uint32_t h = uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    // The low 16 bits are at most 65535, so the result stays below 1.
    return double(h & 0xFFFFu) / 65536.0;
}

// What a pattern answers for one point. main weighs `value` by `alpha` when it averages a pixel's
// samples, so a sample with alpha 0 has no say in the tone.
struct Shade {
    double value; // 0 darkens, 1 lightens
    double alpha;
};

// Background detail laid over a place's plain coloured quads: translucent
// light and dark so that it takes the colour of what lies under it. The
// point is in the picture's pixels as the layer shows it (y down).
using Pattern = std::function<Shade(double, double)>;

// Cell sizes below are fixed in picture pixels, so a larger picture shows more stones or planks,
// not bigger ones. The offsets added to CellNoise's arguments (row + 1000, row + 2000 and the
// like) give different uses different numbers, so their shades do not repeat each other.
Pattern PatternOf(const std::string& kind)
{
    if (kind == "cobbles")
        return [](double x, double y) {
            const int row = int(std::floor(y / 26));
            // Odd rows move by 19, half a stone's length, so the gaps are staggered. main asks for
            // points with x and y above 0, so row % 2 is 0 or 1.
            const double shifted = x + (row % 2) * 19;
            const int column = int(std::floor(shifted / 38));
            // The point relative to the middle of its 38 x 26 cell. For (50, 30): row 1, shifted
            // 69, column 1, u = 69 - 38 - 19 = 12 and v = 30 - 26 - 13 = -9.
            const double u = shifted - column * 38 - 19;
            const double v = y - row * 26 - 13;
            // The distance from an inner rectangle of 22 x 10. Up to 6 is the stone, 34 x 22 with
            // rounded corners, which leaves 4 pixels of dark gap between neighbours. The point
            // above gives hypot(1, 4), about 4.1, so it is on the stone.
            const double edge = std::hypot(std::max(0.0, std::fabs(u) - 11), std::max(0.0, std::fabs(v) - 5));
            if (edge > 6)
                return Shade{0, 0.42};
            const double n = CellNoise(column, row);
            // The cell's number picks dark or light, and its distance from 0.5 the strength, from
            // 0.06 to 0.18, so stones near the change of tone are faint on both sides. With n =
            // 0.9 the stone is lightened by 0.06 + 0.12 * 0.8 = 0.156. The strip along the top
            // gets 0.08 more of the same tone.
            return Shade{n < 0.5 ? 0.0 : 1.0, 0.06 + 0.12 * std::fabs(n - 0.5) * 2 + (v < -7 ? 0.08 : 0.0)};
        };
    if (kind == "bricks")
        return [](double x, double y) {
            const int row = int(std::floor(y / 20));
            const double shifted = x + (row % 2) * 24;
            const int column = int(std::floor(shifted / 48));
            const double u = shifted - column * 48;
            const double v = y - row * 20;
            // Mortar is drawn along the left and top of each 48 x 20 cell; the next cells supply
            // it on the other two sides. It is the light tone here, unlike the dark gaps of the
            // other masonry patterns.
            if (u < 2.5 || v < 2.5)
                return Shade{1, 0.3};
            const double n = CellNoise(column, row + 1000);
            return Shade{n < 0.5 ? 0.0 : 1.0, 0.05 + 0.12 * std::fabs(n - 0.5) * 2};
        };
    if (kind == "planks")
        return [](double x, double y) {
            const int row = int(std::floor(y / 22));
            const double v = y - row * 22;
            if (v < 2)
                return Shade{0, 0.5};
            // Length and start depend on the row alone, so the planks within a row are equally
            // long, from 150 to just under 240 pixels, while neighbouring rows break at different
            // places. The second arguments, 7 and 3, draw two separate numbers for the row.
            const double length = 150 + 90 * CellNoise(row, 7);
            const double shifted = x + CellNoise(row, 3) * length;
            const int column = int(std::floor(shifted / length));
            const double u = shifted - column * length;
            if (u < 2)
                return Shade{0, 0.45};
            // Two nails a plank, 3 x 3 pixels each, 6 pixels in from either end.
            if (((u > 6 && u < 9) || (u > length - 9 && u < length - 6)) && v > 8 && v < 11)
                return Shade{0, 0.55}; // the nails
            // Grain: slow waves along the plank.
            const double grain = std::sin((u + CellNoise(column, row) * 40) / 9 + std::sin(u / 23) * 2 + v * 0.9);
            // The wave's sign chooses light or dark and its size the strength, so the tone fades
            // out before it changes. The last term sets some planks apart as a whole; the total
            // stays below 0.16.
            return Shade{grain > 0 ? 1.0 : 0.0, 0.05 + 0.05 * std::fabs(grain) + 0.06 * CellNoise(column, row + 50)};
        };
    if (kind == "stones")
        return [](double x, double y) {
            const int row = int(std::floor(y / 40));
            // Each row slides by its own amount of up to one stone, instead of the regular half
            // step of the bricks.
            const double shifted = x + CellNoise(row, 11) * 64;
            const int column = int(std::floor(shifted / 64));
            const double u = shifted - column * 64;
            const double v = y - row * 40;
            if (u < 3 || v < 3)
                return Shade{0, 0.38};
            const double n = CellNoise(column, row + 2000);
            // About 7 in 100 of the 3 x 3 pixel squares get 0.1 more of the stone's own tone,
            // which gives a rough surface.
            const double speck = CellNoise(int(x / 3), int(y / 3)) > 0.93 ? 0.1 : 0.0;
            return Shade{n < 0.5 ? 0.0 : 1.0, 0.04 + 0.14 * std::fabs(n - 0.5) * 2 + speck};
        };
    if (kind == "ripples")
        return [](double x, double y) {
            // Crests repeat about every 28 pixels down the picture (4.5 * 2 * kPi), and the inner
            // sines bend them along x so that they do not run as straight lines.
            const double wave = std::sin(y / 4.5 + std::sin(x / 31) * 2.2 + std::sin(x / 13 + y / 40));
            if (wave > 0.82)
                return Shade{1, 0.35 * (wave - 0.82) / 0.18};
            return Shade{0, wave < -0.6 ? 0.1 : 0.0};
        };
    // Becomes an empty std::function, which main tests to tell patterns from objects.
    return nullptr;
}

// The smallest power of two that is not below n: 256 stays 256, 300 becomes 512. n must not exceed
// 2 to the 31st, past which p wraps to 0 and the loop would not end; main passes 4 to 1024.
uint32_t NextPowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

} // namespace

// Exits with 0 when the picture is written, 1 when the kind, the size or the writing fails, and 2
// when the number of arguments is wrong.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_ho_picture <kind> <width> <height> <output>\n");
        return 2;
    }
    try {
        const std::string kind = argv[1];
        // Patterns are looked up before objects, so a name in both would be a pattern. An unknown
        // name is not an error yet; DesignOf throws for it later, after the size check.
        const Pattern pattern = PatternOf(kind);
        // atoi gives 0 for text that does not start with a number, and the range check below turns
        // that into an error.
        const int width = std::atoi(argv[2]);
        const int height = std::atoi(argv[3]);
        if (width < 4 || height < 4 || width > 1024 || height > 1024)
            throw std::runtime_error("bad picture size");
        // The picture is drawn as <width> x <height> pixels, the shape of the
        // layer that shows it, then stretched over a canvas whose sides are
        // the next powers of two: the layer stretches it back, so it shows
        // undistorted over the whole layer, and the texture needs no padding
        // when it loads.
        const int canvasWidth = int(NextPowerOfTwo(uint32_t(width)));
        const int canvasHeight = int(NextPowerOfTwo(uint32_t(height)));
        // Picture pixels per canvas pixel, above 0.5 and at most 1. A width of 300 gets a canvas
        // of 512 and a step of about 0.586.
        const double toX = double(width) / canvasWidth;
        const double toY = double(height) / canvasHeight;
        // Rows from the top, four values a pixel, starting fully clear. At the largest size, 1024
        // x 1024, these doubles take 32 MB.
        std::vector<double> rgba(std::size_t(canvasWidth) * canvasHeight * 4, 0.0);
        auto blend = [&](std::size_t at, const Colour& c, double k) {
            const double under = rgba[at + 3];
            // Lays colour c with coverage k over the pixel. The colours are stored without alpha,
            // so the old one is weighted by its own alpha and the sum divided by the new alpha. k
            // = 0.5 over an alpha of 0.5 gives 0.75, with the new colour counting for two thirds.
            // With k = 1 the old colour is gone.
            const double out = k + under * (1 - k);
            // Both alphas are 0, so there is nothing to mix and the division below would be by
            // zero.
            if (out <= 0)
                return;
            rgba[at + 0] = (c.r * k + rgba[at + 0] * under * (1 - k)) / out;
            rgba[at + 1] = (c.g * k + rgba[at + 1] * under * (1 - k)) / out;
            rgba[at + 2] = (c.b * k + rgba[at + 2] * under * (1 - k)) / out;
            rgba[at + 3] = out;
        };
        // Four samples a pixel soften the edges; each is a point of the
        // picture as shown.
        auto sample = [&](int px, int py, int s, double& x, double& y) {
            // s from 0 to 3 walks a 2 x 2 grid at offsets 0.25 and 0.75 within the canvas pixel: s
            // % 2 picks the column, s / 2 the row. The result is in picture pixels, which is what
            // patterns expect; objects convert it further into design units.
            x = (px + 0.25 + 0.5 * (s % 2)) * toX;
            y = (py + 0.25 + 0.5 * (s / 2)) * toY;
        };
        if (pattern) {
            for (int py = 0; py < canvasHeight; ++py)
                for (int px = 0; px < canvasWidth; ++px) {
                    double light = 0, alpha = 0;
                    for (int s = 0; s < 4; ++s) {
                        double x, y;
                        sample(px, py, s, x, y);
                        const Shade shade = pattern(x, y);
                        light += shade.value * shade.alpha;
                        alpha += shade.alpha;
                    }
                    // The tone is the average weighted by alpha. Two samples of {1, 0.3} and two
                    // of {0, 0.1} give light 0.6 and alpha 0.8, so a value of 0.75, laid on with
                    // 0.8 / 4 = 0.2. The guard covers pixels where all four samples are clear.
                    const double value = alpha > 0 ? light / alpha : 0;
                    // The green and blue factors tint the light tone slightly warm, to (1, 0.97,
                    // 0.9); black stays black.
                    blend((std::size_t(py) * canvasWidth + px) * 4, Colour{value, value * 0.97, value * 0.9},
                          alpha / 4);
                }
        } else {
            const Design design = DesignOf(kind);
            // The design box fitted into the picture, centred.
            const double scale = std::min(width / design.width, height / design.height);
            // One of the two margins is 0, the other is shared equally. A 72 x 28 key in a 128 x
            // 128 picture has a scale of about 1.78 and a height of about 49.8, so left is 0 and
            // top about 39.1.
            const double left = (width - design.width * scale) / 2;
            const double top = (height - design.height * scale) / 2;
            // The outline is some 1.2 pixels wide whatever the picture's size.
            const double outline = 1.2 / scale;
            // Each part is finished, outline and fill, before the next one starts, so the outline
            // of a part in front also falls on the parts behind it.
            for (const Part& part : design.parts) {
                // Outline first (the part grown by the outline's width), then
                // the fill over it.
                auto grown = [&](double x, double y) {
                    if (part.inside(x, y))
                        return true;
                    // Tests eight points on a circle of the outline's width around the sample. If
                    // one of them is in the part, the sample is close enough to belong to its
                    // outline. This works for any shape without knowing its distance function, at
                    // up to nine tests a sample.
                    for (int d = 0; d < 8; ++d)
                        if (part.inside(x + outline * std::cos(d * kPi / 4), y + outline * std::sin(d * kPi / 4)))
                            return true;
                    return false;
                };
                // A dark shade of the part's own colour, leaning to red because blue is cut the
                // most. Cream, (0.95, 0.91, 0.78), gets an edge of about (0.29, 0.23, 0.16).
                const Colour edge{part.colour.r * 0.3, part.colour.g * 0.25, part.colour.b * 0.2};
                // Pass 0 lays the edge colour over the grown shape and pass 1 the fill over the
                // shape itself. A pixel wholly inside gets the fill at full strength and loses the
                // edge colour, so the dark rim remains just outside. With the passes swapped, the
                // edge colour would cover the fill.
                for (int pass = 0; pass < 2; ++pass)
                    for (int py = 0; py < canvasHeight; ++py)
                        for (int px = 0; px < canvasWidth; ++px) {
                            int hits = 0;
                            for (int s = 0; s < 4; ++s) {
                                double x, y;
                                sample(px, py, s, x, y);
                                // Takes off the margin, then the scale, to get from picture pixels
                                // to design units. With the key above, the picture's middle (64,
                                // 64) becomes (36, 14), the middle of its box.
                                x = (x - left) / scale;
                                y = (y - top) / scale;
                                // The share of the four samples that fall in the shape becomes the
                                // coverage, so edge pixels get 0.25, 0.5 or 0.75.
                                hits += (pass == 0 ? grown(x, y) : part.inside(x, y)) ? 1 : 0;
                            }
                            if (hits > 0)
                                blend((std::size_t(py) * canvasWidth + px) * 4, pass == 0 ? edge : part.colour,
                                      hits / 4.0);
                        }
            }
        }
        std::vector<uint8_t> pixels(rgba.size());
        // The clamp holds values that rounding errors push just past 1 within a byte's range, and
        // lround takes the nearest step, so 0.5 becomes 128. Colour stays separate from alpha here
        // too.
        for (std::size_t i = 0; i < rgba.size(); ++i)
            pixels[i] = uint8_t(std::lround(std::clamp(rgba[i], 0.0, 1.0) * 255));
        const std::string bytes =
            tools::images::EncodePng(pixels.data(), uint32_t(canvasWidth), uint32_t(canvasHeight), 4);
        // An existing file is replaced. It is opened after the drawing and encoding are done, so
        // an unknown kind or a bad size leaves the old picture as it was.
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // A failed open also leaves the stream in a failed state, so this one test covers both the
        // opening and the write.
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ho_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
