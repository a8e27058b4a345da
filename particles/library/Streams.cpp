/*
 * Moves bytes to and from stdio files or memory blocks, and encodes numbers and strings on top of
 * them. The archive reader and writer pass every value through ReadBytes and WriteBytes, which
 * turn a short transfer into an exception, so the typed methods need no checks of their own.
 * Multi-byte values are built byte by byte, which makes the format independent of the host's byte
 * order. ReadString and WriteString share a variable-length prefix and must be changed together.
 */
#include "particles/library/Streams.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Engine {

// Doubles the buffer until the text fits, and gives an empty string if formatting fails.
std::string Format(const char* format, ...)
{
    std::string text(64, '\0');
    for (;;) {
        va_list arguments;
        // vsnprintf uses up the argument list, so each round has to start it afresh.
        va_start(arguments, format);
        const int needed = std::vsnprintf(text.data(), text.size(), format, arguments);
        va_end(arguments);
        if (needed < 0)
            return std::string();
        // The comparison is strict because the terminator needs a byte too: 64 characters do not
        // fit a buffer of 64, and the next round uses 128.
        if (static_cast<std::size_t>(needed) < text.size()) {
            text.resize(static_cast<std::size_t>(needed));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

int32_t CAbstractFile::GetSize()
{
    const int32_t position = Tell();
    Seek(0, 2);
    const int32_t end = Tell();
    Seek(position, 0);
    return end;
}

int32_t CAbstractFile::Skip(int32_t count)
{
    return Seek(count, 1);
}

CStdioFile::~CStdioFile()
{
    if (owns && file != nullptr)
        std::fclose(file);
}

int32_t CStdioFile::Read(void* buffer, int32_t size)
{
    if (size <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(size), file));
}

int32_t CStdioFile::Write(const void* buffer, int32_t size)
{
    if (size <= 0)
        return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(size), file));
}

// Returns fseek's result, 0 on success, while CMemoryFile::Seek returns the new position, so the
// value cannot be read the same way for both.
int32_t CStdioFile::Seek(int32_t offset, int32_t whence)
{
    const int origin = whence == 1   ? SEEK_CUR
                       : whence == 2 ? SEEK_END
                                     : SEEK_SET;
    return std::fseek(file, offset, origin);
}

int32_t CStdioFile::Tell()
{
    return static_cast<int32_t>(std::ftell(file));
}

int32_t CStdioFile::GetSize()
{
    return CAbstractFile::GetSize();
}

// Capacity equals the length, so an owned block is reallocated by the first write past its end.
// Writes inside a borrowed block change the caller's memory.
CMemoryFile::CMemoryFile(const void* bytes, int32_t length, bool owned)
    : data(static_cast<uint8_t*>(const_cast<void*>(bytes))), size(length < 0 ? 0 : length),
      capacity(length < 0 ? 0 : length), owns(owned)
{
}

CMemoryFile::~CMemoryFile()
{
    if (owns)
        std::free(data);
}

int32_t CMemoryFile::Read(void* buffer, int32_t count)
{
    // Positions are not clamped by Seek, so every read checks both ends.
    if (count <= 0 || position < 0 || position >= size)
        return 0;
    const int64_t available = size - position;
    const int64_t copied = count < available ? count : available;
    std::memcpy(buffer, data + position, static_cast<std::size_t>(copied));
    position += copied;
    return static_cast<int32_t>(copied);
}

int32_t CMemoryFile::Write(const void* buffer, int32_t count)
{
    if (count <= 0 || position < 0)
        return 0;
    const int64_t end = position + count;
    // A write that ends exactly at the block's end fits it.
    if (end > capacity) {
        if (!owns)
            return 0; // a borrowed block cannot grow
        // Doubling keeps reallocations rare: from an empty stream, a write of 300 bytes goes 128,
        // 256, 512.
        int64_t grown = capacity == 0 ? 128 : capacity;
        while (grown < end)
            grown *= 2;
        auto* block = static_cast<uint8_t*>(std::realloc(data, static_cast<std::size_t>(grown)));
        if (block == nullptr)
            throw std::bad_alloc();
        // The new part is cleared so that a gap left by seeking past the end before writing reads
        // as zeros.
        if (grown > capacity)
            std::memset(block + capacity, 0, static_cast<std::size_t>(grown - capacity));
        data = block;
        capacity = grown;
    }
    std::memcpy(data + position, buffer, static_cast<std::size_t>(count));
    position = end;
    // Overwriting bytes in the middle leaves the size alone; it only ever grows.
    if (size < end)
        size = end;
    return count;
}

int32_t CMemoryFile::Seek(int32_t offset, int32_t whence)
{
    if (whence == 0)
        position = offset;
    else if (whence == 1)
        position += offset;
    else if (whence == 2)
        position = size;
    return static_cast<int32_t>(position);
}

// A count of 0 succeeds without touching the file, and a negative one throws. After a short read
// the stream has already moved past the bytes it did get.
void CArchiveReader::ReadBytes(void* destination, int32_t count)
{
    const int32_t got = count > 0 ? file.Read(destination, count) : 0;
    if (got != count)
        throw CException(Format("Archive serialization error: Cannot read %d bytes, %d readed", count, got));
}

uint8_t CArchiveReader::ReadU8()
{
    uint8_t value = 0;
    ReadBytes(&value, 1);
    return value;
}

uint16_t CArchiveReader::ReadU16()
{
    uint8_t bytes[2];
    ReadBytes(bytes, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t CArchiveReader::ReadU32()
{
    uint8_t bytes[4];
    ReadBytes(bytes, 4);
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

float CArchiveReader::ReadF32()
{
    const uint32_t bits = ReadU32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The stream's size is fetched once and kept, so growth after the first call goes unnoticed. A
// position past the end counts as 0 bytes left.
int64_t CArchiveReader::Remaining()
{
    if (size < 0)
        size = file.GetSize();
    const int64_t left = size - file.Tell();
    return left < 0 ? 0 : left;
}

// The length takes one byte up to 254. A byte of 255 announces a 16-bit length, and 0xFFFE or
// 0xFFFF there announces a 32-bit one. A text of 300 bytes starts with FF 2C 01.
std::string CArchiveReader::ReadString()
{
    uint32_t length = ReadU8();
    if (length == 255) {
        length = ReadU16();
        if (length == 0xFFFE || length == 0xFFFF)
            length = ReadU32();
    }
    if (length == 0)
        return std::string();
    // Checked before the string is allocated, so a damaged length cannot request more memory than
    // the stream has bytes left.
    if (length > 0x7FFFFFFF || static_cast<int64_t>(length) > Remaining())
        throw CException(Format("Archive serialization error: Cannot read %d bytes, %d readed",
                                static_cast<int32_t>(length & 0x7FFFFFFF), static_cast<int32_t>(Remaining())));
    std::string text(length, '\0');
    ReadBytes(text.data(), static_cast<int32_t>(length));
    return text;
}

void CArchiveWriter::WriteBytes(const void* data, int32_t count)
{
    const int32_t put = count > 0 ? file.Write(data, count) : 0;
    if (put != count)
        throw CException(Format("Archive serialization error: Cannot write %d bytes, %d writed", count, put));
}

void CArchiveWriter::WriteU16(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBytes(bytes, 2);
}

void CArchiveWriter::WriteU32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    WriteBytes(bytes, 4);
}

void CArchiveWriter::WriteF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteU32(bits);
}

void CArchiveWriter::WriteString(const std::string& text)
{
    const std::size_t length = text.size();
    if (length <= 254) {
        WriteU8(static_cast<uint8_t>(length));
    } else {
        WriteU8(255);
        // The limit is 0xFFFD because ReadString takes the two values above it as the mark of a
        // 32-bit length.
        if (length <= 0xFFFD) {
            WriteU16(static_cast<uint16_t>(length));
        } else {
            WriteU16(0xFFFF);
            WriteU32(static_cast<uint32_t>(length));
        }
    }
    WriteBytes(text.data(), static_cast<int32_t>(length));
}

} // namespace Engine
