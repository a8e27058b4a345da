// Writes the pictures of three of the puzzle hall's boards (RGBA PNG), drawn
// from simple geometry so that what each game's instruction names is seen
// where the game acts on it:
//   make_hall_boards <game> <output folder>
// <game> is one of:
//   baskets    the rock baskets (also the spiders' close-up): a basket for
//              each side with its five rock hollows and its front hollow
//              ringed, the turntable under a basket that a click turns, the
//              wheel in the middle that moves the ring of tongs, the stand
//              that rings the place where a tongs (or a spider) waits, and
//              the tongs themselves;
//   base_door  the military base door's sixteen tiles, each its piece of one
//              picture: a fort's gate under the mountains;
//   wires      the wire board's ten by ten cells.
// Every picture is drawn in the units of the layer that shows it (y up from
// the layer's bottom edge, as the scenes place their layers) and stretched
// over a canvas whose sides are powers of two; the layer stretches it back.
// Pictures that a layer tints are drawn light, so that the tint shows.
#include "content/generators/HallPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace content_generators::hall;

void Write(const std::string& path, double width, double height, const Painter& paint)
{
    WritePicture("make_hall_boards", path, width, height, paint);
}

// An arrowhead at `tip` pointing along the unit vector `dir`, `length` long.
bool OnArrowHead(Point p, Point tip, Point dir, double length)
{
    const Point q{p.x - tip.x, p.y - tip.y};
    const double back = -(q.x * dir.x + q.y * dir.y); // distance behind the tip
    const double across = std::abs(q.x * dir.y - q.y * dir.x);
    return back > 0 && back < length && across < back * 0.6;
}

// ---- Rock baskets --------------------------------------------------------
// A basket is 170 x 110 units. Its five rocks (28 x 28) stand on a ring
// round (85, 55) of radii 54 x 32; place 0, the front, faces the tongs of
// the basket (the right basket's tongs stand left of it, the bottom
// basket's above it, the left basket's right of it), and each turn carries
// a rock a fifth of the ring on, counter-clockwise. The content build's rock
// paths (content/CMakeLists.txt) are these places' lower-left corners,
// rounded.
constexpr double kBasketWidth = 170, kBasketHeight = 110;
const Point kRingCentre{85, 55};
constexpr double kRingX = 54, kRingY = 32, kRockHalf = 14;

Point RockPlace(double frontAngle, int place)
{
    const double a = frontAngle + place * 2 * kPi / 5;
    return {kRingCentre.x + kRingX * std::cos(a), kRingCentre.y + kRingY * std::sin(a)};
}

// The basket: a woven tray with a hollow at each rock's place; the front
// hollow is ringed in light, with a short notch pointing out towards the
// tongs that take from it.
Painter Basket(double frontAngle)
{
    return [frontAngle](Point p) {
        const double edge = RoundRect(p, 1, 1, kBasketWidth - 1, kBasketHeight - 1, 16);
        // Wicker: crossing bands, lighter where they cross.
        const double weave = 0.5 + 0.25 * std::sin(p.x * 0.45) * std::sin(p.y * 0.45);
        Colour c = Mix(Rgb(0.36, 0.27, 0.17), Rgb(0.52, 0.4, 0.25), weave);
        if (edge > -5)
            c = Rgb(0.28, 0.2, 0.12);
        c = WithAlpha(c, Cover(edge));
        for (int place = 0; place < 5; ++place) {
            const Point at = RockPlace(frontAngle, place);
            const double r = std::hypot(p.x - at.x, p.y - at.y);
            c = Over(c, WithAlpha(Rgb(0.16, 0.11, 0.07), Cover(r - 16)));
            if (place == 0) {
                c = Over(c, WithAlpha(Rgb(1, 0.95, 0.75), Cover(std::abs(r - 18.5) - 2.5)));
                const Point out{std::cos(frontAngle), std::sin(frontAngle)};
                const Point from{at.x + out.x * 21, at.y + out.y * 21};
                const Point to{at.x + out.x * 30, at.y + out.y * 30};
                c = Over(c, WithAlpha(Rgb(1, 0.95, 0.75), Cover(SegmentDistance(p, from, to) - 2.5)));
            }
        }
        return c;
    };
}

// The turntable under a basket, 16 units wider than the basket's rim on
// every side: a dark disc-like plate whose band round the basket carries
// light arrows that run counter-clockwise, the way a click turns it.
Painter Turntable(double width, double height)
{
    return [width, height](Point p) {
        const Point c{width / 2, height / 2};
        const double rx = width / 2 - 1, ry = height / 2 - 1;
        const double d = Ellipse(p, c, rx, ry);
        if (d > 1)
            return Colour{};
        Colour colour = Mix(Rgb(0.22, 0.2, 0.18), Rgb(0.3, 0.28, 0.25), (p.y) / height);
        colour = WithAlpha(colour, Cover(d));
        // The arrows follow an ellipse just inside the edge, in four arcs,
        // each ending in a head that points the way of the turn.
        const double bandX = rx - 8, bandY = ry - 8;
        const double angle = std::atan2((p.y - c.y) / bandY, (p.x - c.x) / bandX);
        const double track = Ellipse(p, c, bandX, bandY);
        for (int arc = 0; arc < 4; ++arc) {
            const double start = arc * kPi / 2 + 0.25;
            const double end = start + kPi / 2 - 0.75;
            double a = angle - start;
            while (a < 0)
                a += 2 * kPi;
            if (a < end - start && std::abs(track) < 2.2)
                colour = Over(colour, WithAlpha(Rgb(0.95, 0.9, 0.75), Cover(std::abs(track) - 2.2)));
            const Point tip{c.x + bandX * std::cos(end + 0.2), c.y + bandY * std::sin(end + 0.2)};
            const Point back{c.x + bandX * std::cos(end), c.y + bandY * std::sin(end)};
            const double length = std::hypot(tip.x - back.x, tip.y - back.y);
            const Point dir{(tip.x - back.x) / length, (tip.y - back.y) / length};
            if (OnArrowHead(p, tip, dir, 12))
                colour = Over(colour, Rgb(0.95, 0.9, 0.75));
        }
        return colour;
    };
}

// The wheel in the middle that moves the ring of tongs one basket on,
// clockwise (right, bottom, left): a hub with three spokes, one towards
// each basket, in a ring of arrows that run clockwise.
Painter Wheel(double size)
{
    return [size](Point p) {
        const Point c{size / 2, size / 2};
        const double r = std::hypot(p.x - c.x, p.y - c.y);
        const double outer = size / 2 - 1;
        Colour colour = WithAlpha(Rgb(0.3, 0.3, 0.33), Cover(r - outer));
        colour = Over(colour, WithAlpha(Rgb(0.55, 0.55, 0.6), Cover(std::abs(r - outer + 3) - 2)));
        // Spokes to the right, the bottom and the left, the tongs' stops.
        for (double a : {0.0, -kPi / 2, kPi}) {
            const Point end{c.x + std::cos(a) * (outer - 16), c.y + std::sin(a) * (outer - 16)};
            colour = Over(colour, WithAlpha(Rgb(0.7, 0.7, 0.75), Cover(SegmentDistance(p, c, end) - 3)));
        }
        colour = Over(colour, WithAlpha(Rgb(0.8, 0.8, 0.85), Cover(r - 7)));
        // Three clockwise arrows between the spokes.
        const double track = outer - 11;
        double angle = std::atan2(p.y - c.y, p.x - c.x);
        for (double from : {-0.35, -kPi / 2 - 0.35, kPi - 0.35, kPi / 2 + 0.5}) {
            const double span = from == kPi / 2 + 0.5 ? 1.2 : 0.9; // the arc over the top is longer
            double a = from - angle;                               // clockwise from `from`
            while (a < 0)
                a += 2 * kPi;
            while (a >= 2 * kPi)
                a -= 2 * kPi;
            if (a < span)
                colour = Over(colour, WithAlpha(Rgb(1, 0.92, 0.6), Cover(std::abs(r - track) - 2)));
            const double endAngle = from - span;
            const Point back{c.x + track * std::cos(endAngle), c.y + track * std::sin(endAngle)};
            const Point dir{std::sin(endAngle), -std::cos(endAngle)};
            const Point tip{back.x + dir.x * 9, back.y + dir.y * 9};
            if (OnArrowHead(p, tip, dir, 11))
                colour = Over(colour, Rgb(1, 0.92, 0.6));
        }
        return colour;
    };
}

// The stand that rings the place where a tongs waits at its basket: a light
// frame, clear inside so that the tongs show through it.
Painter Stand(double width, double height)
{
    return [width, height](Point p) {
        const double d = RoundRect(p, 1, 1, width - 1, height - 1, 12);
        Colour c = WithAlpha(Rgb(1, 0.92, 0.6), 0.85 * Cover(std::abs(d + 2) - 1.5));
        return Over(WithAlpha(Rgb(1, 0.92, 0.6), 0.12 * Cover(d)), c);
    };
}

// The tongs (40 x 70): two arms from a ring at the top to the tips low down,
// where the rock they hold hangs (the rock's 28 x 28 picture lies 6 units in
// and 4 up from the tongs' corner).
Painter Tongs()
{
    return [](Point p) {
        const Point pivot{20, 58};
        Colour c;
        for (double side : {-1.0, 1.0}) {
            const Point knee{20 + side * 15, 30};
            const Point tip{20 + side * 9, 6};
            const double d = std::min(SegmentDistance(p, pivot, knee), SegmentDistance(p, knee, tip));
            c = Over(c, WithAlpha(Rgb(0.78, 0.8, 0.86), Cover(d - 3)));
            c = Over(c, WithAlpha(Rgb(0.45, 0.47, 0.52), Cover(std::abs(d - 2.5) - 0.8) * 0.8));
        }
        const double ring = std::hypot(p.x - pivot.x, p.y - pivot.y);
        c = Over(c, WithAlpha(Rgb(0.6, 0.62, 0.68), Cover(std::abs(ring - 7) - 2.5)));
        return c;
    };
}

void Baskets(const std::string& folder)
{
    Write(folder + "/basket_right.png", kBasketWidth, kBasketHeight, Basket(kPi));
    Write(folder + "/basket_bottom.png", kBasketWidth, kBasketHeight, Basket(kPi / 2));
    Write(folder + "/basket_left.png", kBasketWidth, kBasketHeight, Basket(0));
    Write(folder + "/turntable.png", 214, 154, Turntable(214, 154));
    Write(folder + "/wheel.png", 80, 80, Wheel(80));
    Write(folder + "/stand.png", 54, 84, Stand(54, 84));
    Write(folder + "/tongs.png", 40, 70, Tongs());
}

// ---- Military base door --------------------------------------------------
// The sixteen tiles (100 x 100) stand in four rows of four, 120 units apart;
// tile n's own place is the n-th from the top left, row by row. The picture
// runs over the 460 x 460 square the places cover (gaps included, so that
// its lines carry on from tile to tile).
constexpr double kDoorSide = 460, kTileSide = 100, kTileStep = 120;

Colour DoorPicture(Point p)
{
    const double x = p.x, y = p.y;
    // The sky: deep blue at the top to a pale orange at the horizon.
    Colour c = Mix(Rgb(0.98, 0.72, 0.42), Rgb(0.18, 0.3, 0.62), (y - 220) / 240);
    // The sun over the right tower and two clouds.
    c = Over(c, WithAlpha(Rgb(1, 0.93, 0.45), Cover(std::hypot(x - 395, y - 405) - 34)));
    for (const auto& [cx, cy, w] : {std::array<double, 3>{70, 420, 46}, std::array<double, 3>{245, 440, 60}}) {
        const double d = std::min({std::hypot((x - cx) / w, (y - cy) / 12), std::hypot((x - cx + w * 0.4) / (w * 0.5), (y - cy - 8) / 14),
                                   std::hypot((x - cx - w * 0.3) / (w * 0.45), (y - cy - 6) / 12)});
        c = Over(c, WithAlpha(Rgb(1, 1, 0.97), Cover((d - 1) * 12)));
    }
    // Two mountains with snow on their peaks.
    for (const auto& [peak, top, half] : {std::array<double, 3>{150, 390, 170}, std::array<double, 3>{330, 340, 150}}) {
        const double height = top - 210;
        const double slope = top - std::abs(x - peak) * height / half;
        if (y < slope && y > 210) {
            c = Mix(Rgb(0.42, 0.38, 0.5), Rgb(0.3, 0.27, 0.38), (x - peak) / half * 0.5 + 0.5);
            if (y > top - 45 + 6 * std::sin(x * 0.2))
                c = Rgb(0.95, 0.96, 1.0);
        }
    }
    // The grass and the road up to the gate.
    if (y < 70) {
        c = Mix(Rgb(0.25, 0.55, 0.22), Rgb(0.35, 0.66, 0.28), y / 70);
        const double roadHalf = 40 + (70 - y) * 0.9;
        if (std::abs(x - 230) < roadHalf)
            c = Mix(Rgb(0.62, 0.52, 0.38), Rgb(0.72, 0.62, 0.46), y / 70);
    }
    // The wall between the towers, with its bricks and battlements.
    const auto stone = [&](double left, double right, double bottom, double top, double shade) {
        if (x < left || x > right || y < bottom || y > top)
            return false;
        const int row = int((y - bottom) / 18);
        const double shift = row % 2 == 0 ? 0 : 17;
        const bool joint = std::fmod(y - bottom, 18) < 2.2 || std::fmod(x - left + shift, 34) < 2.2;
        c = joint ? Rgb(0.38 * shade, 0.36 * shade, 0.33 * shade) : Rgb(0.68 * shade, 0.64 * shade, 0.56 * shade);
        return true;
    };
    const auto battlements = [&](double left, double right, double top) {
        if (y > top && y < top + 18 && x > left && x < right && std::fmod(x - left, 28) < 16)
            c = Rgb(0.6, 0.56, 0.49);
    };
    stone(20, 440, 70, 230, 1.0);
    battlements(20, 440, 230);
    // The two towers with their windows; a flag on the left one.
    for (double tower : {20.0, 350.0}) {
        stone(tower, tower + 90, 70, 320, 0.9);
        battlements(tower, tower + 92, 320);
        if (std::abs(x - tower - 45) < 9 && y > 250 && y < 290)
            c = Rgb(0.12, 0.1, 0.1);
    }
    if (std::abs(x - 40) < 2.5 && y > 330 && y < 400)
        c = Rgb(0.25, 0.2, 0.15);
    if (x > 42 && x < 90 && y > 370 - (x - 42) * 0.15 && y < 400 - (x - 42) * 0.15 + 2 * std::sin(x * 0.3))
        c = Rgb(0.85, 0.15, 0.15);
    // The gate: an arch of dark planks with iron bands and studs.
    const double archTop = 200;
    const bool inGate = x > 170 && x < 290 && y > 70 && (y < 150 || std::hypot(x - 230, y - 150) < 60);
    const double rim = std::abs(std::hypot(x - 230, y - 150) - 64);
    if (y > 150 && rim < 5 && y < archTop + 20)
        c = Rgb(0.45, 0.42, 0.38);
    if (inGate) {
        c = std::fmod(x - 170, 20) < 2 ? Rgb(0.22, 0.13, 0.07) : Rgb(0.45, 0.28, 0.14);
        if (std::abs(y - 95) < 5 || std::abs(y - 150) < 5)
            c = Rgb(0.2, 0.2, 0.22);
        for (double sx = 180; sx < 290; sx += 20)
            for (double sy : {95.0, 150.0})
                if (std::hypot(x - sx, y - sy) < 3)
                    c = Rgb(0.75, 0.75, 0.78);
        if (std::abs(x - 230) < 1.5)
            c = Rgb(0.12, 0.07, 0.04);
    }
    // A frame round the whole picture, so that the edge tiles show it.
    const double edge = std::min({x, y, kDoorSide - x, kDoorSide - y});
    if (edge < 6)
        c = Rgb(0.2, 0.17, 0.14);
    else if (edge < 8)
        c = Rgb(0.85, 0.72, 0.4);
    return c;
}

// Tile n (1 to 16): the picture over place n - 1, with a thin dark edge.
Painter DoorTile(int n)
{
    const int column = (n - 1) % 4, row = (n - 1) / 4; // rows from the top
    const Point origin{column * kTileStep, kDoorSide - kTileSide - row * kTileStep};
    return [origin](Point p) {
        const double edge = std::min({p.x, p.y, kTileSide - p.x, kTileSide - p.y});
        if (edge < 1.5)
            return Rgb(0.1, 0.08, 0.06);
        return DoorPicture({origin.x + p.x, origin.y + p.y});
    };
}

void BaseDoor(const std::string& folder)
{
    for (int n = 1; n <= 16; ++n)
        Write(folder + "/tile_" + std::to_string(n) + ".png", kTileSide, kTileSide, DoorTile(n));
}

// ---- Wires ---------------------------------------------------------------
// The wire board's cells: ten columns of 55 units by ten rows of 64, in two
// shades like a chequer board, each framed by a thin light line.
Painter WireCells()
{
    return [](Point p) {
        const int column = std::clamp(int(p.x / 55), 0, 9), row = std::clamp(int(p.y / 64), 0, 9);
        Colour c = (column + row) % 2 == 0 ? Rgb(0.12, 0.13, 0.18) : Rgb(0.16, 0.17, 0.23);
        const double fx = std::fmod(p.x, 55), fy = std::fmod(p.y, 64);
        const double line = std::min({fx, 55 - fx, fy, 64 - fy});
        return Over(c, WithAlpha(Rgb(0.4, 0.42, 0.52), Cover(line - 0.8)));
    };
}

void Wires(const std::string& folder) { Write(folder + "/cells.png", 550, 640, WireCells()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_hall_boards <baskets|base_door|wires> <output folder>\n");
        return 2;
    }
    try {
        const std::string game = argv[1];
        if (game == "baskets")
            Baskets(argv[2]);
        else if (game == "base_door")
            BaseDoor(argv[2]);
        else if (game == "wires")
            Wires(argv[2]);
        else
            throw std::runtime_error("unknown game: " + game);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hall_boards: %s\n", e.what());
        return 1;
    }
    return 0;
}
