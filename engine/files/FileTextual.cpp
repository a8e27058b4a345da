/*
 * Turns the bytes of a FileBinary into text lines and text back into bytes through one buffer,
 * which serves a single direction per object. Init settles the encoding before anything else:
 * reading looks for a byte-order mark, writing puts one out. Lines are then built from ReadByte,
 * directly for Ansi or through ReadUnit for the Unicode encodings. Written text runs down to
 * WriteByte, which empties the buffer when it is full; what is left reaches the file through
 * Commit, GetSize or the destructor.
 */
#include "engine/files/FileTextual.h"

#include "engine/core/Helpers.h"

namespace VelkorEngine {

namespace {

constexpr uint16_t CR = 13;
constexpr uint16_t LF = 10;

// One UTF-16 unit as a Windows-1252 byte; -1 when it has no form there.
int UnitToNarrow(uint16_t unit)
{
    // Zero is answered apart from -1 because callers take it as the end of the text, not as an
    // unknown character.
    if (unit == 0)
        return 0;
    std::string narrow = ToNarrow(std::wstring(1, static_cast<wchar_t>(unit)));
    return narrow.empty() ? -1 : static_cast<unsigned char>(narrow[0]);
}

} // namespace

FileTextual::FileTextual(std::unique_ptr<FileBinary> file_, uint32_t mode_, int32_t encoding_)
    : mode(mode_ == ModeWrite ? ModeWrite : ModeRead), encoding(encoding_), file(std::move(file_))
{
    if (encoding < Ansi || encoding > Utf8)
        encoding = Ansi;
    if (mode == ModeRead && file->GetSize() > MaxReadSize)
        throw FileError(L"Text file '" + file->GetPath() + L"' is too large");
    Init();
}

FileTextual::~FileTextual()
{
    if (mode == ModeWrite && file) {
        // An exception leaving a destructor would end the program, so an Error here discards the
        // file, whose last bytes did not get out.
        try {
            FlushBuffer();
        } catch (const Error&) {
            file->Discard();
        }
    }
}

void FileTextual::Commit()
{
    if (mode == ModeWrite) {
        // Without this flush up to 1024 last bytes would be absent from the committed file.
        FlushBuffer();
        file->Commit();
    }
}

void FileTextual::Init()
{
    index = fill = 0;
    endOfFile = false;
    pendingNarrow = pendingWide = false;
    firstLine = true;
    replacement = '?';
    if (mode == ModeWrite) {
        switch (encoding) {
        case Utf16BE:
            WriteByte(0xFE);
            WriteByte(0xFF);
            break;
        case Utf16LE:
            WriteByte(0xFF);
            WriteByte(0xFE);
            break;
        case Utf8:
            WriteByte(0xEF);
            WriteByte(0xBB);
            WriteByte(0xBF);
            break;
        default: break;
        }
        return;
    }
    uint8_t a = ReadByte();
    uint8_t b = ReadByte();
    if (!endOfFile && a == 0xFF && b == 0xFE) {
        encoding = Utf16LE;
        return;
    }
    if (!endOfFile && a == 0xFE && b == 0xFF) {
        encoding = Utf16BE;
        return;
    }
    if (!endOfFile && a == 0xEF && b == 0xBB) {
        uint8_t c = ReadByte();
        if (!endOfFile && c == 0xBF) {
            encoding = Utf8;
            return;
        }
    }
    // No mark was found, so the bytes just read are text and must be read again. A file shorter
    // than two bytes has set endOfFile by now; clearing it lets an empty file still give its one
    // empty line.
    encoding = Ansi;
    file->Seek(0, 0);
    index = fill = 0;
    endOfFile = false;
}

// Gives 0 at the end, so only endOfFile tells that from a real zero byte. The flag is set by the
// read after the last byte, not by the read that returns it.
uint8_t FileTextual::ReadByte()
{
    if (index >= fill) {
        uint32_t got = 0;
        file->Read(1, buffer, BufferSize, &got);
        index = 0;
        fill = got;
        if (got == 0) {
            endOfFile = true;
            return 0;
        }
    }
    return buffer[index++];
}

uint16_t FileTextual::ReadUnit()
{
    if (encoding == Utf16LE || encoding == Utf16BE) {
        uint8_t a = ReadByte();
        uint8_t b = ReadByte();
        // An odd last byte is dropped: the read of its partner sets endOfFile.
        if (endOfFile)
            return 0;
        return encoding == Utf16LE ? static_cast<uint16_t>(a | (b << 8)) : static_cast<uint16_t>((a << 8) | b);
    }
    uint8_t a = ReadByte();
    if (endOfFile)
        return 0;
    if (a < 0x80)
        return a;
    if ((a & 0xE0) == 0xC0) {
        uint8_t b = ReadByte();
        // The mask removes the lead byte's marker bits: C3 A9 gives 0xC0 | 0x29 = 0xE9.
        return static_cast<uint16_t>(((a << 6) & 0x7FF) | (b & 0x3F));
    }
    if ((a & 0xF0) == 0xE0) {
        uint8_t b = ReadByte();
        uint8_t c = ReadByte();
        // The cast to 16 bits drops the marker: E2 82 AC gives 0xE20AC, cut to 0x20AC.
        return static_cast<uint16_t>((a << 12) | ((b << 6) & 0xFFF) | (c & 0x3F));
    }
    return 0xFFFD;
}

// The character that ended a line is held in pendingChar, and its break is skipped only by the
// next call. For "a\r\nb" the first call stops at CR; the second passes CR and LF and returns "b".
// For "a\n" the second call skips LF, meets the end and returns an empty line.
bool FileTextual::ReadLineBytes(std::string& line)
{
    if (endOfFile)
        return false;
    char c = pendingNarrow ? pendingChar : static_cast<char>(ReadByte());
    pendingNarrow = false;
    // No break is pending before the first line, so one at the very start is kept and gives an
    // empty line.
    if (firstLine) {
        firstLine = false;
    } else {
        if (c == '\r' && !endOfFile)
            c = static_cast<char>(ReadByte());
        if (c == '\n' && !endOfFile)
            c = static_cast<char>(ReadByte());
    }
    while (!endOfFile && c != '\r' && c != '\n') {
        line.push_back(c);
        c = static_cast<char>(ReadByte());
    }
    pendingNarrow = true;
    pendingChar = c;
    return true;
}

bool FileTextual::ReadLineUnits(std::wstring& line)
{
    if (endOfFile)
        return false;
    // Same steps as ReadLineBytes, with a pending unit of its own because a UTF-16 unit does not
    // fit pendingChar.
    uint16_t u = pendingWide ? pendingUnit : ReadUnit();
    pendingWide = false;
    if (firstLine) {
        firstLine = false;
    } else {
        if (u == CR && !endOfFile)
            u = ReadUnit();
        if (u == LF && !endOfFile)
            u = ReadUnit();
    }
    while (!endOfFile && u != CR && u != LF) {
        line.push_back(static_cast<wchar_t>(u));
        u = ReadUnit();
    }
    pendingWide = true;
    pendingUnit = u;
    return true;
}

bool FileTextual::ReadLine(std::string& line)
{
    if (mode != ModeRead)
        return false;
    if (encoding == Ansi)
        return ReadLineBytes(line);
    std::wstring units;
    if (!ReadLineUnits(units))
        return false;
    for (wchar_t unit : units) {
        int byte = UnitToNarrow(static_cast<uint16_t>(unit));
        // A zero unit cuts the returned line, but the whole line has been consumed, so the next
        // call starts at the following one.
        if (byte == 0)
            break;
        if (byte < 0) {
            line.push_back(replacement);
            replaced = true;
        } else {
            line.push_back(static_cast<char>(byte));
        }
    }
    return true;
}

bool FileTextual::ReadLineW(std::wstring& line)
{
    if (mode != ModeRead)
        return false;
    if (encoding != Ansi)
        return ReadLineUnits(line);
    std::string narrow;
    if (!ReadLineBytes(narrow))
        return false;
    line += ToWide(narrow);
    return true;
}

void FileTextual::ReadAll(std::string& text)
{
    text.clear();
    text.reserve(GetCharCount() + 2);
    bool first = true;
    while (!endOfFile) {
        std::string line;
        // In write mode endOfFile stays false; the failed read is what ends the loop.
        if (!ReadLine(line))
            break;
        if (!first)
            text += "\r\n";
        first = false;
        text += line;
    }
}

void FileTextual::ReadAllW(std::wstring& text)
{
    text.clear();
    text.reserve(GetCharCount() + 2);
    bool first = true;
    while (!endOfFile) {
        std::wstring line;
        if (!ReadLineW(line))
            break;
        if (!first)
            text += L"\r\n";
        first = false;
        text += line;
    }
}

void FileTextual::WriteByte(uint8_t byte)
{
    if (index >= BufferSize)
        FlushBuffer();
    buffer[index++] = byte;
}

void FileTextual::FlushBuffer()
{
    if (mode != ModeWrite || index == 0)
        return;
    uint32_t count = index;
    // Cleared before Write, so that the bytes of a Write that throws are not sent again by a later
    // flush.
    index = 0;
    file->Write(buffer, 1, count);
}

void FileTextual::WriteUnit(uint16_t unit)
{
    switch (encoding) {
    case Utf16BE:
        WriteByte(static_cast<uint8_t>(unit >> 8));
        WriteByte(static_cast<uint8_t>(unit & 0xFF));
        break;
    case Utf16LE:
        WriteByte(static_cast<uint8_t>(unit & 0xFF));
        WriteByte(static_cast<uint8_t>(unit >> 8));
        break;
    // UTF-8 in one to three bytes; the Ansi writers do not come here. 0xE9 becomes C3 A9.
    default:
        if (unit < 0x80) {
            WriteByte(static_cast<uint8_t>(unit));
        } else if (unit < 0x800) {
            WriteByte(static_cast<uint8_t>(0xC0 | (unit >> 6)));
            WriteByte(static_cast<uint8_t>(0x80 | (unit & 0x3F)));
        } else {
            WriteByte(static_cast<uint8_t>(0xE0 | (unit >> 12)));
            WriteByte(static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F)));
            WriteByte(static_cast<uint8_t>(0x80 | (unit & 0x3F)));
        }
        break;
    }
}

void FileTextual::WriteStringW(const std::wstring& text)
{
    if (mode != ModeWrite)
        return;
    if (encoding != Ansi) {
        for (wchar_t unit : text) {
            if (unit == 0)
                break;
            WriteUnit(static_cast<uint16_t>(unit));
        }
        return;
    }
    for (wchar_t unit : text) {
        int byte = UnitToNarrow(static_cast<uint16_t>(unit));
        if (byte == 0)
            break;
        if (byte < 0) {
            replaced = true;
            WriteByte(static_cast<uint8_t>(replacement));
        } else {
            WriteByte(static_cast<uint8_t>(byte));
        }
    }
}

void FileTextual::WriteString(const std::string& text)
{
    if (mode != ModeWrite)
        return;
    if (encoding == Ansi) {
        for (char c : text) {
            if (c == '\0')
                break;
            WriteByte(static_cast<uint8_t>(c));
        }
        return;
    }
    WriteStringW(ToWide(text));
}

void FileTextual::WriteNewLine()
{
    if (mode != ModeWrite)
        return;
    if (encoding == Ansi) {
        WriteByte(13);
        WriteByte(10);
    } else {
        WriteUnit(CR);
        WriteUnit(LF);
    }
}

uint32_t FileTextual::GetCharCount()
{
    uint32_t size = GetSize();
    return (encoding == Utf16BE || encoding == Utf16LE) ? size / 2 : size;
}

uint32_t FileTextual::GetSize()
{
    // Buffered bytes are not yet in the file and would be left out of its size.
    if (mode == ModeWrite)
        FlushBuffer();
    return file->GetSize();
}

} // namespace VelkorEngine
