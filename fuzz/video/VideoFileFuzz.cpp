// The video file's header reading and decoding on arbitrary bytes held in
// memory: a broken file must give FileError, never a crash or a hang.
#include "game_tools/video/VideoFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VelkorEngine;
    try {
        GameTools::VideoFile video("fuzz.ogv", FileBinary::FromMemory(L"fuzz.ogv", data, size), nullptr);
        video.Start();
        video.DecodeFrame(true, 0.0);
        video.DecodeFrame(false, 0.5);
        video.speed = 4.0f;
        video.DecodeFrame(false, 10.0);
    } catch (const Error&) {
    }
    return 0;
}
