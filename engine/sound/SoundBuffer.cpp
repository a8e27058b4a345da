/*
 * Turns a sound file into PCM chunks for the back end. OpenReader picks a reader and copies its
 * format; from then on the data goes from the reader through ReadChunk into the scratch block,
 * where AcceptChunk and QueueChunk pass it to the back end. Prepare has to come first, since the
 * sizes, the streaming flag and the byte rate are zero before it. Update then refills the finished
 * chunks of a stream, and RefillFromStartTime fills the block again from a chosen time. A file
 * that fails to load ends as a logged error and a silent reader.
 */
#include "engine/sound/SoundBuffer.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

// ------------------------------------------------------------ reader base

namespace {
std::unique_ptr<FileBinary> OpenThroughFileManager(const std::string& name)
{
    if (FileManager::instance == nullptr)
        throw FileError(L"Failed to open '" + ToWide(name) + L"' file");
    return FileManager::instance->OpenFile(name, SoundFileReader::PreloadLimit, false);
}
} // namespace

SoundFileReader::SoundFileReader(const std::string& name)
    : fileName(name), openName(name), file(OpenThroughFileManager(name))
{
}

SoundFileReader::SoundFileReader(const std::string& name, std::unique_ptr<FileBinary> f)
    : fileName(name), openName(name), file(std::move(f))
{
}

SoundFileReader::~SoundFileReader() = default;

FileError SoundFileReader::LoadError(const char* reason) const
{
    return FileError(L"Failed to load '" + ToWide(openName) + L"' sound file - " + ToWide(reason));
}

// ------------------------------------------------------------ silence

SoundFileReaderEMP::SoundFileReaderEMP() : SoundFileReader(std::string(), nullptr)
{
    dataSize = 8;
    channels = 1;
    bitsPerSample = 8;
    sampleRate = 22050;
}

void SoundFileReaderEMP::Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended)
{
    uint32_t n = std::min(length, dataSize - std::min(position, dataSize));
    std::memset(buffer, 0x80, n);
    position += n;
    delivered = n;
    ended = length == 0 || position >= dataSize;
}

// ------------------------------------------------------------ WAV

SoundFileReaderWAV::SoundFileReaderWAV(const std::string& name) : SoundFileReader(name) { Parse(); }

SoundFileReaderWAV::SoundFileReaderWAV(const std::string& name, std::unique_ptr<FileBinary> f)
    : SoundFileReader(name, std::move(f))
{
    Parse();
}

// Walks the chunks twice, once for the format and once for the data, so the two may come in either
// order. A failed check throws, and since the constructors call this, a reader that exists has a
// valid format.
void SoundFileReaderWAV::Parse()
{
    if (!file)
        throw LoadError("no RIFF header");
    FileBinary& f = *file;
    f.Seek(0, 0);
    uint32_t riff = ReadU32(f);
    uint32_t riffSize = ReadU32(f);
    uint32_t wave = ReadU32(f);
    if (riff != 0x46464952u || riffSize == 0 || wave != 0x45564157u)
        throw LoadError("no RIFF header");
    const uint64_t size = f.GetSize();

    // Chunks are followed by a pad byte when their size is odd.
    auto skipTo = [&](uint64_t target) {
        if (target > size)
            return false;
        f.Seek(0, int64_t(target));
        return true;
    };
    // A chunk of 5 bytes takes up 6. The sum is 64 bits wide so that a size of 0xFFFFFFFF does not
    // wrap to 0.
    auto padded = [](uint32_t chunkSize) { return uint64_t(chunkSize) + (chunkSize & 1u); };

    // Format.
    f.Seek(0, 12);
    bool found = false;
    while (!found) {
        if (f.GetPosition() >= size)
            throw LoadError("no format chunk");
        uint32_t id = ReadU32(f);
        uint32_t chunkSize = ReadU32(f);
        uint64_t body = f.GetPosition();
        if (id == 0x20746D66u && chunkSize >= 16) { // "fmt "
            uint16_t tag = ReadU16(f);
            uint16_t chans = ReadU16(f);
            uint32_t rate = ReadU32(f);
            ReadU32(f); // byte rate
            ReadU16(f); // block align
            uint16_t bits = ReadU16(f);
            if (tag != 1 || chans < 1 || chans > 2 || (bits != 8 && bits != 16) || rate == 0)
                throw LoadError("no format chunk");
            channels = chans;
            sampleRate = rate;
            bitsPerSample = bits;
            found = true;
        }
        if (!skipTo(body + padded(chunkSize)))
            throw LoadError("no format chunk");
    }

    // Data.
    f.Seek(0, 12);
    for (;;) {
        uint32_t id = ReadU32(f);
        uint32_t chunkSize = ReadU32(f);
        uint64_t body = f.GetPosition();
        if (id == 0x61746164u) { // "data"
            dataOffset = uint32_t(body);
            // What the file does not hold cannot be delivered.
            dataSize = uint32_t(std::min<uint64_t>(chunkSize, size - body));
            bytesRemaining = dataSize;
            break;
        }
        if (!skipTo(body + padded(chunkSize)))
            throw LoadError("no data chunk");
    }
}

void SoundFileReaderWAV::Rewind()
{
    bytesRemaining = dataSize;
    file->Seek(0, dataOffset);
}

void SoundFileReaderWAV::Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended)
{
    delivered = 0;
    if (length == 0) {
        ended = true;
        return;
    }
    uint32_t n = std::min(length, bytesRemaining);
    uint32_t got = 0;
    if (n > 0)
        file->Read(1, buffer, n, &got);
    delivered = got;
    // The file gave less than it promised, so the rest is written off and the caller sees the end
    // instead of asking again.
    if (got < n)
        bytesRemaining = 0;
    else
        bytesRemaining -= got;
    ended = bytesRemaining == 0;
}

// ------------------------------------------------------------ Ogg Vorbis

struct SoundOggDecoder {
    OggVorbis_File file{};
};

namespace {

// Answers bytes, while the fread-like contract counts items; the two agree because vorbisfile asks
// with an item size of 1.
size_t OggRead(void* ptr, size_t size, size_t count, void* source)
{
    auto* file = static_cast<FileBinary*>(source);
    uint64_t wanted = uint64_t(size) * count;
    if (wanted == 0)
        return 0;
    uint32_t got = 0;
    file->Read(1, ptr, uint32_t(std::min<uint64_t>(wanted, 0x7FFFFFFF)), &got);
    return got;
}

// The file's Seek uses other codes: 0 for the start, 1 for the end, 2 for the current position.
// From the end it counts backwards, so an offset of -100 is passed as 100.
int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<FileBinary*>(source);
    bool ok;
    if (whence == SEEK_SET)
        ok = file->Seek(0, offset);
    else if (whence == SEEK_CUR)
        ok = file->Seek(2, offset);
    else if (whence == SEEK_END)
        ok = file->Seek(1, -offset);
    else
        return -1;
    // A position outside the file is refused rather than clamped silently.
    return ok ? 0 : -1;
}

// The reader owns the file and opens a decoder on it again after Close, so ov_clear must not close
// it.
int OggClose(void*) { return 0; }

long OggTell(void* source)
{
    auto* file = static_cast<FileBinary*>(source);
    file->Flush();
    return long(file->GetPosition());
}

} // namespace

SoundFileReaderOGG::SoundFileReaderOGG(const std::string& name) : SoundFileReader(name) { Init(); }

SoundFileReaderOGG::SoundFileReaderOGG(const std::string& name, std::unique_ptr<FileBinary> f)
    : SoundFileReader(name, std::move(f))
{
    Init();
}

SoundFileReaderOGG::~SoundFileReaderOGG() { Close(); }

// Opens the decoder only to learn the format and length, then closes it; a later Read, Rewind or
// SeekTime opens it again.
void SoundFileReaderOGG::Init()
{
    bitsPerSample = 16;
    if (!file)
        throw LoadError("incorrect format");
    Open();
    if (!decoder)
        throw LoadError("incorrect format");
    vorbis_info* info = ov_info(&decoder->file, -1);
    ogg_int64_t samples = ov_pcm_total(&decoder->file, -1);
    if (info == nullptr || samples == OV_EINVAL || samples < 0 || info->channels < 1 || info->rate < 1) {
        // The destructor does not run when a constructor throws, so the decoder's memory has to be
        // freed here.
        Close();
        throw LoadError("incorrect format");
    }
    sampleRate = uint32_t(info->rate);
    channels = uint32_t(info->channels);
    // The total counts samples per channel, each 2 bytes wide: 1,000,000 in stereo make 4,000,000
    // bytes. A result too large for 32 bits is capped.
    uint64_t bytes = uint64_t(samples) * channels * 2;
    dataSize = uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
    Close();
}

// A failure shows only as a null decoder, which callers have to test. On an open decoder this just
// goes back to the start.
void SoundFileReaderOGG::Open()
{
    if (decoder) {
        Rewind();
        return;
    }
    file->Flush();
    // An earlier decoder leaves the file at an arbitrary position, and the new one must begin with
    // the headers.
    file->Seek(0, 0);
    auto state = std::make_unique<SoundOggDecoder>();
    ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    if (ov_open_callbacks(file.get(), &state->file, nullptr, -1, callbacks) < 0)
        return; // vorbisfile has already released what it set up
    decoder = std::move(state);
}

void SoundFileReaderOGG::Close()
{
    if (decoder) {
        ov_clear(&decoder->file);
        decoder.reset();
    }
}

void SoundFileReaderOGG::Rewind()
{
    if (!decoder) {
        Open();
        return;
    }
    ov_pcm_seek(&decoder->file, 0);
}

void SoundFileReaderOGG::Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended)
{
    delivered = 0;
    ended = false;
    if (length == 0) {
        ended = true;
        return;
    }
    if (!decoder)
        Open();
    if (!decoder) {
        ended = true;
        return;
    }
    char* out = static_cast<char*>(buffer);
    int errorsInRow = 0;
    // One ov_read call gives at most one packet's worth of data, often far less than asked, so the
    // loop goes on until the buffer is full. When the data ends exactly with the buffer, the end
    // shows only at the next call, which delivers nothing.
    while (delivered < length) {
        int link = 0;
        int ask = int(std::min<uint32_t>(length - delivered, 0x10000));
        long result = ov_read(&decoder->file, out + delivered, ask, 0, 2, 1, &link);
        if (result == 0) {
            ended = true;
            break;
        }
        if (result < 0) {
            // A gap in the stream: decoding goes on, but a file that keeps
            // failing is treated as ended.
            if (++errorsInRow >= MaxReadErrorsInRow) {
                ended = true;
                break;
            }
            continue;
        }
        errorsInRow = 0;
        delivered += uint32_t(result);
    }
}

// A time at or past the end is refused: with 12 seconds in total, 11.9 is sought and 12 gives
// false.
bool SoundFileReaderOGG::SeekTime(float seconds)
{
    if (!decoder)
        Open();
    if (!decoder)
        return false;
    double total = ov_time_total(&decoder->file, -1);
    if (total > double(seconds))
        return ov_time_seek(&decoder->file, double(seconds)) == 0;
    return false;
}

float SoundFileReaderOGG::GetTime()
{
    if (!decoder)
        return 0.0f;
    return float(ov_time_tell(&decoder->file));
}

// ------------------------------------------------------------ buffer

SoundBuffer::SoundBuffer(const std::string& name, uint8_t* scratchBlock, int32_t flag)
    : fileName(name), scratch(scratchBlock), creationFlag(flag != 0 ? 1 : 0)
{
}

SoundBuffer::~SoundBuffer() = default;

void SoundBuffer::ReleaseReader() { reader.reset(); }

void SoundBuffer::OpenReader()
{
    if (reader)
        return;
    if (fileName.empty()) {
        reader = std::make_unique<SoundFileReaderEMP>();
    } else {
        std::size_t dot = fileName.rfind('.');
        // The comparison is case-sensitive, so only lower-case wav and ogg are recognised.
        std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
        try {
            if (dot != std::string::npos && extension == "wav")
                reader = std::make_unique<SoundFileReaderWAV>(fileName);
            else if (dot != std::string::npos && extension == "ogg")
                reader = std::make_unique<SoundFileReaderOGG>(fileName);
            else
                LogErrorW(L"Failed to load '" + ToWide(fileName) + L"' sound file - unknown type");
        } catch (const FileError& error) {
            LogErrorW(error.message);
        }
        if (!reader)
            reader = std::make_unique<SoundFileReaderEMP>();
    }
    dataSize = reader->dataSize;
    sampleRate = reader->sampleRate;
    bitsPerSample = reader->bitsPerSample;
    channels = reader->channels;
    // The block holds 2,359,296 bytes, about 13.4 seconds of 16-bit stereo at 44100 Hz. Longer
    // data has to stream through it chunk by chunk.
    streaming = dataSize > ScratchSize ? 1 : 0;
    bytesPerSecond = float(channels * bitsPerSample * sampleRate / 8);
    duration = bytesPerSecond > 0.0f ? float(dataSize) / bytesPerSecond : 0.0f;
}

void SoundBuffer::Prepare(bool flag)
{
    OpenReader();
    if (streaming)
        creationFlag = 0;
    // Start comes after OpenReader, which sets the format and the streaming flag, and before the
    // reset below, which has the last word on the loop and state of a stream.
    Start(flag);
    if (!flag && streaming) {
        loop = 0;
        state = 0;
    }
}

bool SoundBuffer::ReadChunk(uint8_t* out, uint32_t count)
{
    uint32_t filled = 0;
    bool ended = false;
    if (reader)
        reader->Read(out, count, filled, ended);
    bool ranOut = false;
    if (streaming && loop) {
        // A short remainder is filled from the start again: with 10000 bytes read for a chunk of
        // 49152, the rewound reader gives the other 39152. A reader that gives nothing after a
        // rewind ends the loop, which would otherwise never finish.
        while (filled < count && reader) {
            reader->Rewind();
            uint32_t more = 0;
            reader->Read(out + filled, count - filled, more, ended);
            if (more == 0) {
                ranOut = true;
                break;
            }
            filled += more;
        }
    } else if (filled < count) {
        ranOut = true;
    }
    // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0.
    if (filled < count)
        std::memset(out + filled, bitsPerSample == 8 ? 0x80 : 0x00, count - filled);
    return ranOut;
}

// True tells the caller to queue the chunk. A stream queues even a chunk padded with silence;
// otherwise a chunk that ran short counts as the end.
bool SoundBuffer::FillChunk(uint32_t byteCount, uint32_t chunkIndex)
{
    byteCount = std::min(byteCount, ChunkSize);
    bool ranOut = ReadChunk(Chunk(chunkIndex), byteCount);
    // The manager passes one scratch block for all its buffers, so the chunk's bytes last only
    // until another buffer fills it.
    if (!AcceptChunk(chunkIndex % ChunkCount, byteCount))
        return false;
    return streaming || !ranOut;
}

// The start time is used once: each path that passes the first check sets it back to zero.
bool SoundBuffer::RefillFromStartTime()
{
    if (startTime <= 0.0001f)
        return true;
    secondsHandedOver = startTime;
    if (!reader) {
        startTime = 0.0f;
        return false;
    }
    reader->Rewind();
    if (!reader->SeekTime(startTime)) {
        startTime = 0.0f;
        return false;
    }
    for (uint32_t i = 0; i < ChunkCount; ++i) {
        bool ranOut = ReadChunk(Chunk(i), ChunkSize);
        if (!AcceptChunk(i, ChunkSize) || ranOut) {
            startTime = 0.0f;
            return false;
        }
        QueueChunk(i);
    }
    startTime = 0.0f;
    return true;
}

void SoundBuffer::Update()
{
    if (streaming && state == 2) {
        std::vector<uint32_t> finished;
        GetFinishedChunks(finished);
        for (uint32_t index : finished)
            if (FillChunk(ChunkSize, index))
                QueueChunk(index);
        // Each finished chunk counts in full: two of them at 176,400 bytes per second add 98,304 /
        // 176,400, about 0.56 seconds. Sound adds the back end's position to this sum.
        if (bytesPerSecond > 0.0f)
            secondsHandedOver += float(finished.size()) * float(ChunkSize) / bytesPerSecond;
    }
    currentTime = GetBackEndPosition();
}

} // namespace VelkorEngine
