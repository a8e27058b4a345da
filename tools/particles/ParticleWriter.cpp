/*
 * Turns a text description into a record and a record into the bytes of a particle system file.
 * ParseParticleDescription starts from the record's defaults and overwrites the fields its lines
 * name. EncodeParticleSystem writes the fields one after another, with no tags or padding of its
 * own, and has BuildHeaderFile wrap that body. The order of the Put calls is therefore the file
 * format.
 */
#include "tools/particles/ParticleWriter.h"
#include "tools/bytes/ByteWriter.h"
#include "tools/bytes/DescriptionLines.h"

#include "tools/header/HeaderWriter.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tools::particles {

namespace {

using VelkorTools::PutF32;
using VelkorTools::PutU32;

void PutBool(std::string& out, bool b) { VelkorTools::PutU8(out, b ? 1 : 0); }

template <std::size_t N>
void PutFloats(std::string& out, const std::array<float, N>& values)
{
    for (float f : values)
        PutF32(out, f);
}

} // namespace

std::string EncodeParticleSystem(const ParticleRecord& r, uint32_t version)
{
    // Checked before a byte is made, as the version decides whether the speed spread is part of
    // the body.
    if (version != kOldVersion && version != kCurrentVersion)
        throw std::invalid_argument("particle system version must be 203 or 204");
    std::string out;
    PutU32(out, r.maxParticles);
    PutF32(out, r.period);
    PutBool(out, r.gravityOn);
    PutF32(out, r.gravity);
    PutBool(out, r.floorOn);
    PutF32(out, r.floorHeight);
    PutF32(out, r.restitution);
    PutBool(out, r.killOnRest);
    PutF32(out, r.minimalBounce);
    PutBool(out, r.interpolate);
    PutFloats(out, r.amount);
    PutFloats(out, r.lifetime);
    PutFloats(out, r.lifetimeSpread);
    // Grouped by key: x, y and z of key 0, then those of key 1, up to key 5.
    for (const Vec3& v : r.direction)
        PutFloats(out, v);
    for (const Vec3& v : r.directionSpread)
        PutFloats(out, v);
    for (const auto& c : r.colour)
        PutFloats(out, c);
    PutFloats(out, r.size);
    PutFloats(out, r.speed);
    // Six floats, so 24 bytes: the body is 440 bytes with them and 416 without.
    if (version == kCurrentVersion)
        PutFloats(out, r.speedSpread);
    PutU32(out, r.shape);
    PutFloats(out, r.boxMin);
    PutFloats(out, r.boxMax);
    return VelkorTools::BuildHeaderFile("VEPSF", version, false, out);
}

bool WriteParticleSystemFile(const std::string& osPath, const ParticleRecord& record, uint32_t version)
{
    return VelkorTools::WriteBytesToFile(osPath, EncodeParticleSystem(record, version));
}

ParticleRecord ParseParticleDescription(const std::string& text)
{
    // Fields that no line names keep their defaults, and a later line for the same field wins over
    // an earlier one.
    ParticleRecord r;
    VelkorTools::ForEachDescriptionLine(text, [&](VelkorTools::DescriptionLine& line) {
        std::istringstream& in = line.words;
        std::string word;
        in >> word;
        const auto bad = [&] { return line.Error(); };
        const auto keys = [&](Keys& values) {
            for (float& v : values)
                if (!(in >> v))
                    throw bad();
        };
        // The range is tested here because the result subscripts the six-element arrays directly.
        const auto key = [&]() {
            uint32_t k = 0;
            if (!(in >> k) || k >= kKeys)
                throw bad();
            return k;
        };
        // A number other than 0 counts as true.
        const auto flag = [&](bool& value) {
            int v = 0;
            if (!(in >> v))
                throw bad();
            value = v != 0;
        };
        bool ok = true;
        if (word == "count") {
            ok = bool(in >> r.maxParticles);
        } else if (word == "period") {
            ok = bool(in >> r.period);
        } else if (word == "gravity") {
            flag(r.gravityOn);
            ok = bool(in >> r.gravity);
        } else if (word == "floor") {
            flag(r.floorOn);
            ok = bool(in >> r.floorHeight >> r.restitution);
            // After a failed read above, the stream stays failed, so this call raises the error
            // itself; `ok` carries the result on for the last value.
            flag(r.killOnRest);
            ok = ok && bool(in >> r.minimalBounce);
        } else if (word == "interpolate") {
            flag(r.interpolate);
        } else if (word == "shape") {
            ok = bool(in >> r.shape);
        } else if (word == "amount") {
            keys(r.amount);
        } else if (word == "lifetime") {
            keys(r.lifetime);
        } else if (word == "lifetime_spread") {
            keys(r.lifetimeSpread);
        } else if (word == "size") {
            keys(r.size);
        } else if (word == "speed") {
            keys(r.speed);
        } else if (word == "speed_spread") {
            keys(r.speedSpread);
        } else if (word == "direction" || word == "direction_spread") {
            // The word picks the array and the key its element; the reference then lets one read
            // fill x, y and z in place.
            Vec3& v = (word == "direction" ? r.direction : r.directionSpread)[key()];
            ok = bool(in >> v[0] >> v[1] >> v[2]);
        } else if (word == "colour") {
            auto& c = r.colour[key()];
            ok = bool(in >> c[0] >> c[1] >> c[2] >> c[3]);
        } else if (word == "box") {
            ok = bool(in >> r.boxMin[0] >> r.boxMin[1] >> r.boxMin[2] >> r.boxMax[0] >> r.boxMax[1] >> r.boxMax[2]);
        } else {
            ok = false;
        }
        if (!ok)
            throw bad();
    });
    return r;
}

} // namespace tools::particles
