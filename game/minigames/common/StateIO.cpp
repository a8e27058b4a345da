/*
 * Turns values into a flat run of bytes and back. Integers, floats and pairs all go through the
 * unsigned 32-bit functions, which alone fix the byte order. Reads must follow the order of the
 * writes.
 */
#include "game/minigames/common/StateIO.h"

#include <bit>

namespace TheGame::MiniGameCommon {

void StateWriter::WriteUInt32(uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value >> 16));
    bytes.push_back(static_cast<uint8_t>(value >> 24));
}

void StateWriter::WriteFloat(float value)
{
    WriteUInt32(std::bit_cast<uint32_t>(value));
}

void StateWriter::WriteIntPair(const IntPair& value)
{
    WriteInt32(value.x);
    WriteInt32(value.y);
}

void StateWriter::WriteFloatPair(const FloatPair& value)
{
    WriteFloat(value.x);
    WriteFloat(value.y);
}

uint32_t StateReader::Remaining() const
{
    // The test keeps the unsigned subtraction from wrapping when a reader starts past the end.
    return position >= bytes.size() ? 0 : static_cast<uint32_t>(bytes.size() - position);
}

void StateReader::Need(uint32_t count) const
{
    if (Remaining() < count)
        throw StateReadError();
}

uint8_t StateReader::ReadByte()
{
    Need(1);
    return bytes[position++];
}

uint32_t StateReader::ReadUInt32()
{
    Need(4);
    const uint8_t* at = bytes.data() + position;
    position += 4;
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

float StateReader::ReadFloat()
{
    return std::bit_cast<float>(ReadUInt32());
}

IntPair StateReader::ReadIntPair()
{
    // Checked for both halves at once: with 6 bytes left, x would be read and the position moved
    // before y failed.
    Need(8);
    IntPair value;
    value.x = ReadInt32();
    value.y = ReadInt32();
    return value;
}

FloatPair StateReader::ReadFloatPair()
{
    Need(8);
    FloatPair value;
    value.x = ReadFloat();
    value.y = ReadFloat();
    return value;
}

uint32_t StateReader::ReadCount(uint32_t minElementBytes)
{
    uint32_t start = position;
    uint32_t count = ReadUInt32();
    // Multiplied in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and pass.
    if (minElementBytes != 0 && uint64_t(count) * minElementBytes > Remaining()) {
        position = start;
        throw StateReadError();
    }
    return count;
}

} // namespace TheGame::MiniGameCommon
