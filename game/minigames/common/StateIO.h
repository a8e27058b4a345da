#pragma once
// The byte encoding of every mini-game's own state: values without padding or
// tags, bytes and booleans one byte, 32-bit integers and floats four bytes
// least significant first, pairs as x then y.
#include <cstdint>
#include <exception>
#include <vector>

namespace TheGame::MiniGameCommon {

struct IntPair {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const IntPair&) const = default;
};

struct FloatPair {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const FloatPair&) const = default;
};

// Appends values at the end of a state's bytes.
class StateWriter {
public:
    explicit StateWriter(std::vector<uint8_t>& bytes) : bytes(bytes) {}

    void WriteByte(uint8_t value) { bytes.push_back(value); }
    void WriteBool(bool value) { bytes.push_back(value ? 1 : 0); }
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteUInt32(uint32_t value);
    void WriteFloat(float value);
    void WriteIntPair(const IntPair& value);
    void WriteFloatPair(const FloatPair& value);

    std::vector<uint8_t>& bytes;
};

// Raised by a read that would pass the end of the bytes. The common base
// catches it: a short state counts as no saved state.
class StateReadError : public std::exception {
public:
    const char* what() const noexcept override { return "mini-game state is shorter than its reader expects"; }
};

// Reads values from a state's bytes at a position that each read advances.
// A read past the end raises StateReadError and leaves the position alone.
class StateReader {
public:
    explicit StateReader(const std::vector<uint8_t>& bytes, uint32_t position = 0)
        : bytes(bytes), position(position)
    {
    }

    uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32();
    float ReadFloat();
    IntPair ReadIntPair();
    FloatPair ReadFloatPair();
    // The element count of a list whose elements take at least
    // `minElementBytes` each; a count that the remaining bytes cannot hold
    // raises StateReadError, so no list is ever sized beyond the state.
    uint32_t ReadCount(uint32_t minElementBytes);

    uint32_t Remaining() const;
    bool AtEnd() const { return Remaining() == 0; }

    const std::vector<uint8_t>& bytes;
    uint32_t position = 0;

private:
    void Need(uint32_t count) const;
};

} // namespace TheGame::MiniGameCommon
