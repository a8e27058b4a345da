#pragma once
// Sprite movement files: per animation frame of a sprite's material, the
// offset of the sprite from its base position and its size.
//
// Little-endian: u32 total file size (must equal the file's size), magic
// "VEMVF", u32 version 100, u32 n, n offsets (f32 x, f32 y), u32 m, m sizes
// (f32 width, f32 height).
#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GameTools {

constexpr uint32_t kSpriteMovementVersion = 100;
constexpr const char* kSpriteMovementMagic = "VEMVF";
// The file manager reads up to this much of the file at open.
constexpr uint32_t kSpriteMovementPreloadLimit = 0x200000;

struct SpriteMovement {
    std::vector<VelkorEngine::Vector2> offsets;
    std::vector<VelkorEngine::Vector2> sizes;
};

// Decodes the bytes of a movement file; `path` names it in messages. Raises
// Error with "Incorrect '<path>' file format" (size or magic, or counts the
// bytes cannot hold) or "Incorrect '<path>' format version, current is 100".
// The offset and size counts are not compared here.
void ParseSpriteMovement(const uint8_t* data, std::size_t size, const std::string& path, SpriteMovement& out);

// Reads the movement file at a data path through the file manager and checks
// that both counts equal `frameCount`, else raises
// "Incorrect '<path>' file. (incorrect frames count)". Every failure is logged
// as an error before it is raised as Error.
SpriteMovement ReadSpriteMovementFile(const std::string& path, uint32_t frameCount);

} // namespace GameTools
