/*
 * Turns movement frames, or the text that describes them, into the bytes of a movement file.
 * Parsing yields one frame per accepted line; the frame overload of EncodeSpriteMovement splits
 * the frames into an offset list and a size list, and the pair overload lays both out behind the
 * header. The functions share no state between calls.
 */
#include "tools/sprites/SpriteMovementWriter.h"
#include "tools/bytes/ByteWriter.h"
#include "tools/bytes/DescriptionLines.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tools::sprites {

namespace {

using VelkorTools::PutF32;
using VelkorTools::PutU32;

void PutPoints(std::string& out, const std::vector<std::pair<float, float>>& points)
{
    PutU32(out, uint32_t(points.size()));
    for (const auto& [a, b] : points) {
        PutF32(out, a);
        PutF32(out, b);
    }
}

} // namespace

std::string EncodeSpriteMovement(const std::vector<std::pair<float, float>>& offsets,
                                 const std::vector<std::pair<float, float>>& sizes, uint32_t version)
{
    std::string out;
    // The size is unknown until both lists are written, so its place is held here and filled in
    // last. It counts its own four bytes: one frame gives 4 + 5 + 4 + (4 + 8) + (4 + 8) = 37.
    PutU32(out, 0); // patched below
    out += "VEMVF";
    PutU32(out, version);
    PutPoints(out, offsets);
    PutPoints(out, sizes);
    VelkorTools::PatchU32(out, 0, uint32_t(out.size()));
    return out;
}

std::string EncodeSpriteMovement(const std::vector<MovementFrame>& frames, uint32_t version)
{
    std::vector<std::pair<float, float>> offsets;
    std::vector<std::pair<float, float>> sizes;
    for (const MovementFrame& frame : frames) {
        offsets.emplace_back(frame.x, frame.y);
        sizes.emplace_back(frame.width, frame.height);
    }
    return EncodeSpriteMovement(offsets, sizes, version);
}

std::vector<MovementFrame> ParseMovementDescription(const std::string& text)
{
    std::vector<MovementFrame> frames;
    VelkorTools::ForEachDescriptionLine(text, [&](VelkorTools::DescriptionLine& line) {
        MovementFrame frame;
        std::string rest;
        // The last read has to fail: a fifth word such as in "1 2 3 4 5" makes it succeed, and the
        // line is rejected.
        if (!(line.words >> frame.x >> frame.y >> frame.width >> frame.height) || (line.words >> rest))
            throw line.Error("expected 'x y width height'");
        frames.push_back(frame);
    });
    return frames;
}

} // namespace tools::sprites
