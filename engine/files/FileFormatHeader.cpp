/*
 * Writes and verifies the common header of binary files and keeps the running sums for formats
 * that have them. A written file starts with a provisional header, its flushed blocks pass through
 * the callback, and Finish then puts the real size and sums in place. A file being read has its
 * size and magic checked first and its sums last. One header object holds a single set of sums, so
 * finish one checksummed file before opening the next through it.
 */
#include "engine/files/FileFormatHeader.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"

#include <cstring>

namespace VelkorEngine {

namespace {

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

FileManager& Manager()
{
    if (!FileManager::instance)
        throw FileError(L"(FileFormatHeader): there is no file manager");
    return *FileManager::instance;
}

} // namespace

void FlushFileFormatWriteBufferCallback::Reset()
{
    firstBlock = true;
    bytesSeen = 0;
    sumAll = sumEven = sumOdd = 0;
}

// Parity follows the offset in the file, not in the block: after a first block of 100 bytes, i = 1
// is offset 101 and goes to sumOdd. The header is skipped once only, so the first block must hold
// all 25 bytes of it.
void FlushFileFormatWriteBufferCallback::OnFlush(const uint8_t* data, uint32_t count)
{
    uint32_t start = firstBlock ? HeaderSize : 0;
    for (uint32_t i = start; i < count; ++i) {
        uint32_t byte = data[i];
        sumAll += byte;
        if (((bytesSeen + i) & 1u) != 0)
            sumOdd += byte;
        else
            sumEven += byte;
    }
    bytesSeen += count;
    firstBlock = false;
}

FileFormatHeader::FileFormatHeader(const std::string& magicText, uint32_t version_, bool checksums) : version(version_)
{
    std::memcpy(magic, magicText.data(), std::min<std::size_t>(magicText.size(), 5));
    if (checksums)
        callback = std::make_unique<FlushFileFormatWriteBufferCallback>();
}

FileFormatHeader::~FileFormatHeader() = default;

std::unique_ptr<FileBinary> FileFormatHeader::OpenFile(const std::string& path, uint32_t* foundVersion)
{
    std::unique_ptr<FileBinary> file = Manager().OpenFile(path, PreloadLimit, true);
    Begin(foundVersion, *file, ToWide(path), false, true);
    return file;
}

std::unique_ptr<FileBinary> FileFormatHeader::OpenDiskFile(const std::wstring& path, bool write)
{
    std::unique_ptr<FileBinary> file = Manager().OpenDiskFile(write, path, PreloadLimit, true);
    try {
        Begin(nullptr, *file, path, write, false);
    } catch (const FileError&) {
        // Deleting a written file completes it, so without this the half-begun file could replace
        // the old one.
        if (write)
            file->Discard();
        throw;
    }
    return file;
}

void FileFormatHeader::Begin(uint32_t* foundVersion, FileBinary& file, const std::wstring& name, bool write,
                             bool reportVersionOnly)
{
    if (callback) {
        callback->Reset();
        callback->enabled = true;
    }
    if (write) {
        // The file keeps a bare pointer to the callback, so this object must outlive a checksummed
        // file being written.
        if (!file.HasWriteBuffer())
            file.AttachWriteBuffer(callback.get());
        WriteHeader(file, GetValues(file));
        return;
    }
    uint8_t header[ChecksumHeaderSize];
    file.Read(1, header, HeaderSize());
    uint32_t storedSize = LoadU32(header);
    uint32_t storedVersion = LoadU32(header + 9);
    // Requiring the stored size to equal the real one also keeps the summing below within the
    // file's bytes.
    if (std::memcmp(header + 4, magic, 5) != 0 || storedSize != file.GetSize())
        throw FileError(L"Incorrect '" + name + L"' file format");
    if (reportVersionOnly) {
        if (foundVersion)
            *foundVersion = storedVersion;
    } else if (storedVersion != version) {
        throw FileError(L"Incorrect '" + name + L"' format version (" + UIntToWString(storedVersion) +
                        L"), current is " + UIntToWString(version));
    }
    if (callback) {
        // Only files already held in memory are checked: larger ones are read
        // through their handle and would need a second pass.
        if (const uint8_t* data = file.GetData()) {
            callback->OnFlush(data, storedSize);
            uint32_t storedAll = LoadU32(header + 13);
            uint32_t storedOdd = LoadU32(header + 17);
            uint32_t storedEven = LoadU32(header + 21);
            if (callback->sumAll != storedAll || callback->sumEven != storedEven || callback->sumOdd != storedOdd)
                throw FileError(L"Incorrect file '" + name + L"' format (wrong checksum)!");
        }
        callback->enabled = false;
    }
}

uint32_t FileFormatHeader::GetValues(FileBinary& file) const { return file.GetPosition(); }

void FileFormatHeader::WriteHeader(FileBinary& file, uint32_t size)
{
    WriteU32(file, size);
    file.Write(magic, 1, 5);
    WriteU32(file, version);
    if (callback) {
        WriteU32(file, callback->sumAll);
        WriteU32(file, callback->sumOdd);
        WriteU32(file, callback->sumEven);
    }
}

void FileFormatHeader::Finish(FileBinary* file)
{
    if (!file || !file->IsWriting())
        return;
    uint32_t size = GetValues(*file);
    file->Seek(0, 0);
    // GetValues runs first so that the last buffered bytes reach the sums. From here the callback
    // must be off, or the rewritten header would be counted as content.
    if (callback)
        callback->enabled = false;
    WriteHeader(*file, size);
}

} // namespace VelkorEngine
