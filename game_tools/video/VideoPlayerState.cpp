/*
 * Stores a video player's state as an unlabelled run of fields, so writing and reading must keep
 * the same order and widths.
 */
#include "game_tools/video/VideoPlayerState.h"

#include <cstring>

namespace GameTools {

namespace {

// Lowest byte goes first whatever the host's byte order: 1.0 becomes six zero bytes, then F0 and
// 3F.
void WriteF64(VelkorEngine::FileBinary& file, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
    file.Write(bytes, 1, 8);
}

double ReadF64(VelkorEngine::FileBinary& file)
{
    uint8_t bytes[8];
    file.Read(1, bytes, 8);
    uint64_t bits = 0;
    // Widening before the shift matters, as a promoted int cannot be shifted by 32 or more.
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(bytes[i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    return value;
}

} // namespace

void VideoPlayerState::Write(VelkorEngine::FileBinary& file)
{
    using namespace VelkorEngine;
    WriteU8(file, loop ? 1 : 0);
    WriteU8(file, 0);
    WriteU32(file, 0);
    WriteU32(file, 0);
    WriteF32(file, speed);
    WriteF64(file, diffuseTime);
    WriteF64(file, alphaTime);
    WriteU8(file, hasDiffuse ? 1 : 0);
    WriteU8(file, hasAlpha ? 1 : 0);
    WriteU32(file, uint32_t(playState));
}

// Fields are replaced one by one, so an error midway leaves the earlier ones already changed.
void VideoPlayerState::Read(VelkorEngine::FileBinary& file)
{
    using namespace VelkorEngine;
    loop = ReadU8(file) != 0;
    ReadU8(file);
    ReadU32(file);
    ReadU32(file);
    speed = ReadF32(file);
    diffuseTime = ReadF64(file);
    alphaTime = ReadF64(file);
    hasDiffuse = ReadU8(file) != 0;
    hasAlpha = ReadU8(file) != 0;
    playState = int32_t(ReadU32(file));
}

} // namespace GameTools
