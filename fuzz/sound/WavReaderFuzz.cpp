// The engine's WAV reader on arbitrary bytes: a FileError or a complete read,
// never a crash, hang or huge allocation.
#include "engine/sound/SoundBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VelkorEngine;
    try {
        SoundFileReaderWAV reader("fuzz.wav", FileBinary::FromMemory(L"fuzz.wav", data, size));
        std::vector<uint8_t> block(4099);
        uint32_t got = 0;
        bool ended = false;
        for (int i = 0; i < 4096 && !ended; ++i)
            reader.Read(block.data(), uint32_t(block.size()), got, ended);
        reader.Rewind();
        reader.Read(block.data(), 1, got, ended);
    } catch (const FileError&) {
    }
    return 0;
}
