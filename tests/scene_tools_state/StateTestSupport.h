#pragma once
// Files for the state tests: a state written through the engine's file layer
// and read back as bytes, and negative fixtures made by cutting or patching
// those bytes.
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace statetest {

inline std::string ReadBytes(const std::string& osPath)
{
    std::ifstream in(osPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& osPath, const std::string& bytes)
{
    std::ofstream out(osPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes a record with `write(file)` to `osPath` and answers its bytes.
template <class Writer>
std::string WriteRecord(const std::string& osPath, Writer write)
{
    {
        VelkorEngine::FileBinary file(VelkorEngine::Utf8ToWide(osPath), true, 0x200000, false);
        write(file);
        file.Commit();
    }
    return ReadBytes(osPath);
}

// Reads a record with `read(file)` from `osPath`.
template <class Reader>
void ReadRecord(const std::string& osPath, Reader read)
{
    VelkorEngine::FileBinary file(VelkorEngine::Utf8ToWide(osPath), false, 0x200000, false);
    read(file);
}

// The file cut to its first `size` bytes.
inline void Truncate(const std::string& osPath, std::size_t size)
{
    WriteBytes(osPath, ReadBytes(osPath).substr(0, size));
}

// Overwrites bytes at `offset`.
inline void Patch(const std::string& osPath, std::size_t offset, const std::string& bytes)
{
    std::string data = ReadBytes(osPath);
    data.replace(offset, bytes.size(), bytes);
    WriteBytes(osPath, data);
}

inline std::string U32(uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

inline std::string F32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

} // namespace statetest
