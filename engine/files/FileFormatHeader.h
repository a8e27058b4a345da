#pragma once
// The common header of the program's own binary files: u32 total file size,
// a 5-byte magic, u32 version and, for formats with checksums, three u32 sums
// (all bytes, bytes at odd offsets, bytes at even offsets) over everything
// behind the 25-byte header. The sums are computed while the file is written,
// through the write buffer's flush callback; Finish rewrites the header with
// the final size and sums.
#include "engine/files/FileBinary.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {

class FlushFileFormatWriteBufferCallback : public FlushWriteBufferCallbackBase {
public:
    static constexpr uint32_t HeaderSize = 25;

    void OnFlush(const uint8_t* data, uint32_t count) override;
    void Reset();

    bool firstBlock = true;
    uint32_t bytesSeen = 0;
    uint32_t sumAll = 0;
    uint32_t sumEven = 0;
    uint32_t sumOdd = 0;
};

class FileFormatHeader {
public:
    static constexpr uint32_t PreloadLimit = 0x400000;
    static constexpr uint32_t PlainHeaderSize = 13;
    static constexpr uint32_t ChecksumHeaderSize = 25;

    // The first 5 characters of `magic` are the magic (shorter texts are
    // padded with zero bytes).
    FileFormatHeader(const std::string& magic, uint32_t version, bool checksums);
    ~FileFormatHeader();
    FileFormatHeader(const FileFormatHeader&) = delete;
    FileFormatHeader& operator=(const FileFormatHeader&) = delete;

    // A game-data file (disk or pack) positioned behind its verified header;
    // the version found is reported, not checked.
    std::unique_ptr<FileBinary> OpenFile(const std::string& path, uint32_t* version);
    // A disk file. Reading verifies the header and needs the exact version.
    // Writing creates missing folders, writes a provisional header and
    // attaches the checksum callback; the file replaces an old one only when
    // Finish has run and the file is deleted (or committed).
    std::unique_ptr<FileBinary> OpenDiskFile(const std::wstring& path, bool write);

    // The common body of both open forms.
    void Begin(uint32_t* version, FileBinary& file, const std::wstring& name, bool write, bool reportVersionOnly);
    // Completes a written file; nothing for null or a file read.
    void Finish(FileBinary* file);
    // Position after flushing the write buffer.
    uint32_t GetValues(FileBinary& file) const;

    uint32_t HeaderSize() const { return callback ? ChecksumHeaderSize : PlainHeaderSize; }
    const uint8_t* GetMagic() const { return magic; }
    uint32_t GetVersion() const { return version; }
    bool HasChecksums() const { return callback != nullptr; }

private:
    void WriteHeader(FileBinary& file, uint32_t size);

    uint8_t magic[5] = {};
    uint32_t version = 0;
    std::unique_ptr<FlushFileFormatWriteBufferCallback> callback;
};

} // namespace VelkorEngine
