#pragma once
// Writes the engine's particle system files (magic "VEPSF", versions 203 and
// 204) for the tests and the content build. The record holds the file's
// fields in file order; its defaults are those of the engine's empty system.
#include <array>
#include <cstdint>
#include <string>

namespace tools::particles {

constexpr uint32_t kKeys = 6;
using Keys = std::array<float, kKeys>;
using Vec3 = std::array<float, 3>;

struct ParticleRecord {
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
    Keys amount{10, 10, 10, 10, 10, 10};
    Keys lifetime{1, 1, 1, 1, 1, 1};
    Keys lifetimeSpread{};
    std::array<Vec3, kKeys> direction{};
    std::array<Vec3, kKeys> directionSpread{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
    std::array<std::array<float, 4>, kKeys> colour{
        {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
    Keys size{1, 1, 1, 1, 1, 1};
    Keys speed{1, 1, 1, 1, 1, 1};
    Keys speedSpread{}; // written in version 204 only
    uint32_t shape = 0; // 0 point, 1 box, 2 point list
    Vec3 boxMin{-0.5f, -0.5f, -0.5f};
    Vec3 boxMax{0.5f, 0.5f, 0.5f};
};

constexpr uint32_t kOldVersion = 203;
constexpr uint32_t kCurrentVersion = 204;

// The bytes of the file (453 bytes for version 204, 429 for 203). Another
// version raises std::invalid_argument.
std::string EncodeParticleSystem(const ParticleRecord& record, uint32_t version = kCurrentVersion);
// Writes the file; false when it cannot be written.
bool WriteParticleSystemFile(const std::string& osPath, const ParticleRecord& record,
                             uint32_t version = kCurrentVersion);

// Reads the text description of the command, one field per line over the
// defaults of the record:
//   count <n>                    period <seconds>
//   gravity <on 0|1> <value>     floor <on 0|1> <height> <restitution> <kill on rest 0|1> <minimal bounce>
//   interpolate <0|1>            shape <0|1|2>
//   amount|lifetime|lifetime_spread|size|speed|speed_spread <six values>
//   direction|direction_spread <key 0-5> <x> <y> <z>
//   colour <key 0-5> <r> <g> <b> <a>
//   box <min x> <min y> <min z> <max x> <max y> <max z>
// Empty lines and lines starting with '#' are skipped. Raises
// std::invalid_argument naming the line on a bad line.
ParticleRecord ParseParticleDescription(const std::string& text);

} // namespace tools::particles
