#pragma once
// The particle system file (magic "VEPSF", versions 203 and 204): the
// parameters of one emitter. Little-endian, booleans one byte, the first 13
// bytes laid out like the common binary header without checksum words.
// Version 203 has no speed-spread block; everything behind it comes 24 bytes
// earlier and the spreads read as 0.
#include "engine/core/Math.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {

class FileBinary;

constexpr uint32_t kParticleKeyCount = 6;

struct ParticleSystemParameters {
    static constexpr uint32_t CurrentVersion = 204;
    static constexpr uint32_t OldVersion = 203;
    static constexpr uint32_t FileSize = 453;    // version 204
    static constexpr uint32_t OldFileSize = 429; // version 203
    // The most particles a file may ask for: every particle is a quad of the
    // sprite group's model, allocated when the system is built.
    static constexpr uint32_t MaxParticleCount = 0x10000;

    uint32_t maxParticles = 100;
    float period = 1.0f;
    bool gravityOn = true;
    float gravity = 1.0f;
    bool floorOn = true;
    float floorHeight = -1.0f;
    float restitution = 0.9f;
    bool killOnRest = true;
    float minimalBounce = 0.4f;
    bool interpolate = true;
    // Emission keys.
    float amount[kParticleKeyCount] = {10, 10, 10, 10, 10, 10};
    float lifetime[kParticleKeyCount] = {1, 1, 1, 1, 1, 1};
    float lifetimeSpread[kParticleKeyCount] = {};
    // Life keys.
    Vector3 direction[kParticleKeyCount] = {};
    // clang-format off
    Vector3 directionSpread[kParticleKeyCount] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1},
                                                  {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    Color4 colour[kParticleKeyCount] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                                        {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // clang-format on
    float size[kParticleKeyCount] = {1, 1, 1, 1, 1, 1};
    float speed[kParticleKeyCount] = {1, 1, 1, 1, 1, 1};
    float speedSpread[kParticleKeyCount] = {};
    uint32_t shape = 0;
    Vector3 boxMin{-0.5f, -0.5f, -0.5f};
    Vector3 boxMax{0.5f, 0.5f, 0.5f};
};

// Reads the parameters from an open file positioned at its start; `path`
// names the file in messages. Raises FileError
//   "Incorrect '" + path + "' file format" for a wrong magic, a size word
//     that differs from the file's size, a particle count above
//     MaxParticleCount, a period that is not a positive finite number (a
//     looping emitter could never leave its period) or any value that is not
//     a finite number;
//   "Incorrect '" + path + "' format version, current is 204" for a version
//     other than 203 and 204;
//   and the short-read error of the binary file for a truncated body.
ParticleSystemParameters ReadParticleSystemFile(FileBinary& file, const std::string& path);

} // namespace VelkorEngine
