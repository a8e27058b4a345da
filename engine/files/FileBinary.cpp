/*
 * Reads and writes binary files in two layers: EngineFile owns a descriptor and moves bytes at
 * given offsets, and FileBinary adds a position, content held in memory and a write buffer. The
 * value functions at the end pass numbers and strings through FileBinary as little-endian bytes. A
 * file replaced as a whole is written to a temporary beside it and takes its name when closed, or
 * at the commit of a save transaction, so an abandoned write leaves the old content. Writers that
 * must know the outcome call Commit, because destruction only logs a failure.
 */
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"

#include "platform/os/Os.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VelkorEngine {

namespace {

std::wstring OpenFailure(const std::wstring& path) { return L"Failed to open '" + path + L"' file"; }

// mkostemp creates its file for the owner alone, so the replacement is given the mode of the
// regular file it replaces, or else what a plain open would give: 0666 under a mask of 022 becomes
// 0644.
mode_t NewFileMode(const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // The mask can be read only by setting it, so the old value is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

// ---------------------------------------------------------------- EngineFile

namespace {
std::atomic<uint64_t> diskWrites{0};
}

// Relaxed order is enough because the number tells only that something changed; it does not
// publish other data between threads.
uint64_t DiskWriteGeneration() { return diskWrites.load(std::memory_order_relaxed); }

void NoteDiskChange() { diskWrites.fetch_add(1, std::memory_order_relaxed); }

// Splits the name from its end: "save.dat.tmp-a1B2c3" has 19 characters, so the marker is looked
// for at 19 - 6 - 5 = 8. A name that consists of marker and suffix alone is refused, since a
// temporary carries its target's name in front.
bool IsTemporaryWriteName(const std::string& fileName)
{
    static const std::string marker = ".tmp-";
    constexpr std::size_t suffix = 6; // the characters mkostemp fills in
    if (fileName.size() <= marker.size() + suffix)
        return false;
    std::size_t at = fileName.size() - suffix - marker.size();
    if (fileName.compare(at, marker.size(), marker) != 0)
        return false;
    for (std::size_t i = fileName.size() - suffix; i < fileName.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes of
        // UTF-8.
        unsigned char c = static_cast<unsigned char>(fileName[i]);
        if (!std::isalnum(c))
            return false;
    }
    return true;
}

std::string FreeDamagedName(const std::string& osPath)
{
    std::error_code ec;
    std::string candidate = osPath + DamagedFileSuffix;
    // Links are not followed, so a dangling link counts as a taken name too. The first try has no
    // number; the next ones end in 2, 3 and so on.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = osPath + DamagedFileSuffix + std::to_string(n);
    return candidate;
}

// The free name matters because rename would silently replace an existing file. On failure the
// result is empty, `error` says why and the write generation stays unchanged.
std::string MoveAsideDamaged(const std::string& osPath, std::error_code& error)
{
    const std::string aside = FreeDamagedName(osPath);
    std::filesystem::rename(osPath, aside, error);
    if (error)
        return std::string();
    NoteDiskChange();
    return aside;
}

std::size_t RemoveStaleTemporaryFiles(const std::string& osFolder)
{
    namespace fs = std::filesystem;
    std::size_t removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(osFolder, fs::directory_options::skip_permission_denied, error);
    // A failed increment sets `error` and ends the walk, so the result then counts what was
    // removed up to that point.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Deep enough for a mini-game's state below a play-mode folder:
        // distributor / profiles / id / play mode / mini-game / file.
        if (it.depth() > 5) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code statusError;
        // is_regular_file follows links, so a link to a regular file passes the first test and
        // needs the second to be left alone.
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError))
            continue;
        if (!IsTemporaryWriteName(it->path().filename().string()))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}

void EngineFile::NoteWrite() { diskWrites.fetch_add(1, std::memory_order_relaxed); }

EngineFile::EngineFile(const std::wstring& path_, const std::string& osPath, int32_t mode_, int32_t flushOnClose_,
                       bool replaceWhole)
    : path(path_), mode(mode_), flushOnClose(flushOnClose_), targetOsPath(osPath),
      uncaughtAtOpen(std::uncaught_exceptions())
{
    if (mode == Write) {
        // Only files replaced as a whole can join a save: one written in place has no temporary
        // that could wait for the commit.
        inSave = replaceWhole && SaveTransaction::Covers(osPath);
        if (inSave && SaveTransaction::CountWrite()) {
            // The injected fault of a test: the disk is full.
            SaveTransaction::NoteFailure(path, Utf8ToWide(std::strerror(ENOSPC)));
            throw FileError(OpenFailure(path));
        }
        if (replaceWhole) {
            // The temporary file lives beside the target so the final rename
            // stays inside one file system.
            std::string pattern = osPath + ".tmp-XXXXXX";
            // The six X are overwritten in place, so `pattern` then holds the real name. It is
            // kept in tempOsPath only on success: a non-empty tempOsPath means there is a
            // temporary to rename or remove.
            handle = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (handle >= 0) {
                tempOsPath = pattern;
                ::fchmod(handle, NewFileMode(osPath));
            }
        } else {
            // Writing in place empties the old file right here, so Discard has nothing to bring
            // back for it.
            handle = platform::os::OpenRegularFile(osPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        }
        if (handle < 0) {
            // The transaction must hear of the failure before the throw, because the destructor
            // does not run for an object whose constructor throws.
            if (inSave)
                SaveTransaction::NoteFailure(path, Utf8ToWide(std::strerror(errno)));
            throw FileError(OpenFailure(path));
        }
        NoteWrite();
        size = 0;
        return;
    }
    // Only regular files: opening a FIFO would wait for a writer forever.
    // What the open save transaction wrote for the file is what it holds now.
    handle = platform::os::OpenRegularFile(SaveTransaction::ReadPath(osPath), O_RDONLY);
    if (handle < 0)
        throw FileError(OpenFailure(path));
    struct stat st {};
    // The check looks at the open descriptor, not at the path, so it describes the very file that
    // will be read. The handle is closed by hand because no destructor follows the throw.
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(handle);
        handle = -1;
        throw FileError(OpenFailure(path));
    }
    size = static_cast<uint64_t>(st.st_size);
}

// Comparing exception counts, not just asking whether one is in flight, lets a file that is opened
// and finished during the unwinding of an earlier exception survive: 1 at opening and 1 here is no
// increase.
EngineFile::~EngineFile()
{
    // A file being written while an exception unwinds the stack is incomplete.
    if (mode == Write && std::uncaught_exceptions() > uncaughtAtOpen)
        Discard();
    try {
        // After a Discard that removed a temporary the handle is -1 and this does nothing; for a
        // file written in place, Discard returned early and this closes it. An exception must not
        // leave the destructor, as that would end the program.
        Close();
    } catch (const Error& error) {
        LogErrorW(error.message);
    }
}

// Positional reads leave the descriptor's own offset alone, so several FileBinary objects can
// share one EngineFile. The loop joins partial reads; a result below `count` means end of file, an
// error or a closed handle.
uint32_t EngineFile::ReadAt(uint64_t offset, void* destination, uint32_t count)
{
    uint32_t done = 0;
    auto* out = static_cast<uint8_t*>(destination);
    while (handle >= 0 && done < count) {
        ssize_t got = ::pread(handle, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t EngineFile::WriteAt(uint64_t offset, const void* data, uint32_t count)
{
    uint32_t done = 0;
    const auto* in = static_cast<const uint8_t*>(data);
    while (handle >= 0 && done < count) {
        ssize_t put = ::pwrite(handle, in + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that stores nothing without an error sets no errno, so it is recorded as a
            // full disk. Discard later gives this value to the save transaction as the reason.
            lastError = put < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<uint32_t>(put);
    }
    return done;
}

void EngineFile::Discard()
{
    // Acts only while a temporary exists, which makes a second call harmless and leaves files
    // written in place as they are.
    if (tempOsPath.empty())
        return;
    if (handle >= 0) {
        ::close(handle);
        handle = -1;
    }
    ::unlink(tempOsPath.c_str());
    tempOsPath.clear();
    // A file of a save given up: the save as a whole did not happen.
    if (inSave)
        SaveTransaction::NoteFailure(path, lastError != 0 ? Utf8ToWide(std::strerror(lastError))
                                                          : std::wstring(L"the file was not completed"));
}

void EngineFile::Close()
{
    if (handle < 0)
        return;
    bool ok = true;
    int error = 0;
    // A temporary is synced even without the flag, so that its data reaches the disk before the
    // rename makes it the target.
    if (mode == Write && (flushOnClose == 1 || !tempOsPath.empty())) {
        // EINVAL means that the descriptor does not support syncing, which is not counted as a
        // failed write.
        ok = ::fsync(handle) == 0 || errno == EINVAL;
        if (!ok)
            error = errno;
    }
    // The descriptor is closed in any case, but a close error is kept only if the sync succeeded,
    // so the first cause is the one reported.
    if (::close(handle) != 0 && ok) {
        ok = false;
        error = errno;
    }
    handle = -1;
    if (tempOsPath.empty())
        return;
    std::string temp;
    // The member is emptied before anything can throw, so a later Discard does not try to remove
    // the temporary again.
    temp.swap(tempOsPath);
    if (ok && inSave && SaveTransaction::IsOpen()) {
        // Renamed with the rest of the save at its commit.
        if (!SaveTransaction::Adopt(targetOsPath, temp))
            throw FileError(L"Failed to write '" + path + L"' file");
        return;
    }
    // Rename is not attempted after a failed sync or close, so `error` keeps that cause. A rename
    // failure is picked up from errno before unlink can overwrite it.
    if (!ok || ::rename(temp.c_str(), targetOsPath.c_str()) != 0) {
        if (ok)
            error = errno;
        ::unlink(temp.c_str());
        if (inSave)
            SaveTransaction::NoteFailure(path, Utf8ToWide(std::strerror(error != 0 ? error : EIO)));
        throw FileError(L"Failed to write '" + path + L"' file");
    }
    // The generation already rose at opening. It rises again here because only now does the target
    // have its new content, and a reader that looked in between would otherwise keep stale data.
    NoteWrite();
}

// ---------------------------------------------------------------- FileBinary

FileBinary::FileBinary(const std::wstring& path_, bool writeFlag, uint32_t preloadLimit, bool flushOnClose,
                       bool replaceWhole)
    : path(path_)
{
    OpenDisk(ToOsPath(path_), writeFlag, preloadLimit, flushOnClose, replaceWhole);
}

FileBinary::FileBinary(const std::wstring& path_, const std::string& osPath, bool writeFlag, uint32_t preloadLimit,
                       bool flushOnClose, bool replaceWhole)
    : path(path_)
{
    OpenDisk(osPath, writeFlag, preloadLimit, flushOnClose, replaceWhole);
}

FileBinary::FileBinary(const std::wstring& name, const std::wstring& diskPath, uint32_t preloadLimit, uint32_t size_,
                       const uint8_t* memory, bool ownsMemory, std::shared_ptr<EngineFile> shared,
                       uint32_t baseOffset_, bool flushOnClose)
{
    // The source is chosen in a fixed order: memory first, then a range of a shared file, and the
    // disk only when neither is given.
    if (memory) {
        path = name;
        size = size_;
        if (ownsMemory) {
            // Even an empty entry gets one byte, so that `data` is not null: Read takes a non-null
            // `data` as the sign that the content is in memory.
            ownedData.reset(new uint8_t[size_ ? size_ : 1]);
            if (size_)
                std::memcpy(ownedData.get(), memory, size_);
            data = ownedData.get();
        } else {
            // Memory that is not owned is only pointed to, so it must outlive this object.
            data = memory;
        }
        sharedFile = true;
        return;
    }
    if (shared) {
        path = name;
        size = size_;
        baseOffset = baseOffset_;
        sharedFile = true;
        file = std::move(shared);
        // Within the preload limit the entry counts as held in memory; its
        // bytes are fetched on first use (see pendingLoad).
        pendingLoad = size <= preloadLimit;
        return;
    }
    path = diskPath;
    OpenDisk(ToOsPath(diskPath), false, preloadLimit, flushOnClose, false);
}

std::unique_ptr<FileBinary> FileBinary::FromMemory(const std::wstring& name, const void* bytes, std::size_t count)
{
    // Gives a null pointer with a count of 0 an address to use, because the constructor picks its
    // memory branch by a non-null pointer and would otherwise try to open a disk file.
    static const uint8_t empty = 0;
    uint32_t size = static_cast<uint32_t>(std::min<std::size_t>(count, 0xFFFFFFFFu));
    const auto* memory = bytes ? static_cast<const uint8_t*>(bytes) : &empty;
    return std::make_unique<FileBinary>(name, std::wstring(), 0, size, memory, true, nullptr, 0, false);
}

void FileBinary::OpenDisk(const std::string& osPath, bool writeFlag, uint32_t preloadLimit, bool flushOnClose,
                          bool replaceWhole)
{
    write = writeFlag;
    uncaughtAtOpen = std::uncaught_exceptions();
    file = std::make_shared<EngineFile>(path, osPath, writeFlag ? EngineFile::Write : EngineFile::Read,
                                        flushOnClose ? 1 : 0, replaceWhole);
    size = file->size;
    if (!write && size > MaxSize) {
        file.reset();
        throw FileError(L"File '" + path + L"' is too large");
    }
    // A small file is read at once and its handle closed; a larger one keeps the handle and is
    // read piece by piece. A file being written is not preloaded.
    if (!write && size <= preloadLimit)
        LoadWhole(preloadLimit);
}

void FileBinary::LoadWhole(uint32_t)
{
    // Not value-initialised: the read fills every byte or the open fails.
    ownedData.reset(new uint8_t[size ? size : 1]);
    const uint32_t got = size ? file->ReadAt(baseOffset, ownedData.get(), static_cast<uint32_t>(size)) : 0;
    // A short read here means the file shrank under us: the same failure as
    // a short Read.
    if (got != size)
        throw FileError(L"Failed to read " + UIntToWString(size) + L" bytes from '" + path + L"' file");
    data = ownedData.get();
    file.reset();
    sharedFile = false;
    baseOffset = 0;
}

bool FileBinary::LoadPending() const
{
    // Cleared before the attempt, so loading is tried once: if it fails, later reads go to the
    // shared handle directly.
    pendingLoad = false;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    const uint32_t got = size ? file->ReadAt(baseOffset, bytes.get(), static_cast<uint32_t>(size)) : 0;
    // A short read keeps the entry on the pack's handle, where reads report
    // it as usual.
    if (got != size)
        return false;
    // The members change only after a complete read. Dropping `file` gives up this object's share
    // of the pack; the other holders keep it open.
    ownedData = std::move(bytes);
    data = ownedData.get();
    file.reset();
    sharedFile = false;
    baseOffset = 0;
    return true;
}

const uint8_t* FileBinary::GetData() const
{
    if (pendingLoad)
        LoadPending();
    return data;
}

const std::shared_ptr<EngineFile>& FileBinary::GetHandle() const
{
    static const std::shared_ptr<EngineFile> none;
    // A pending entry shows no handle, just as it will once loaded. The static empty pointer
    // exists because a reference is returned.
    return pendingLoad ? none : file;
}

FileBinary::~FileBinary()
{
    try {
        Close(false);
    } catch (const Error& error) {
        LogErrorW(error.message);
    }
}

// With `raise` set, as from Commit, a failed flush discards the file and the exception goes on to
// the caller. Without it, as from the destructor, the failure is only marked and the file is
// discarded below. A second call finds no file and does nothing.
void FileBinary::Close(bool raise)
{
    // Deleted while an exception unwinds the stack: the writer did not finish.
    if (write && !raise && std::uncaught_exceptions() > uncaughtAtOpen)
        failed = true;
    if (write && file) {
        if (!failed) {
            try {
                Flush();
            } catch (const Error&) {
                failed = true;
                if (raise) {
                    file->Discard();
                    file.reset();
                    throw;
                }
            }
        }
        if (failed)
            file->Discard();
        // Moved out first so that the member is already empty if Close throws; the destructor then
        // does not try to finish the same file again.
        std::shared_ptr<EngineFile> own = std::move(file);
        file.reset();
        own->Close();
    }
    file.reset();
}

void FileBinary::Commit() { Close(true); }

// The buffered bytes are dropped as well, so no later Flush can write them. Any further non-empty
// Write is refused because the file is gone.
void FileBinary::Discard()
{
    failed = true;
    bufferFill = 0;
    if (write && file) {
        file->Discard();
        file.reset();
    }
}

// The caller picks the error style: with `bytesRead` a short read is reported as a count, without
// it the read throws. With size 10 and position 8, asking for one element of 4 bytes copies 2,
// moves to 10 and then throws or reports 2.
void FileBinary::Read(uint32_t elementSize, void* destination, uint32_t count, uint32_t* bytesRead)
{
    if (elementSize == 0 || count == 0) {
        if (bytesRead)
            *bytesRead = 0;
        return;
    }
    // Multiplied in 64 bits, since 4 x 2^30 would wrap to 0 in 32 bits and pass as a complete
    // read.
    uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    const uint64_t left = position < size ? size - position : 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(wanted, left));
    if (n > 0) {
        // A deferred entry read to its end goes straight into the caller's
        // buffer; any other read loads it first.
        if (pendingLoad && n != left)
            LoadPending();
        if (data) {
            std::memcpy(destination, data + position, n);
        } else if (file) {
            n = file->ReadAt(baseOffset + position, destination, n);
        } else {
            n = 0;
        }
    }
    position += n;
    if (bytesRead) {
        *bytesRead = n;
    } else if (n < wanted) {
        throw FileError(L"Failed to read " + std::to_wstring(wanted) + L" bytes from '" + path + L"' file");
    }
}

// `position` counts only bytes already passed to the file; those waiting in the buffer lie between
// it and position + bufferFill. Code that needs the true position or size therefore has to flush
// first.
void FileBinary::Write(const void* bytes, uint32_t elementSize, uint32_t count, uint32_t* bytesWritten)
{
    if (count == 0 || elementSize == 0) {
        if (bytesWritten)
            *bytesWritten = 0;
        return;
    }
    uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    // The file never grows past what GetSize can state.
    const uint64_t end = position + bufferFill;
    // The order of the tests matters: once `end` is known not to exceed MaxSize, the subtraction
    // cannot wrap, and no sum that might overflow is needed.
    if (!write || !file || end > MaxSize || wanted > MaxSize - end) {
        if (bytesWritten) {
            *bytesWritten = 0;
            return;
        }
        throw FileError(L"Failed to write " + std::to_wstring(wanted) + L" bytes from '" + path + L"' file");
    }
    uint32_t n = static_cast<uint32_t>(wanted);
    // A caller that asks for the written count goes past the buffer, because a buffered write
    // cannot yet say how much the file accepted.
    if (writeBuffer && n <= BufferedWriteLimit && !bytesWritten) {
        if (bufferFill + n > WriteBufferSize)
            Flush();
        std::memcpy(writeBuffer.get() + bufferFill, bytes, n);
        bufferFill += n;
        return;
    }
    // Earlier buffered bytes must go out first, or this block would land at their offset.
    Flush();
    WriteThrough(static_cast<const uint8_t*>(bytes), n, bytesWritten, true);
}

// Flush passes false for `showCallback` because it has already shown the bytes, so the callback
// sees each block once, before it is written.
void FileBinary::WriteThrough(const uint8_t* bytes, uint32_t count, uint32_t* bytesWritten, bool showCallback)
{
    if (showCallback && flushCallback && flushCallback->enabled)
        flushCallback->OnFlush(bytes, count);
    uint32_t done = file ? file->WriteAt(position, bytes, count) : 0;
    position += done;
    // Overwriting earlier bytes after a Seek must not shrink the size, so it only grows.
    size = std::max(size, position);
    if (bytesWritten) {
        *bytesWritten = done;
    } else if (done < count) {
        // Makes Close discard the file even if the caller swallows the exception. A caller that
        // passed `bytesWritten` gets the short count and decides for itself.
        failed = true;
        throw FileError(L"Failed to write " + UIntToWString(count) + L" bytes from '" + path + L"' file");
    }
}

void FileBinary::Flush()
{
    if (!writeBuffer || bufferFill == 0)
        return;
    if (flushCallback && flushCallback->enabled)
        flushCallback->OnFlush(writeBuffer.get(), bufferFill);
    uint32_t fill = bufferFill;
    // Emptied before the write, so that bytes whose write failed are not sent a second time by a
    // later Flush or Close.
    bufferFill = 0;
    WriteThrough(writeBuffer.get(), fill, nullptr, false);
}

// Origin 0 counts from the start, 1 backwards from the end and 2 from the current position. With
// size 100, (1, 10) goes to 90, while (1, 150) goes to 0 and returns false. Any other target
// outside the file, even a negative one, goes to the end and returns false. Position equal to size
// is allowed.
bool FileBinary::Seek(int32_t origin, int64_t distance)
{
    Flush();
    bool result = true;
    int64_t target = position;
    if (origin == 0) {
        target = distance;
    } else if (origin == 1) {
        if (distance > static_cast<int64_t>(size)) {
            target = 0;
            result = false;
        } else {
            target = static_cast<int64_t>(size) - distance;
        }
    } else if (origin == 2) {
        target = static_cast<int64_t>(position) + distance;
    }
    if (target < 0 || target > static_cast<int64_t>(size)) {
        target = size;
        result = false;
    }
    position = static_cast<uint64_t>(target);
    return result;
}

// On a file being written this query writes out the buffer, so it can throw like a write.
uint32_t FileBinary::GetSize()
{
    Flush();
    return static_cast<uint32_t>(size);
}

uint32_t FileBinary::GetPosition()
{
    Flush();
    return static_cast<uint32_t>(position);
}

uint32_t FileBinary::GetRemaining()
{
    Flush();
    return static_cast<uint32_t>(position < size ? size - position : 0);
}

// Calling this again keeps the waiting bytes and only swaps the callback, which may be null. The
// callback is not owned and must live until the last flush, which may come from the destructor.
void FileBinary::AttachWriteBuffer(FlushWriteBufferCallbackBase* callback)
{
    if (!writeBuffer) {
        writeBuffer = std::make_unique<uint8_t[]>(WriteBufferSize);
        bufferFill = 0;
    }
    flushCallback = callback;
}

// ---------------------------------------------------------------- values

namespace {

// Builds the value by shifts, so the result does not depend on the byte order of the machine:
// bytes 34 12 (hex) give 0x1234. A float is assembled as a 32-bit integer and its bits are copied
// over unchanged. A short read throws, as no count is asked for.
template <class T>
T ReadLE(FileBinary& file)
{
    uint8_t bytes[sizeof(T)];
    file.Read(sizeof(T), bytes, 1);
    std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, uint32_t, T>> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<decltype(value)>(static_cast<decltype(value)>(bytes[i]) << (8 * i));
    T out;
    std::memcpy(&out, &value, sizeof(T));
    return out;
}

template <class T>
void WriteLE(FileBinary& file, T in)
{
    std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, uint32_t, T>> value = 0;
    std::memcpy(&value, &in, sizeof(T));
    uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    file.Write(bytes, sizeof(T), 1);
}

std::wstring FormatError(const FileBinary& file) { return L"Incorrect '" + file.GetPath() + L"' file format"; }

} // namespace

uint8_t ReadU8(FileBinary& file) { return ReadLE<uint8_t>(file); }
uint16_t ReadU16(FileBinary& file) { return ReadLE<uint16_t>(file); }
uint32_t ReadU32(FileBinary& file) { return ReadLE<uint32_t>(file); }
int32_t ReadI32(FileBinary& file) { return ReadLE<int32_t>(file); }
float ReadF32(FileBinary& file) { return ReadLE<float>(file); }
float ReadFiniteF32(FileBinary& file)
{
    const float value = ReadLE<float>(file);
    if (!std::isfinite(value))
        throw FileError(L"Incorrect '" + file.GetPath() + L"' file format: a value that is not a finite number");
    return value;
}
// Any non-zero byte reads as true, while WriteBool stores only 0 or 1.
void ReadBool(FileBinary& file, bool& value) { value = ReadU8(file) != 0; }
bool ReadBool(FileBinary& file) { return ReadU8(file) != 0; }
void WriteU8(FileBinary& file, uint8_t value) { WriteLE(file, value); }
void WriteU16(FileBinary& file, uint16_t value) { WriteLE(file, value); }
void WriteU32(FileBinary& file, uint32_t value) { WriteLE(file, value); }
void WriteI32(FileBinary& file, int32_t value) { WriteLE(file, value); }
void WriteF32(FileBinary& file, float value) { WriteLE(file, value); }
void WriteBool(FileBinary& file, bool value) { WriteU8(file, value ? 1 : 0); }

// The count byte includes the terminating zero: "abc" is stored as 4, the three letters and 0. The
// text ends at its first zero byte. The limit is 254 because 255 characters would need a count of
// 256, which wraps to 0 in a byte.
void WriteCountedString(FileBinary& file, const std::string& text)
{
    std::size_t length = std::min(text.size(), std::strlen(text.c_str()));
    if (length > 254)
        throw FileError(L"Failed to write " + UIntToWString(static_cast<uint32_t>(length + 2)) + L" bytes from '" +
                        file.GetPath() + L"' file");
    uint8_t count = static_cast<uint8_t>(length + 1);
    WriteU8(file, count);
    file.Write(text.c_str(), 1, count);
}

std::string ReadCountedString(FileBinary& file)
{
    uint8_t count = ReadU8(file);
    if (count == 0)
        return std::string();
    // A count byte is at most 255, so the buffer holds any of them. The text may end before the
    // count does, or lack its zero entirely.
    char bytes[256];
    file.Read(1, bytes, count);
    std::size_t length = 0;
    while (length < count && bytes[length] != '\0')
        ++length;
    // The writer keeps a byte for the terminator, so it stores at most 254:
    // a longer text read here could never be written back.
    if (length > 254)
        throw FileError(FormatError(file));
    return std::string(bytes, length);
}

void ReadStringArray(FileBinary& file, std::string* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ReadCountedString(file);
}

// The stored length leaves out the zero. With 4 bytes remaining, a length of 4 is refused since 5
// would be needed. The text is then cut at its first zero byte, even if that comes before the
// stated length.
void ReadString32(FileBinary& file, std::string& text)
{
    uint32_t length = ReadU32(file);
    // The text and its zero must lie inside the file: this also rules out
    // the wrap of length + 1 and huge allocations from a damaged length.
    if (length >= file.GetRemaining())
        throw FileError(FormatError(file));
    std::string bytes(length + 1, '\0');
    file.Read(1, bytes.data(), length + 1);
    text.assign(bytes.c_str());
}

std::string ReadString32(FileBinary& file)
{
    std::string text;
    ReadString32(file, text);
    return text;
}

void WriteString32(FileBinary& file, const std::string& text)
{
    std::size_t length = std::strlen(text.c_str());
    WriteU32(file, static_cast<uint32_t>(length));
    file.Write(text.c_str(), 1, static_cast<uint32_t>(length + 1));
}

namespace {

// The two zero bytes form the UTF-16 terminator, which the callers leave out of `length`.
void WriteUnits(FileBinary& file, const std::wstring& text, std::size_t length)
{
    std::string bytes;
    AppendUtf16LE(bytes, text.substr(0, length));
    bytes.push_back('\0');
    bytes.push_back('\0');
    file.Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()));
}

std::wstring ReadUnits(FileBinary& file, uint32_t units)
{
    if (units == 0)
        return std::wstring();
    // Checked in 64 bits and before the allocation: doubling 0x80000000 units in 32 bits would
    // give 0 and pass.
    if (static_cast<uint64_t>(units) * 2 > file.GetRemaining())
        throw FileError(FormatError(file));
    std::vector<uint8_t> bytes(static_cast<std::size_t>(units) * 2);
    file.Read(2, bytes.data(), units);
    std::wstring text = Utf16LEToWide(bytes.data(), units);
    std::size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos)
        text.resize(zero);
    return text;
}

std::size_t WideLength(const std::wstring& text)
{
    std::size_t zero = text.find(L'\0');
    return zero == std::wstring::npos ? text.size() : zero;
}

} // namespace

void WriteWideString32(FileBinary& file, const std::wstring& text)
{
    std::size_t length = WideLength(text);
    WriteU32(file, static_cast<uint32_t>(length));
    WriteUnits(file, text, length);
}

std::wstring ReadWideString32(FileBinary& file)
{
    uint32_t length = ReadU32(file);
    // Keeps length + 1 from wrapping: 0xFFFFFFFF would become 0 units and read as an empty string
    // instead of a damaged file.
    if (length >= 0x7FFFFFFFu)
        throw FileError(FormatError(file));
    return ReadUnits(file, length + 1);
}

// The count is in 16-bit units with the terminator included: "hi" is stored as 3 followed by 6
// bytes. The size in the error message is the count byte plus 2 x (length + 1), hence 2 x length +
// 3.
void WriteCountedWideString(FileBinary& file, const std::wstring& text)
{
    std::size_t length = WideLength(text);
    if (length > 254)
        throw FileError(L"Failed to write " + UIntToWString(static_cast<uint32_t>(2 * length + 3)) +
                        L" bytes from '" + file.GetPath() + L"' file");
    WriteU8(file, static_cast<uint8_t>(length + 1));
    WriteUnits(file, text, length);
}

std::wstring ReadCountedWideString(FileBinary& file)
{
    std::wstring text = ReadUnits(file, ReadU8(file));
    // As with narrow counted strings: what the writer could not store back
    // is not read.
    if (text.size() > 254)
        throw FileError(FormatError(file));
    return text;
}

} // namespace VelkorEngine
