#pragma once
// Text files read and written line by line over a FileBinary. The encoding of
// a file read is taken from its byte-order mark; lines come back as narrow
// (Windows-1252) or wide (UTF-16 units) strings whatever the encoding.
#include "engine/files/FileBinary.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {

class FileTextual {
public:
    enum Mode : uint32_t {
        ModeRead = 0,
        ModeWrite = 1
    };
    enum Encoding : int32_t {
        Ansi = 0,
        Utf16BE = 1,
        Utf16LE = 2,
        Utf8 = 3
    };
    static constexpr uint32_t BufferSize = 1024;
    // The largest text file read (64 MiB). Text formats are read and parsed
    // whole; a larger file is refused with a FileError when it is opened
    // rather than held in memory.
    static constexpr uint64_t MaxReadSize = 0x4000000;

    // Takes over `file`. In write mode the byte-order mark of `encoding` is
    // written; in read mode the encoding is detected and `encoding` ignored.
    // Reading a file larger than MaxReadSize raises FileError
    // "Text file '" + path + "' is too large".
    FileTextual(std::unique_ptr<FileBinary> file, uint32_t mode, int32_t encoding);
    virtual ~FileTextual();
    FileTextual(const FileTextual&) = delete;
    FileTextual& operator=(const FileTextual&) = delete;

    // Append the next line to `line`; false at the end of the file.
    // CR LF, CR and LF each end a line; a break at the very end yields one
    // more, empty line; an empty file yields one empty line.
    bool ReadLine(std::string& line);
    bool ReadLineW(std::wstring& line);
    // The rest of the file, lines joined by "\r\n".
    void ReadAll(std::string& text);
    void ReadAllW(std::wstring& text);

    void WriteString(const std::string& text);
    void WriteStringW(const std::wstring& text);
    void WriteNewLine();

    // Size in bytes, halved for UTF-16 (a capacity hint).
    uint32_t GetCharCount();
    uint32_t GetSize();

    // Writes what is buffered and ends the file (see FileBinary::Commit).
    void Commit();

    // The end flag: set once a read has reached the end of the file.
    bool IsEndOfFile() const { return endOfFile; }
    uint32_t GetMode() const { return mode; }
    int32_t GetEncoding() const { return encoding; }
    bool WasReplaced() const { return replaced; }
    FileBinary& GetFile() { return *file; }
    const std::wstring& GetPath() const { return file->GetPath(); }

private:
    void Init();
    uint8_t ReadByte();
    uint16_t ReadUnit();
    bool ReadLineUnits(std::wstring& line);
    bool ReadLineBytes(std::string& line);
    void WriteByte(uint8_t byte);
    void WriteUnit(uint16_t unit);
    void FlushBuffer();

    uint32_t mode = ModeRead;
    int32_t encoding = Ansi;
    std::unique_ptr<FileBinary> file;
    bool endOfFile = false;
    uint8_t buffer[BufferSize] = {};
    uint32_t index = 0;
    uint32_t fill = 0;
    char replacement = '?';
    bool replaced = false;
    bool firstLine = true;
    bool pendingNarrow = false;
    char pendingChar = 0;
    bool pendingWide = false;
    uint16_t pendingUnit = 0;
};

} // namespace VelkorEngine
