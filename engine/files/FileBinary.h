#pragma once
// The program's one byte stream. The same object reads a loose disk file
// through its own handle, a file held whole in memory, or a region of a pack's
// host file, and writes disk files, optionally through a 64 KiB write buffer
// whose every flush is first shown to a callback (the checksum hook of the
// common file header).
//
// Values in the program's binary files are little-endian; a bool is one byte.
// Strings come in two forms: the short (counted) form, a u8 count n that
// includes the terminating zero followed by n bytes, and the long form, a u32
// length n of the text followed by n + 1 bytes (text and zero).
#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VelkorEngine {

// Owner of one operating-system file handle.
//
// A file opened for writing with `replaceWhole` set is written to a temporary
// file in the same folder and renamed over the target only when it is closed
// after a complete write: a crash, a failed write or an exception in flight
// while the file is being closed leaves the old file untouched. Inside an open
// save transaction (SaveTransaction.h) the rename waits for the transaction's
// commit, every failure fails the transaction, and a file opened for reading
// sees what the transaction has written for it so far.
class EngineFile {
public:
    enum Mode : int32_t {
        Read = 0,
        Write = 2
    };

    // Opens `osPath` (UTF-8, "/" separators). `path` is the name used in
    // messages. Raises FileError "Failed to open '" + path + "' file".
    EngineFile(const std::wstring& path, const std::string& osPath, int32_t mode, int32_t flushOnClose,
               bool replaceWhole = true);
    virtual ~EngineFile();
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;

    // Reads or writes at an absolute offset; returns the bytes moved (a
    // failure counts as 0 further bytes).
    uint32_t ReadAt(uint64_t offset, void* destination, uint32_t count);
    uint32_t WriteAt(uint64_t offset, const void* data, uint32_t count);

    // Ends a written file: flushes the system buffers when asked, closes the
    // handle and, for a whole-file replacement, renames the temporary file over
    // the target. Raises FileError when the rename fails. Later calls do
    // nothing. Reading files just close.
    void Close();
    // Drops a written file: the temporary file is removed and the target stays
    // as it was. Only effective for whole-file replacement.
    void Discard();

    std::wstring path;
    int32_t mode = Read;
    int32_t flushOnClose = 0;
    // The file's size when opened for reading, as the system reports it.
    uint64_t size = 0;
    int handle = -1;

private:
    void NoteWrite();

    std::string targetOsPath;
    std::string tempOsPath; // empty unless writing through a temporary file
    int uncaughtAtOpen = 0;
    bool inSave = false; // the temporary file belongs to the open save transaction
    int lastError = 0;   // the system's error number of the last failed write
};

// Counts the disk files this process has created, replaced or renamed into
// place through EngineFile. Caches of disk look-ups remember the value they
// were filled at and start afresh when it moves, so a file the program wrote
// itself is never hidden by an earlier "not there".
uint64_t DiskWriteGeneration();
// Moves that count on after the disk was changed by other means (a save's
// renames at its commit, removals).
void NoteDiskChange();

// Files written whole go to "<target>.tmp-XXXXXX" beside their target first.
// A process killed mid-write leaves that file behind (the target itself is
// intact); this removes such leftovers below `osFolder` (UTF-8 OS path,
// searched a few levels deep) and returns how many went. Only call it while
// no other copy of the program can be writing there.
std::size_t RemoveStaleTemporaryFiles(const std::string& osFolder);
// True for a name of that form.
bool IsTemporaryWriteName(const std::string& fileName);

// A saved file or folder the program cannot use is moved aside, never
// deleted: the player's data stays on the disk, out of the program's way.
constexpr const char* DamagedFileSuffix = ".damaged";
// `osPath` + ".damaged", or + ".damaged2", ".damaged3", ... when taken.
std::string FreeDamagedName(const std::string& osPath);
// Renames `osPath` to FreeDamagedName(osPath); the new path, or empty with
// `error` set.
std::string MoveAsideDamaged(const std::string& osPath, std::error_code& error);

// Observer of the write buffer. While `enabled`, OnFlush sees every block of
// bytes in file order just before it is written.
class FlushWriteBufferCallbackBase {
public:
    virtual ~FlushWriteBufferCallbackBase() = default;
    virtual void OnFlush(const uint8_t* data, uint32_t count) = 0;
    bool enabled = false;
};

class FileBinary {
public:
    static constexpr uint32_t WriteBufferSize = 0x10000;
    static constexpr uint32_t BufferedWriteLimit = 0x8000;
    // Sizes and positions are kept in 64 bits, but the queries below state
    // them in 32: a file they cannot state is never cut to fit. Opening a
    // larger file for reading raises FileError "File '" + path + "' is too
    // large", and a write that would grow a file past it fails.
    static constexpr uint64_t MaxSize = 0xFFFFFFFFu;

    // A disk file at `path` (already resolved; "\" separators allowed, turned
    // into an OS path here). Reading: the file must exist; when its size is
    // not larger than the preload limit it is read whole into memory and the
    // handle closed. Writing: the file is created or replaced; with
    // `replaceWhole` the replacement happens only when the file is complete
    // (see EngineFile).
    FileBinary(const std::wstring& path, bool write, uint32_t preloadLimit, bool flushOnClose,
               bool replaceWhole = true);
    // The same with the operating-system path given (named `path`).
    FileBinary(const std::wstring& path, const std::string& osPath, bool write, uint32_t preloadLimit,
               bool flushOnClose, bool replaceWhole = true);
    // A file found by the file manager's look-up: a memory block (owned or
    // not), a region of a shared host file, or, when neither is given, the
    // disk path `diskPath` opened for reading. The name is `name`.
    FileBinary(const std::wstring& name, const std::wstring& diskPath, uint32_t preloadLimit, uint32_t size,
               const uint8_t* memory, bool ownsMemory, std::shared_ptr<EngineFile> sharedFile,
               uint32_t baseOffset, bool flushOnClose);
    // A memory image named `name`; the bytes are copied.
    static std::unique_ptr<FileBinary> FromMemory(const std::wstring& name, const void* data, std::size_t size);
    virtual ~FileBinary();
    FileBinary(const FileBinary&) = delete;
    FileBinary& operator=(const FileBinary&) = delete;

    // Transfers up to elementSize * count bytes from the position. With
    // `bytesRead` the count is reported and nothing is raised; without it a
    // short read raises FileError "Failed to read N bytes from '" + path + "' file".
    void Read(uint32_t elementSize, void* destination, uint32_t count, uint32_t* bytesRead = nullptr);
    // Writes elementSize * count bytes; small writes go through the write
    // buffer when one is attached. A short write raises FileError
    // "Failed to write N bytes from '" + path + "' file" unless `bytesWritten`.
    void Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* bytesWritten = nullptr);
    // Hands the write buffer to the callback and writes it.
    void Flush();
    // origin 0: from the start; 1: `distance` back from the end; 2: relative
    // to the position. Clamps into [0, size] and answers false when clamped.
    bool Seek(int32_t origin, int64_t distance);
    uint32_t GetSize();
    uint32_t GetPosition();
    // Bytes left to read from the position.
    uint32_t GetRemaining();

    // Gives the file a 64 KiB write buffer (when it has none) and sets the
    // callback that sees every flushed block (null for none).
    void AttachWriteBuffer(FlushWriteBufferCallbackBase* callback);
    bool HasWriteBuffer() const { return writeBuffer != nullptr; }
    void SetFlushCallback(FlushWriteBufferCallbackBase* callback) { flushCallback = callback; }

    // Ends a written file now (flush, close and, for whole-file replacement,
    // rename into place), raising FileError when that fails. Deleting the file
    // does the same but can only log a failure.
    void Commit();
    // Abandons a written file: nothing more is written and the old file stays.
    void Discard();

    const std::wstring& GetPath() const { return path; }
    bool IsWriting() const { return write; }
    // The bytes of a file held in memory (from its first byte), or null. A
    // preloaded pack entry not yet read is loaded here.
    const uint8_t* GetData() const;
    bool IsInMemory() const { return data != nullptr || pendingLoad || (file == nullptr && !write); }
    // The handle beneath a file read or written through it (null for memory).
    const std::shared_ptr<EngineFile>& GetHandle() const;

private:
    void OpenDisk(const std::string& osPath, bool writeFlag, uint32_t preloadLimit, bool flushOnClose,
                  bool replaceWhole);
    void LoadWhole(uint32_t preloadLimit);
    bool LoadPending() const;
    void WriteThrough(const uint8_t* bytes, uint32_t count, uint32_t* bytesWritten, bool showCallback);
    void Close(bool raise);

    // The members a deferred load changes are mutable: loading is invisible
    // to callers, so GetData stays a const query.
    std::wstring path;
    mutable std::shared_ptr<EngineFile> file;
    FlushWriteBufferCallbackBase* flushCallback = nullptr;
    bool write = false;
    uint64_t size = 0;
    uint64_t position = 0;
    mutable const uint8_t* data = nullptr;
    mutable std::unique_ptr<uint8_t[]> ownedData;
    std::unique_ptr<uint8_t[]> writeBuffer;
    uint32_t bufferFill = 0;
    mutable bool sharedFile = false;
    mutable uint64_t baseOffset = 0;
    bool failed = false;
    int uncaughtAtOpen = 0;
    // A pack entry within the preload limit is held in memory, but its bytes
    // are fetched only when first needed: a read of everything that is left
    // goes straight from the pack into the caller's buffer (one copy, as a
    // plain read would), any other access loads the whole entry first. The
    // pack's handle is shared, so waiting costs no file handle.
    mutable bool pendingLoad = false;
};

// Little-endian values. Readers raise the short-read FileError at the end.
uint8_t ReadU8(FileBinary& file);
uint16_t ReadU16(FileBinary& file);
uint32_t ReadU32(FileBinary& file);
int32_t ReadI32(FileBinary& file);
float ReadF32(FileBinary& file);
// A float that must be a finite number (a time, a position, a speed): one
// that is not a number or infinite raises the format FileError.
float ReadFiniteF32(FileBinary& file);
void ReadBool(FileBinary& file, bool& value);
bool ReadBool(FileBinary& file);
void WriteU8(FileBinary& file, uint8_t value);
void WriteU16(FileBinary& file, uint16_t value);
void WriteU32(FileBinary& file, uint32_t value);
void WriteI32(FileBinary& file, int32_t value);
void WriteF32(FileBinary& file, float value);
void WriteBool(FileBinary& file, bool value);

// Short (counted) narrow string: u8 n = length + 1, then the text and its
// zero. Texts longer than 254 bytes cannot be stored: they raise FileError
// "Failed to write ..." style errors rather than being cut silently.
// Reading keeps the text up to its first zero byte; a count of 0 reads as the
// empty text and a missing terminator keeps all n bytes.
void WriteCountedString(FileBinary& file, const std::string& text);
std::string ReadCountedString(FileBinary& file);
// Reads `count` counted strings into `out`, which already has `count` elements.
void ReadStringArray(FileBinary& file, std::string* out, uint32_t count);
// Long narrow string: u32 length n, then n + 1 bytes. A length that does not
// fit in the bytes left raises FileError "Incorrect '" + path + "' file format".
void ReadString32(FileBinary& file, std::string& text);
std::string ReadString32(FileBinary& file);
void WriteString32(FileBinary& file, const std::string& text);

// Wide strings as UTF-16 little-endian units.
// Long form: u32 length n without the terminator, then n + 1 units.
void WriteWideString32(FileBinary& file, const std::wstring& text);
std::wstring ReadWideString32(FileBinary& file);
// Short form: u8 count of units including the terminator, then those units.
void WriteCountedWideString(FileBinary& file, const std::wstring& text);
std::wstring ReadCountedWideString(FileBinary& file);

} // namespace VelkorEngine
