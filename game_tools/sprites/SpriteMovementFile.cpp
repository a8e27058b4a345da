/*
 * Turns a movement file into two lists of points, offsets and sizes. ReadSpriteMovementFile loads
 * the bytes, ParseSpriteMovement checks the header and walks both lists with one running offset,
 * and the reader then compares their lengths with the caller's frame count. Errors raised while
 * reading pass through a single catch that logs them; ParseSpriteMovement called on its own raises
 * without logging.
 */
#include "game_tools/sprites/SpriteMovementFile.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"

#include <cstring>
#include <memory>

using namespace VelkorEngine;

namespace GameTools {

namespace {

constexpr std::size_t kHeaderSize = 17; // size, magic, version, n

uint32_t U32At(const uint8_t* data, std::size_t offset)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of `data` matters: 64
    // 00 00 00 in hex gives 100.
    return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
           uint32_t(data[offset + 3]) << 24;
}

float F32At(const uint8_t* data, std::size_t offset)
{
    const uint32_t bits = U32At(data, offset);
    float value = 0.0f;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

[[noreturn]] void FormatError(const std::string& path)
{
    throw Error(L"Incorrect '" + ToWide(path) + L"' file format");
}

// Reads a count and its points at `offset`, which moves past them.
void ReadPoints(const uint8_t* data, std::size_t size, std::size_t& offset, const std::string& path,
                std::vector<Vector2>& out)
{
    // The offset never passes `size`, so this subtraction cannot wrap.
    if (size - offset < 4)
        FormatError(path);
    const uint32_t count = U32At(data, offset);
    offset += 4;
    // The product needs 64 bits: a count of 0x20000001 times 8 would wrap to 8 in 32 bits and
    // pass. Checking before the resize also keeps a bad count from causing a huge allocation.
    if (uint64_t(count) * 8 > uint64_t(size - offset))
        FormatError(path);
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i, offset += 8)
        out[i] = Vector2{F32At(data, offset), F32At(data, offset + 4)};
}

} // namespace

void ParseSpriteMovement(const uint8_t* data, std::size_t size, const std::string& path, SpriteMovement& out)
{
    out.offsets.clear();
    out.sizes.clear();
    if (data == nullptr || size < kHeaderSize || U32At(data, 0) != size ||
        std::memcmp(data + 4, kSpriteMovementMagic, 5) != 0)
        FormatError(path);
    if (U32At(data, 9) != kSpriteMovementVersion)
        throw Error(L"Incorrect '" + ToWide(path) + L"' format version, current is " +
                    UIntToWString(kSpriteMovementVersion));
    // Size, magic and version take 4 + 5 + 4 = 13 bytes, so the first count starts here.
    std::size_t offset = 13;
    ReadPoints(data, size, offset, path, out.offsets);
    ReadPoints(data, size, offset, path, out.sizes);
}

SpriteMovement ReadSpriteMovementFile(const std::string& path, uint32_t frameCount)
{
    SpriteMovement movement;
    try {
        if (FileManager::instance == nullptr)
            throw FileError(L"Can't open '" + ToWide(path) + L"' file");
        std::unique_ptr<FileBinary> file = FileManager::instance->OpenFile(path, kSpriteMovementPreloadLimit, false);
        const uint32_t size = file->GetSize();
        // Checked against the recorded size before anything is allocated.
        if (size < kHeaderSize)
            FormatError(path);
        uint8_t head[4];
        file->Read(1, head, 4);
        if (U32At(head, 0) != size)
            FormatError(path);
        // The first four bytes have already been consumed from the file, so they are copied in and
        // reading goes on at byte 4.
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), head, 4);
        file->Read(1, bytes.data() + 4, size - 4);
        ParseSpriteMovement(bytes.data(), bytes.size(), path, movement);
        if (movement.offsets.size() != movement.sizes.size() || movement.offsets.size() != frameCount)
            throw Error(L"Incorrect '" + ToWide(path) + L"' file. (incorrect frames count)");
    } catch (const Error& error) {
        LogErrorW(error.message);
        // Callers get a plain Error carrying the message, whichever derived type was caught.
        throw Error(error.message);
    }
    return movement;
}

} // namespace GameTools
