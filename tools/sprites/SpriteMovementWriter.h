#pragma once
// Writes sprite movement files (magic "VEMVF", version 100) for the tests
// and the content build.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools::sprites {

struct MovementFrame {
    float x = 0.0f, y = 0.0f;          // offset from the sprite's base position
    float width = 0.0f, height = 0.0f; // the sprite's size in that frame
};

// The bytes of a movement file: u32 total size, "VEMVF", u32 version, u32 n,
// n offsets, u32 m, m sizes. The offsets and sizes lists may differ in length
// (for tests of broken files).
std::string EncodeSpriteMovement(const std::vector<std::pair<float, float>>& offsets,
                                 const std::vector<std::pair<float, float>>& sizes, uint32_t version = 100);
std::string EncodeSpriteMovement(const std::vector<MovementFrame>& frames, uint32_t version = 100);

// Reads the text form of the command: one frame per line, "x y width
// height"; empty lines and lines starting with '#' are skipped. Raises
// std::invalid_argument naming the line on a bad line.
std::vector<MovementFrame> ParseMovementDescription(const std::string& text);

} // namespace tools::sprites
