#pragma once
// Appending the fields of the engine's binary formats to a byte buffer:
// little-endian integers and IEEE floats (big-endian where a format embeds
// one, such as PNG chunks) and counted texts. `Bytes` is a std::string or a
// std::vector<uint8_t>.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace VelkorTools {

template <class Bytes>
void PutU8(Bytes& out, uint8_t value)
{
    out.push_back(static_cast<typename Bytes::value_type>(value));
}

template <class Bytes>
void PutU16(Bytes& out, uint16_t value)
{
    PutU8(out, static_cast<uint8_t>(value & 0xFF));
    PutU8(out, static_cast<uint8_t>(value >> 8));
}

template <class Bytes>
void PutU32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        PutU8(out, static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

// Writes over four bytes already in the buffer, starting at `at` (a size
// field reserved before the body it counts was written).
template <class Bytes>
void PatchU32(Bytes& out, std::size_t at, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out.at(at + i) = static_cast<typename Bytes::value_type>((value >> (8 * i)) & 0xFF);
}

template <class Bytes>
void PutU64(Bytes& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        PutU8(out, static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

template <class Bytes>
void PutI32(Bytes& out, int32_t value)
{
    PutU32(out, static_cast<uint32_t>(value));
}

template <class Bytes>
void PutF32(Bytes& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

template <class Bytes>
void PutF64(Bytes& out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU64(out, bits);
}

template <class Bytes>
void PutBigU16(Bytes& out, uint16_t value)
{
    PutU8(out, static_cast<uint8_t>(value >> 8));
    PutU8(out, static_cast<uint8_t>(value & 0xFF));
}

template <class Bytes>
void PutBigU32(Bytes& out, uint32_t value)
{
    PutBigU16(out, static_cast<uint16_t>(value >> 16));
    PutBigU16(out, static_cast<uint16_t>(value & 0xFFFF));
}

// A counted text holds its length plus one in one byte, the bytes and a
// closing zero: at most 254 bytes, none of them zero.
inline bool FitsCountedText(const std::string& text)
{
    return text.size() <= 254 && text.find('\0') == std::string::npos;
}

// Appends a counted text; the caller has checked it with FitsCountedText.
template <class Bytes>
void PutCountedText(Bytes& out, const std::string& text)
{
    PutU8(out, static_cast<uint8_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    PutU8(out, 0);
}

} // namespace VelkorTools
