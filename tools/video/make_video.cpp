// Writes a generated Ogg Theora video and its ".vkf" seek file.
//   make_video OUT.ogv WIDTH HEIGHT FPS SECONDS [KEY_INTERVAL] [flat|pattern|clock|emblem] [audio]
#include "tools/video/VideoWriter.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

// If the file cannot be opened, the stream is already in a failed state, the write does nothing
// and the result is false.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Swaps the extension for ".vkf", or appends it if the file name has none. A dot before the last
// slash belongs to a directory: "out/clip.ogv" gives "out/clip.vkf", but "a.b/clip" gives
// "a.b/clip.vkf".
std::string SeekName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".vkf";
    return path.substr(0, dot) + ".vkf";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s OUT.ogv WIDTH HEIGHT FPS SECONDS [KEY_INTERVAL] [flat|pattern|clock|emblem] [audio]\n",
                     argv[0]);
        return 2;
    }
    tools::video::VideoOptions options;
    options.width = uint32_t(std::strtoul(argv[2], nullptr, 10));
    options.height = uint32_t(std::strtoul(argv[3], nullptr, 10));
    options.fpsNumerator = uint32_t(std::strtoul(argv[4], nullptr, 10));
    const double seconds = std::strtod(argv[5], nullptr);
    // Text that is not a number parses as 0 and is refused here. Writing !(seconds > 0.0) also
    // catches NaN, which seconds <= 0.0 would let through.
    if (options.width == 0 || options.height == 0 || options.width > 8192 || options.height > 8192 ||
        options.fpsNumerator == 0 || !(seconds > 0.0) || seconds > 3600.0) {
        std::fprintf(stderr, "make_video: bad size, frame rate or length\n");
        return 2;
    }
    // Rounds to the nearest frame: 2.5 seconds at 25 per second give 62.5 + 0.5 = 63.
    options.frames = uint32_t(seconds * options.fpsNumerator + 0.5);
    // Without an interval, a key frame is forced at least once a second.
    options.keyFrameInterval = argc > 6 ? uint32_t(std::strtoul(argv[6], nullptr, 10)) : options.fpsNumerator;
    // An unknown name falls through to the pattern generator below instead of being refused.
    const std::string look = argc > 7 ? argv[7] : "pattern";
    // Arguments go by position, so asking for audio means giving the interval and the look too.
    options.audio = argc > 8 && std::string(argv[8]) == "audio";
    try {
        const tools::video::EncodedVideo video =
            tools::video::EncodeTheora(options, look == "flat"     ? tools::video::FlatFrame
                                                : look == "clock"  ? tools::video::ClockFrame
                                                : look == "emblem" ? tools::video::EmblemFrame
                                                                   : tools::video::PatternFrame);
        const std::string out = argv[1];
        // The seek file is written after the video, and not at all if writing the video failed.
        if (!WriteFile(out, video.bytes) || !WriteFile(SeekName(out), tools::video::MakeSeekFile(video.keyFrames))) {
            std::fprintf(stderr, "make_video: cannot write '%s'\n", out.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_video: %s\n", error.what());
        return 1;
    }
    return 0;
}
