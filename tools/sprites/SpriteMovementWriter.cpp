#include "tools/sprites/SpriteMovementWriter.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tools::sprites {

namespace {

void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void PutF32(std::string& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, bits);
}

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
    PutU32(out, 0); // patched below
    out += "VEMVF";
    PutU32(out, version);
    PutPoints(out, offsets);
    PutPoints(out, sizes);
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = char((total >> (8 * i)) & 0xFF);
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
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        MovementFrame frame;
        std::string rest;
        if (!(fields >> frame.x >> frame.y >> frame.width >> frame.height) || (fields >> rest))
            throw std::invalid_argument("line " + std::to_string(number) + ": expected 'x y width height'");
        frames.push_back(frame);
    }
    return frames;
}

} // namespace tools::sprites
