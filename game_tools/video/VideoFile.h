#pragma once
// One Ogg Theora video, decoded frame by frame for the video player.
//
// The file is read through the engine's file manager (loose or packed) in
// 16 KiB chunks, only as far as the decoder needs. An optional seek table
// beside the video (".vkf") lists restart points (page offsets of key frames
// with their times) so that the player can jump to a time without decoding
// from the start.
//
// The player reads the picture sizes, the frame time, the highest frame, the
// stream state and the decoded picture directly, and writes the speed and,
// to mark an ended video, the stream state 5.
#include "engine/files/FileBinary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GameTools {

// A restart point of the seek table. The second and third values are part of
// the file format and kept, but nothing uses them.
struct VideoSeekEntry {
    uint32_t offset = 0; // byte offset of the Ogg page where decoding restarts
    uint32_t second = 0;
    double third = 0.0;
    float time = 0.0f; // seconds at that restart point
};

// The decoded picture: full-size luma and two chroma planes, each with its
// width, height and row stride in bytes. Rows run top-down. The pointers stay
// valid until the next decode, seek or reopen of the video.
struct VideoPicture {
    int32_t yWidth = 0;
    int32_t yHeight = 0;
    int32_t yStride = 0;
    int32_t uvWidth = 0;
    int32_t uvHeight = 0;
    int32_t uvStride = 0;
    const uint8_t* y = nullptr;
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;

    bool HasRows() const { return y != nullptr && cb != nullptr && cr != nullptr && yHeight > 0 && yWidth > 0; }
};

class VideoFile {
public:
    static constexpr uint32_t ChunkSize = 16384;
    static constexpr uint32_t PreloadLimit = 0x200000;
    // Seek file: u32 size, "VEVKF", u32 version 100, u32 count, 20-byte entries.
    static constexpr uint32_t SeekFileVersion = 100;
    static constexpr uint32_t SeekFileHeaderSize = 17;
    static constexpr uint32_t SeekEntrySize = 20;
    // Largest coded picture accepted: bigger headers are refused before the
    // decoder allocates its frame buffers.
    static constexpr uint32_t MaxCodedSide = 8192;
    static constexpr uint64_t MaxCodedPixels = 4096ull * 4096ull;
    // The coded pixels a video may have for each byte of its file: a file
    // holds at least one key frame, whose 8 x 8 blocks real encoders code
    // at several bits each. A few bytes claiming a huge picture are refused
    // before the decoder makes its frame buffers.
    static constexpr uint64_t CodedPixelsPerByte = 1024;
    // The coded pixels one DecodeFrame call may decode (one frame of the
    // largest size, many frames of a small one). A call that reaches it
    // shows the picture it has; the next call goes on catching up.
    static constexpr uint64_t PixelsPerDecodeCall = MaxCodedPixels;

    enum StreamStates : int32_t {
        NoFile = 0,
        FileOpen = 1,
        Ready = 2,
        Running = 3,
        Ended = 5
    };
    enum SeekStates : int32_t {
        SeekLoaded = 0,
        SeekWaitingKeyFrame = 1,
        SeekSkipping = 2,
        SeekIdle = 3
    };

    // Opens the video through the file manager, reads its headers and loads
    // its seek table. A missing file is a fatal error; a file that is not an
    // Ogg Theora video raises FileError "Incorrect file '" + path + "' format".
    explicit VideoFile(const std::string& path);
    // The same over files already open (memory images in tests and fuzzing).
    // Without a seek file the video plays without seeking, silently.
    VideoFile(const std::string& path, std::unique_ptr<VelkorEngine::FileBinary> dataFile,
              std::unique_ptr<VelkorEngine::FileBinary> seekFile);
    virtual ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Stream state 3: from 1 the headers are read again first; from 2, 4 and
    // 5 only the state changes; from 0 and 3 nothing happens.
    void Start();
    // Decodes every frame whose end time the scaled player time has reached
    // (with `force` exactly one frame), but no more frames than
    // FramesPerDecodeCall(). Answers whether a new picture is in
    // `picture`. At the end of the data the stream state becomes 5 and the
    // frame time 0.
    bool DecodeFrame(bool force, double time);
    // Restarts decoding at the last seek entry not later than `time` and
    // decodes up to the first frame whose end time reaches it, or as many
    // frames as FramesPerDecodeCall() allows; that picture is reported by the
    // next DecodeFrame. Nothing without a seek table. A
    // seek that runs out of data (or meets a broken packet) ends the video
    // (stream state 5).
    void Seek(double time);
    // The most frames one DecodeFrame call decodes: PixelsPerDecodeCall
    // over the coded picture, at least one.
    uint32_t FramesPerDecodeCall() const;
    // Opens and reads the ".vkf" beside the video (called by the constructor).
    void LoadSeekFile();

    // The seek file of a video: the extension of the file name replaced by
    // ".vkf", or ".vkf" appended when the name has none ("intro.ogv" ->
    // "intro.vkf", "data\v1.0\intro" -> "data\v1.0\intro.vkf").
    static std::string SeekFileName(const std::string& videoPath);
    // The text after the last "." of the file name, empty when the name has
    // no "." (dots in folder names do not count).
    static std::string Extension(const std::string& fileName);
    // Reads a whole seek file. False (and `entries` empty) when its size word,
    // magic, version or entry count does not match the file, or it has no
    // entries: such a file is ignored.
    static bool ReadSeekTable(VelkorEngine::FileBinary& file, std::vector<VideoSeekEntry>& entries);

    // Game-data path of the video.
    std::string path;
    // From the Theora header: coded size, visible picture size and offset.
    uint32_t codedWidth = 0;
    uint32_t codedHeight = 0;
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
    // Frames per second of the stream (numerator / denominator).
    double frameRate = 0.0;

    float speed = 1.0f;
    uint32_t highestFrame = 0;
    // Presentation end time in seconds of the current frame.
    double frameTime = 0.0;
    int32_t streamState = NoFile;
    bool framePending = false;
    VideoPicture picture;

    std::vector<VideoSeekEntry> seekTable;
    bool hasSeekTable = false;
    VideoSeekEntry currentEntry;
    float timeOffset = 0.0f;
    int32_t seekState = SeekIdle;
    std::string seekPath;

private:
    struct Codec;

    void Construct();
    void Open();
    [[noreturn]] void RaiseFormatError() const;
    void LogFormatError() const;
    bool ReadChunk();
    bool NextPacket();
    double GranuleTime() const;
    int64_t GranuleFrame() const;
    bool TakePicture();
    bool SkipTo(double time);
    void EndStream();
    void ApplySeekFile();

    std::unique_ptr<Codec> codec;
    std::unique_ptr<VelkorEngine::FileBinary> dataFile;
    std::unique_ptr<VelkorEngine::FileBinary> seekFile;
};

} // namespace GameTools
