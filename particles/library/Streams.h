#pragma once
// The library's byte streams and the archive reader and writer that effect
// files are read and written with. Archive values are little-endian.
#include "particles/library/EmberGraphics.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Engine {

// Stream failure (short archive reads and writes).
class CException {
public:
    explicit CException(std::string text) : message(std::move(text)) {}
    virtual ~CException() = default;
    const std::string& GetMessage() const { return message; }

private:
    std::string message;
};

// printf-style formatting into a text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CAbstractFile {
public:
    virtual ~CAbstractFile() = default;
    virtual int32_t Read(void* buffer, int32_t size) = 0;
    virtual int32_t Write(const void* buffer, int32_t size) = 0;
    // whence 0 start, 1 current, 2 end.
    virtual int32_t Seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t Tell() = 0;
    // Remembers the position, seeks to the end, reads the position, seeks back.
    virtual int32_t GetSize();
    virtual int32_t Skip(int32_t count);
};

class CStdioFile : public CAbstractFile {
public:
    CStdioFile(std::FILE* stream, bool owned) : file(stream), owns(owned) {}
    ~CStdioFile() override;
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    int32_t Read(void* buffer, int32_t size) override;
    int32_t Write(const void* buffer, int32_t size) override;
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t Tell() override;
    int32_t GetSize() override;

private:
    std::FILE* file;
    bool owns;
};

// A stream over a block of memory. Reads copy what is there and never fail;
// writes grow the block. Seeking is not clamped: a position past the end (or
// before the start) reads nothing.
class CMemoryFile : public CAbstractFile {
public:
    CMemoryFile() = default;
    // Reads `size` bytes at `bytes`; with `owned` the block (allocated with
    // malloc) is freed with the stream.
    CMemoryFile(const void* bytes, int32_t size, bool owned);
    ~CMemoryFile() override;
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    int32_t Read(void* buffer, int32_t size) override;
    int32_t Write(const void* buffer, int32_t size) override;
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t Tell() override { return static_cast<int32_t>(position); }
    int32_t GetSize() override { return static_cast<int32_t>(size); }

    const uint8_t* GetData() const { return data; }

private:
    uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t capacity = 0;
    int64_t position = 0;
    bool owns = true;
};

// Exact reads of little-endian values and strings. A short read raises
// CException "Archive serialization error: Cannot read %d bytes, %d readed".
class CArchiveReader {
public:
    explicit CArchiveReader(CAbstractFile& stream) : file(stream) {}

    void ReadBytes(void* destination, int32_t count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();
    std::string ReadString();
    // Bytes left between the position and the end of the stream; counts
    // read from the file are checked against it before anything is allocated.
    int64_t Remaining();
    CAbstractFile& Stream() { return file; }

private:
    CAbstractFile& file;
    int64_t size = -1;
};

class CArchiveWriter {
public:
    explicit CArchiveWriter(CAbstractFile& stream) : file(stream) {}

    void WriteBytes(const void* data, int32_t count);
    void WriteU8(uint8_t value) { WriteBytes(&value, 1); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteF32(float value);
    void WriteString(const std::string& text);

private:
    CAbstractFile& file;
};

} // namespace Engine

namespace EmberParticles {

// The library's stream over a program-supplied file.
class CEmberFileIO : public Engine::CAbstractFile {
public:
    explicit CEmberFileIO(IEmberFileIO& io) : source(io) {}
    int32_t Read(void* buffer, int32_t size) override { return source.Read(buffer, size); }
    int32_t Write(const void* buffer, int32_t size) override { return source.Write(buffer, size); }
    int32_t Seek(int32_t offset, int32_t whence) override { return source.Seek(offset, whence); }
    int32_t Tell() override { return source.Tell(); }

private:
    IEmberFileIO& source;
};

} // namespace EmberParticles
