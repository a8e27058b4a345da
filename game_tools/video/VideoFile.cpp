/*
 * Plays a Theora video from an Ogg file, one decoded picture at a time. Bytes go from dataFile
 * through ReadChunk into libogg's buffer, NextPacket cuts them into packets, and after decoding
 * TakePicture points `picture` at the result. Open has to succeed before anything decodes; Start
 * then marks the video as running and DecodeFrame follows the time its caller passes. Seek
 * restarts the decoder at an entry of the companion seek table and leaves one decoded frame for
 * the next DecodeFrame. Once such a table is loaded, DecodeFrame answers false until a Seek has
 * run.
 */
#include "game_tools/video/VideoFile.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace GameTools {

using VelkorEngine::FileBinary;
using VelkorEngine::FileError;

// The libogg and libtheora records of one video, each freed only when it was
// set up.
struct VideoFile::Codec {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    theora_info info{};
    theora_comment comment{};
    theora_state state{};
    yuv_buffer yuv{};
    // These flags record which library records are set up, so the Clear methods can be called at
    // any time and a second call does nothing.
    bool streamReady = false;
    bool headerReady = false;
    bool decoderReady = false;

    Codec() { ogg_sync_init(&sync); }
    ~Codec()
    {
        // The decoder goes before the header records it was set up from. The sync state has no
        // flag because the constructor always sets it up.
        ClearDecoder();
        ClearHeader();
        ClearStream();
        ogg_sync_clear(&sync);
    }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    void ClearDecoder()
    {
        if (decoderReady)
            theora_clear(&state);
        decoderReady = false;
    }
    void ClearHeader()
    {
        if (headerReady) {
            theora_info_clear(&info);
            theora_comment_clear(&comment);
        }
        headerReady = false;
    }
    void InitHeader()
    {
        // Frees the records of an earlier opening first, since initialising over them would leak
        // what they hold.
        ClearHeader();
        theora_info_init(&info);
        theora_comment_init(&comment);
        headerReady = true;
    }
    void ClearStream()
    {
        if (streamReady)
            ogg_stream_clear(&stream);
        streamReady = false;
    }
};

VideoFile::VideoFile(const std::string& videoPath) : path(videoPath), codec(std::make_unique<Codec>())
{
    try {
        if (VelkorEngine::FileManager::instance == nullptr)
            throw FileError(L"Failed to open '" + VelkorEngine::ToWide(path) + L"' file");
        dataFile = VelkorEngine::FileManager::instance->OpenFile(path, PreloadLimit, false);
    } catch (const FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    // This runs after the try block, so the FileError that Open throws for a bad format is not
    // turned into a fatal error here but leaves the constructor.
    Construct();
    LoadSeekFile();
}

VideoFile::VideoFile(const std::string& videoPath, std::unique_ptr<FileBinary> data, std::unique_ptr<FileBinary> seek)
    : path(videoPath), codec(std::make_unique<Codec>()), dataFile(std::move(data))
{
    if (!dataFile)
        VelkorEngine::RaiseFatal(L"Failed to open '" + VelkorEngine::ToWide(path) + L"' file");
    Construct();
    seekPath = SeekFileName(path);
    seekFile = std::move(seek);
    // A null seek file is allowed and simply means that no table is read.
    if (seekFile)
        ApplySeekFile();
}

// Defined here because destroying the codec needs the complete Codec type, which only this source
// file has.
VideoFile::~VideoFile() = default;

void VideoFile::Construct()
{
    streamState = FileOpen;
    Open();
    // Copied out once Open has accepted the header; before that the info record holds no checked
    // values.
    codedWidth = codec->info.width;
    codedHeight = codec->info.height;
    pictureWidth = codec->info.frame_width;
    pictureHeight = codec->info.frame_height;
    offsetX = codec->info.offset_x;
    offsetY = codec->info.offset_y;
    // Open has refused a zero numerator or denominator, so this is a positive rate: 30000 / 1001
    // gives about 29.97.
    frameRate = double(codec->info.fps_numerator) / double(codec->info.fps_denominator);
    timeOffset = 0.0f;
    currentEntry = VideoSeekEntry{};
}

// Used while opening, where a bad file must stop the construction. Once frames are being decoded,
// LogFormatError reports the problem and the video ends or goes on without an exception.
void VideoFile::RaiseFormatError() const
{
    throw FileError(L"Incorrect file '" + VelkorEngine::ToWide(path) + L"' format");
}

void VideoFile::LogFormatError() const
{
    VelkorEngine::LogErrorW(L"Incorrect file '" + VelkorEngine::ToWide(path) + L"' format");
}

bool VideoFile::ReadChunk()
{
    // libogg lends the buffer, and ogg_sync_wrote must then say how many bytes of it are valid,
    // which near the end of the file is fewer than ChunkSize. False means that no bytes came.
    char* buffer = ogg_sync_buffer(&codec->sync, long(ChunkSize));
    if (buffer == nullptr)
        return false;
    uint32_t got = 0;
    dataFile->Read(1, buffer, ChunkSize, &got);
    ogg_sync_wrote(&codec->sync, long(got));
    return got > 0;
}

void VideoFile::Open()
{
    Codec& c = *codec;
    // Reopening starts from a clean decoder and clean Ogg states.
    c.ClearDecoder();
    c.ClearStream();
    ogg_sync_reset(&c.sync);
    c.InitHeader();
    streamState = FileOpen;
    highestFrame = 0;
    // The old picture pointed into the decoder just cleared, so it must not outlive it.
    picture = VideoPicture{};
    framePending = false;
    dataFile->Seek(0, 0);

    // Beginning-of-stream pages: the first whose first packet is a Theora
    // header becomes the video stream; every other logical stream is ignored.
    int headers = 0;
    bool headerPagesDone = false;
    while (!headerPagesDone) {
        if (!ReadChunk())
            RaiseFormatError();
        while (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            // A first page is tried in a temporary stream, because its serial number alone does
            // not tell whether it carries Theora.
            if (ogg_page_bos(&c.page) && !c.streamReady) {
                ogg_stream_state test{};
                ogg_stream_init(&test, ogg_page_serialno(&c.page));
                ogg_stream_pagein(&test, &c.page);
                if (ogg_stream_packetout(&test, &c.packet) == 1 &&
                    theora_decode_header(&c.info, &c.comment, &c.packet) >= 0) {
                    // The plain copy hands the stream's buffers over to the codec, so `test` must
                    // not be cleared on this branch. Only a rejected stream is cleared.
                    c.stream = test;
                    c.streamReady = true;
                    headers = 1;
                } else {
                    ogg_stream_clear(&test);
                }
                continue;
            }
            // An ordinary page before any Theora stream was found means that the file has no video
            // to play.
            if (!c.streamReady)
                RaiseFormatError();
            ogg_stream_pagein(&c.stream, &c.page);
            // The first page taken in after the stream was found ends this phase. Pages still in
            // the sync buffer stay there for the loop below and for NextPacket.
            headerPagesDone = true;
            break;
        }
    }

    // The two further header packets.
    while (headers < 3) {
        const int result = ogg_stream_packetout(&c.stream, &c.packet);
        if (result < 0)
            RaiseFormatError(); // a gap in the header packets
        // No complete packet yet: first use a page that is already buffered, and read from the
        // file only when there is none.
        if (result == 0) {
            if (ogg_sync_pageout(&c.sync, &c.page) > 0)
                ogg_stream_pagein(&c.stream, &c.page);
            else if (!ReadChunk())
                RaiseFormatError();
            continue;
        }
        if (theora_decode_header(&c.info, &c.comment, &c.packet) < 0)
            RaiseFormatError();
        ++headers;
    }

    // Refuse pictures the decoder could not hold before it allocates them.
    const theora_info& info = c.info;
    // The sums and products are taken in 64 bits so that large header values cannot wrap past a
    // limit. The visible rectangle must lie inside the coded picture, and the last test refuses a
    // picture too large for the size of the file.
    if (info.width == 0 || info.height == 0 || info.width > MaxCodedSide || info.height > MaxCodedSide ||
        uint64_t(info.width) * info.height > MaxCodedPixels || info.frame_width > info.width ||
        info.frame_height > info.height || uint64_t(info.offset_x) + info.frame_width > info.width ||
        uint64_t(info.offset_y) + info.frame_height > info.height || info.fps_numerator == 0 ||
        info.fps_denominator == 0 || uint64_t(info.width) * info.height > dataFile->GetSize() * CodedPixelsPerByte)
        RaiseFormatError();
    if (theora_decode_init(&c.state, &c.info) != 0)
        RaiseFormatError();
    c.decoderReady = true;
    streamState = Ready;
}

// Fetches the next packet of the video stream into codec->packet, and answers false only when the
// buffered pages give none and the file has no more bytes. The stream must have been set up by
// Open.
bool VideoFile::NextPacket()
{
    Codec& c = *codec;
    for (;;) {
        const int result = ogg_stream_packetout(&c.stream, &c.packet);
        if (result == 1)
            return true;
        if (result < 0)
            continue; // a hole in the data; the next packet follows it
        bool paged = false;
        while (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            ogg_stream_pagein(&c.stream, &c.page); // pages of other streams are refused here
            paged = true;
        }
        // Reading only when no page was found keeps the buffer from growing ahead of the decoder.
        if (!paged && !ReadChunk())
            return false;
    }
}

// Time of the last decoded frame as the decoder counts it. After a seek that count starts at the
// table entry, so callers add timeOffset.
double VideoFile::GranuleTime() const
{
    return theora_granule_time(&codec->state, codec->state.granulepos);
}

int64_t VideoFile::GranuleFrame() const
{
    return theora_granule_frame(&codec->state, codec->state.granulepos);
}

bool VideoFile::TakePicture()
{
    yuv_buffer& yuv = codec->yuv;
    if (theora_decode_YUVout(&codec->state, &yuv) != 0 || yuv.y == nullptr || yuv.u == nullptr ||
        yuv.v == nullptr) {
        LogFormatError();
        return false;
    }
    // Only sizes and pointers are taken, not pixels: the planes belong to the decoder and stay
    // valid only until it decodes again or is cleared. On failure the earlier picture is left as
    // it was.
    picture.yWidth = yuv.y_width;
    picture.yHeight = yuv.y_height;
    picture.yStride = yuv.y_stride;
    picture.uvWidth = yuv.uv_width;
    picture.uvHeight = yuv.uv_height;
    picture.uvStride = yuv.uv_stride;
    picture.y = yuv.y;
    picture.cb = yuv.u;
    picture.cr = yuv.v;
    return true;
}

void VideoFile::Start()
{
    switch (streamState) {
    // Only FileOpen reads the file from its beginning again. Starting from Ended changes the state
    // but does not rewind.
    case FileOpen:
        Open();
        streamState = Running;
        break;
    case Ready:
    case 4:
    case Ended:
        streamState = Running;
        break;
    default:
        break;
    }
}

bool VideoFile::DecodeFrame(bool force, double time)
{
    // A loaded table sets seekState to SeekLoaded, so this also holds back decoding until the
    // first Seek.
    if (streamState == NoFile || (hasSeekTable && seekState != SeekIdle))
        return false;
    // Seek has already decoded this frame, so it is handed out without touching the decoder.
    if (framePending) {
        framePending = false;
        return true;
    }
    if (!codec->decoderReady)
        return false;

    frameTime = GranuleTime() + timeOffset;
    // The small margin keeps a frame that falls exactly on the requested time from being missed
    // through float rounding.
    const float limit = speed * float(time) + 0.0001f;
    bool due = false;
    bool exhausted = false;
    const uint32_t frameLimit = FramesPerDecodeCall();
    uint32_t decoded = 0;
    // Decodes until a frame lies past the limit, and only the last one becomes the picture. At 25
    // frames per second, with the last frame at 0.40 and a time of 0.50 at speed 1, it decodes
    // 0.44, 0.48 and 0.52. `force` decodes one frame whatever the time, and frameLimit bounds the
    // work of one call.
    while ((frameTime <= limit || force) && decoded < frameLimit) {
        if (!NextPacket()) {
            exhausted = true;
            break;
        }
        if (theora_decode_packetin(&codec->state, &codec->packet) < 0) {
            // A broken packet ends the video like the end of its data.
            LogFormatError();
            exhausted = true;
            break;
        }
        ++decoded;
        frameTime = GranuleTime() + timeOffset;
        const int64_t frame = GranuleFrame();
        if (frame > int64_t(highestFrame))
            highestFrame = uint32_t(std::min<int64_t>(frame, UINT32_MAX));
        due = true;
        if (force)
            break;
    }
    // Frames decoded before the data ran out are still shown; EndStream waits for a call that
    // decodes none.
    if (due) {
        TakePicture();
        return true;
    }
    if (exhausted)
        EndStream();
    return false;
}

uint32_t VideoFile::FramesPerDecodeCall() const
{
    // Both lower bounds matter: the first prevents a division by zero, the second lets a picture
    // larger than the whole budget still advance by one frame per call.
    const uint64_t pixels = std::max<uint64_t>(1, uint64_t(codedWidth) * codedHeight);
    return uint32_t(std::max<uint64_t>(1, PixelsPerDecodeCall / pixels));
}

void VideoFile::EndStream()
{
    streamState = Ended;
    frameTime = 0.0;
}

void VideoFile::Seek(double time)
{
    // Without a table, or before the file is open, the call does nothing and leaves the position
    // as it is.
    if (!hasSeekTable || seekTable.empty() || streamState < Ready)
        return;
    Codec& c = *codec;

    // Takes the last entry that is not later than the time, which relies on entries in ascending
    // order: with entries at 0, 2 and 5, time 4 picks 2. A time before the first entry falls back
    // to that entry.
    const VideoSeekEntry* entry = &seekTable.front();
    for (const VideoSeekEntry& candidate : seekTable)
        if (candidate.time <= time)
            entry = &candidate;
    currentEntry = *entry;
    timeOffset = entry->time;

    // Restart the decoder at the entry's page; its frames count from there
    // and the time offset makes their times absolute again.
    ogg_sync_reset(&c.sync);
    // The reset keeps the stream's serial number, so its pages are still accepted. The header
    // records stay too, and the decoder is rebuilt from them without reading the headers again.
    ogg_stream_reset(&c.stream);
    c.ClearDecoder();
    picture = VideoPicture{};
    framePending = false;
    // decoderReady is still false here, so later DecodeFrame calls answer false as well.
    if (theora_decode_init(&c.state, &c.info) != 0) {
        LogFormatError();
        seekState = SeekIdle;
        EndStream();
        return;
    }
    c.decoderReady = true;
    const uint32_t size = dataFile->GetSize();
    dataFile->Seek(0, std::min(entry->offset, size));
    // The result can be ignored, because NextPacket reads on by itself and reports the end of the
    // data.
    ReadChunk();
    seekState = SeekWaitingKeyFrame;

    if (!SkipTo(time)) {
        // Nothing to show at that time: the video ends so that its player
        // can loop or stop instead of waiting for a frame that never comes.
        seekState = SeekIdle;
        EndStream();
    }
}

bool VideoFile::SkipTo(double time)
{
    Codec& c = *codec;
    // A seek decodes no more frames than one decode call may: past that it
    // stops at the frame it has reached, and the following decode calls
    // catch up with the player's time.
    const uint32_t frameLimit = FramesPerDecodeCall();
    uint32_t decoded = 0;
    // Each frame on the way has to be decoded, since later frames are predicted from earlier ones.
    // With an entry at 2 and a wanted time of 2.5, decoding stops once the decoder's own time
    // reaches 0.5.
    for (;;) {
        if (!NextPacket())
            return false;
        if (seekState == SeekWaitingKeyFrame && theora_packet_iskeyframe(&c.packet) == 1)
            seekState = SeekSkipping;
        if (theora_decode_packetin(&c.state, &c.packet) < 0) {
            LogFormatError();
            return false;
        }
        ++decoded;
        frameTime = GranuleTime() + timeOffset;
        if (seekState != SeekSkipping && decoded >= frameLimit)
            return false; // no key frame where the seek table said
        if (seekState == SeekSkipping && (frameTime >= time || decoded >= frameLimit)) {
            const int64_t frame = GranuleFrame();
            // The count is replaced here and not only raised as in DecodeFrame, so a seek can
            // lower it.
            highestFrame = uint32_t(std::clamp<int64_t>(frame, 0, UINT32_MAX));
            seekState = SeekIdle;
            // The video is left Ready, not Running, so Start has to be called to mark it running
            // again.
            streamState = Ready;
            TakePicture();
            framePending = true;
            return true;
        }
    }
}

std::string VideoFile::Extension(const std::string& fileName)
{
    // A dot before the last separator belongs to a folder: "dir.v1/clip" has no extension, while
    // "dir.v1/clip.ogv" gives "ogv". The dot itself is not returned.
    const std::size_t slash = fileName.find_last_of("\\/");
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot + 1);
}

// Replaces the extension or adds one: "clip.ogv" becomes "clip.vkf", and "dir.v1/clip" becomes
// "dir.v1/clip.vkf".
std::string VideoFile::SeekFileName(const std::string& videoPath)
{
    const std::size_t slash = videoPath.find_last_of("\\/");
    const std::size_t dot = videoPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return videoPath + ".vkf";
    return videoPath.substr(0, dot) + ".vkf";
}

void VideoFile::LoadSeekFile()
{
    seekPath = SeekFileName(path);
    seekTable.clear();
    hasSeekTable = false;
    seekState = SeekIdle;
    try {
        // Thrown so that a missing file manager ends in the same log message as a missing file.
        // Neither is fatal: the video then plays without a table and Seek does nothing.
        if (VelkorEngine::FileManager::instance == nullptr)
            throw FileError();
        seekFile = VelkorEngine::FileManager::instance->OpenFile(seekPath, PreloadLimit, false);
    } catch (const FileError&) {
        VelkorEngine::LogErrorW(L"(VideoFile::LoadSeekFile): File '" + VelkorEngine::ToWide(seekPath) +
                                L"' not found");
        return;
    }
    ApplySeekFile();
}

void VideoFile::ApplySeekFile()
{
    if (ReadSeekTable(*seekFile, seekTable)) {
        hasSeekTable = true;
        // From here on DecodeFrame answers false until Seek brings the state back to SeekIdle, so
        // the first Seek must come before the first frame is wanted.
        seekState = SeekLoaded;
    } else {
        hasSeekTable = false;
        seekState = SeekIdle;
    }
}

// Fills `entries` from a seek file and answers whether it was valid; on false the list is empty.
bool VideoFile::ReadSeekTable(FileBinary& file, std::vector<VideoSeekEntry>& entries)
{
    entries.clear();
    try {
        const uint32_t size = file.GetSize();
        if (size < SeekFileHeaderSize)
            return false;
        file.Seek(0, 0);
        uint8_t header[SeekFileHeaderSize];
        file.Read(1, header, SeekFileHeaderSize);
        // Assembled byte by byte because the fields at 9 and 13 are not aligned. The header holds
        // the file size at 0, a five-byte mark at 4, the version at 9 and the entry count at 13.
        auto u32At = [&](std::size_t at) {
            return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
                   uint32_t(header[at + 3]) << 24;
        };
        const uint32_t count = u32At(13);
        if (u32At(0) != size || std::memcmp(header + 4, "VEVKF", 5) != 0 || u32At(9) != SeekFileVersion)
            return false;
        // The entries must fill the rest of the file exactly.
        if (count == 0 || uint64_t(SeekFileHeaderSize) + uint64_t(SeekEntrySize) * count != size)
            return false;
        std::vector<uint8_t> bytes(std::size_t(count) * SeekEntrySize);
        file.Read(1, bytes.data(), uint32_t(bytes.size()));
        entries.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* at = bytes.data() + std::size_t(i) * SeekEntrySize;
            VideoSeekEntry& entry = entries[i];
            // An entry has its offset at 0, `second` at 4, `third` at 8 and its time at 16. The
            // copies take the host's byte order as it is, which is why the assertion below demands
            // a little-endian host.
            std::memcpy(&entry.offset, at, 4);
            std::memcpy(&entry.second, at + 4, 4);
            uint64_t third = 0;
            std::memcpy(&third, at + 8, 8);
            std::memcpy(&entry.third, &third, 8);
            std::memcpy(&entry.time, at + 16, 4);
        }
        static_assert(std::endian::native == std::endian::little, "seek files are little-endian");
        return true;
    } catch (const FileError&) {
        // A read that fails must not leave a half-filled list behind.
        entries.clear();
        return false;
    }
}

} // namespace GameTools
