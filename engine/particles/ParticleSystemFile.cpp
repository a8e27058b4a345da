/*
 * Fills one emitter's parameters from a binary file and refuses bad data on the way. The header is
 * checked first, then the body is read through small helpers that reject floats which are not
 * finite. Each read moves the file position, so the order of the statements is the file's layout
 * and must not be changed. A failed check throws, so the caller gets either complete parameters or
 * none.
 */
#include "engine/particles/ParticleSystemFile.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"

#include <cmath>
#include <cstring>

namespace VelkorEngine {

namespace {

constexpr char kMagic[5] = {'V', 'E', 'P', 'S', 'F'};

FileError FormatError(const std::string& path) { return FileError(L"Incorrect '" + ToWide(path) + L"' file format"); }

// Reads one float; a value that is not a finite number makes the file
// invalid (the simulation turns such values into positions and counts).
float ReadFinite(FileBinary& file, const std::string& path)
{
    const float value = ReadF32(file);
    if (!std::isfinite(value))
        throw FormatError(path);
    return value;
}

void ReadFloats(FileBinary& file, const std::string& path, float* out)
{
    for (uint32_t i = 0; i < kParticleKeyCount; ++i)
        out[i] = ReadFinite(file, path);
}

Vector3 ReadVector(FileBinary& file, const std::string& path)
{
    Vector3 v;
    v.x = ReadFinite(file, path);
    v.y = ReadFinite(file, path);
    v.z = ReadFinite(file, path);
    return v;
}

} // namespace

ParticleSystemParameters ReadParticleSystemFile(FileBinary& file, const std::string& path)
{
    // The size word counts the whole file, itself included, so it must equal GetSize(). Size,
    // magic and version take 4 + 5 + 4 = 13 bytes.
    const uint32_t size = ReadU32(file);
    char magic[5];
    file.Read(1, magic, 5);
    if (std::memcmp(magic, kMagic, 5) != 0 || size != file.GetSize())
        throw FormatError(path);
    const uint32_t version = ReadU32(file);
    if (version != ParticleSystemParameters::OldVersion && version != ParticleSystemParameters::CurrentVersion)
        throw FileError(L"Incorrect '" + ToWide(path) + L"' format version, current is " +
                        UIntToWString(ParticleSystemParameters::CurrentVersion));

    ParticleSystemParameters p;
    p.maxParticles = ReadU32(file);
    // Checked before the count can size any allocation; 0 and exactly 65536 both pass.
    if (p.maxParticles > ParticleSystemParameters::MaxParticleCount)
        throw FormatError(path);
    p.period = ReadFinite(file, path);
    // A period of 0 or less would never let a looping emitter leave it (and
    // 0 divides the key position by zero).
    if (!(p.period > 0.0f))
        throw FormatError(path);
    p.gravityOn = ReadBool(file);
    p.gravity = ReadFinite(file, path);
    p.floorOn = ReadBool(file);
    p.floorHeight = ReadFinite(file, path);
    p.restitution = ReadFinite(file, path);
    p.killOnRest = ReadBool(file);
    p.minimalBounce = ReadFinite(file, path);
    p.interpolate = ReadBool(file);
    ReadFloats(file, path, p.amount);
    ReadFloats(file, path, p.lifetime);
    ReadFloats(file, path, p.lifetimeSpread);
    for (Vector3& v : p.direction)
        v = ReadVector(file, path);
    for (Vector3& v : p.directionSpread)
        v = ReadVector(file, path);
    for (Color4& c : p.colour) {
        c.r = ReadFinite(file, path);
        c.g = ReadFinite(file, path);
        c.b = ReadFinite(file, path);
        c.a = ReadFinite(file, path);
    }
    ReadFloats(file, path, p.size);
    ReadFloats(file, path, p.speed);
    // Up to here both versions take 401 bytes. The 24 bytes of spreads must be skipped for version
    // 203, or the shape and box, the last 28 bytes, would be read as spreads.
    if (version == ParticleSystemParameters::CurrentVersion)
        ReadFloats(file, path, p.speedSpread);
    else
        std::memset(p.speedSpread, 0, sizeof p.speedSpread);
    p.shape = ReadU32(file);
    p.boxMin = ReadVector(file, path);
    p.boxMax = ReadVector(file, path);
    return p;
}

} // namespace VelkorEngine
