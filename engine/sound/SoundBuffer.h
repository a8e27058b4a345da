#pragma once
// The engine's own decoding path: readers of WAV and Ogg Vorbis files (and a
// silent stand-in for anything unreadable), and the buffer that feeds a
// reader's PCM data to the back end in chunks of 0xC000 bytes.
#include "engine/files/FileBinary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class SoundFileReader {
public:
    static constexpr uint32_t PreloadLimit = 0x200000;

    // Opens the file through the file manager; FileError when it is missing.
    explicit SoundFileReader(const std::string& fileName);
    // A reader over a file already open (named `fileName`).
    SoundFileReader(const std::string& fileName, std::unique_ptr<FileBinary> file);
    virtual ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Rewind() = 0;
    virtual void Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended) = 0;
    virtual bool SeekTime(float seconds) = 0;
    virtual float GetTime() = 0;

    std::string fileName;
    std::string openName;
    std::unique_ptr<FileBinary> file;
    uint32_t dataSize = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t sampleRate = 0;

protected:
    // "Failed to load '" + name + "' sound file - " + reason
    FileError LoadError(const char* reason) const;
};

// Eight bytes of 8-bit silence at 22050 Hz.
class SoundFileReaderEMP : public SoundFileReader {
public:
    SoundFileReaderEMP();
    void Open() override { Rewind(); }
    void Close() override {}
    void Rewind() override { position = 0; }
    void Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended) override;
    bool SeekTime(float) override { return false; }
    float GetTime() override { return 0.0f; }

    uint32_t position = 0;
};

// RIFF/WAVE PCM, 8 or 16 bits, one or two channels.
class SoundFileReaderWAV : public SoundFileReader {
public:
    explicit SoundFileReaderWAV(const std::string& fileName);
    SoundFileReaderWAV(const std::string& fileName, std::unique_ptr<FileBinary> file);
    void Open() override { Rewind(); }
    void Close() override {}
    void Rewind() override;
    void Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended) override;
    bool SeekTime(float) override { return false; }
    float GetTime() override { return 0.0f; }

    uint32_t dataOffset = 0;
    uint32_t bytesRemaining = 0;

private:
    void Parse();
};

struct SoundOggDecoder; // the decoder state, kept out of this header

// Ogg Vorbis, decoded to 16-bit little-endian PCM.
class SoundFileReaderOGG : public SoundFileReader {
public:
    // How many failed decoder reads in a row a read accepts (holes in the
    // stream) before it treats the data as ended.
    static constexpr int MaxReadErrorsInRow = 32;

    explicit SoundFileReaderOGG(const std::string& fileName);
    SoundFileReaderOGG(const std::string& fileName, std::unique_ptr<FileBinary> file);
    ~SoundFileReaderOGG() override;
    void Open() override;
    void Close() override;
    void Rewind() override;
    void Read(void* buffer, uint32_t length, uint32_t& delivered, bool& ended) override;
    bool SeekTime(float seconds) override;
    float GetTime() override;

    bool IsDecoderOpen() const { return decoder != nullptr; }

private:
    void Init();
    std::unique_ptr<SoundOggDecoder> decoder;
};

class SoundBuffer {
public:
    static constexpr uint32_t ChunkSize = 0xC000;
    static constexpr uint32_t ChunkCount = 48;
    static constexpr uint32_t ScratchSize = ChunkSize * ChunkCount; // 0x240000

    SoundBuffer(const std::string& fileName, uint8_t* scratch, int32_t creationFlag);
    virtual ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    virtual void Update();
    virtual void ReleaseReader();
    virtual void Prepare(bool flag);
    // The back end's side.
    virtual void Start(bool flag) = 0;
    virtual void ReleaseBackEnd() = 0;
    virtual bool AcceptChunk(uint32_t chunkIndex, uint32_t byteCount) = 0;
    virtual void QueueChunk(uint32_t chunkIndex) = 0;
    virtual void GetFinishedChunks(std::vector<uint32_t>& out) = 0;
    virtual float GetBackEndPosition() = 0;

    // Picks the reader by extension; anything unreadable becomes silence.
    void OpenReader();
    bool FillChunk(uint32_t byteCount, uint32_t chunkIndex);
    bool RefillFromStartTime();

    uint8_t* Chunk(uint32_t index) const { return scratch + std::size_t(index % ChunkCount) * ChunkSize; }

    std::string fileName;
    uint32_t dataSize = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
    uint8_t streaming = 0;
    uint8_t loop = 0;
    std::unique_ptr<SoundFileReader> reader;
    uint8_t* scratch = nullptr;
    int32_t state = 0;
    uint8_t creationFlag = 0;
    float bytesPerSecond = 0.0f;
    float secondsHandedOver = 0.0f;
    float duration = 0.0f;
    float currentTime = 0.0f;
    float startTime = 0.0f;

private:
    // Reads `count` bytes into `out` with the loop and silence rules; answers
    // whether the data ran out before the chunk was full.
    bool ReadChunk(uint8_t* out, uint32_t count);
};

} // namespace VelkorEngine
