// The ".vkf" seek file reader on arbitrary bytes, and seeks through whatever
// table it accepts over a small valid video (offsets anywhere in the file or
// beyond it, times in any order).
#include "game_tools/video/VideoFile.h"
#include "tools/video/VideoWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VelkorEngine;
    static const std::string video = [] {
        tools::video::VideoOptions options;
        options.width = 32;
        options.height = 32;
        options.frames = 20;
        options.keyFrameInterval = 5;
        return tools::video::EncodeTheora(options, tools::video::FlatFrame).bytes;
    }();

    auto seekFile = FileBinary::FromMemory(L"fuzz.vkf", data, size);
    std::vector<GameTools::VideoSeekEntry> entries;
    GameTools::VideoFile::ReadSeekTable(*seekFile, entries);
    try {
        GameTools::VideoFile file("fuzz.ogv", FileBinary::FromMemory(L"fuzz.ogv", video.data(), video.size()),
                                  FileBinary::FromMemory(L"fuzz.vkf", data, size));
        for (double time : {0.7, -1.0, 1.5, 100.0}) {
            file.Seek(time);
            file.Start();
            file.DecodeFrame(false, time);
            file.DecodeFrame(false, time + 0.3);
        }
    } catch (const Error&) {
    }
    return 0;
}
