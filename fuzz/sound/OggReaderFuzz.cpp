// The engine's Ogg Vorbis reader on arbitrary bytes held in memory.
#include "engine/sound/SoundBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VelkorEngine;
    try {
        SoundFileReaderOGG reader("fuzz.ogg", FileBinary::FromMemory(L"fuzz.ogg", data, size));
        std::vector<uint8_t> block(0xC000);
        uint32_t got = 0;
        bool ended = false;
        // Enough reads for a few seconds of sound; the reader must end on
        // its own for broken data well before that.
        for (int i = 0; i < 64 && !ended; ++i)
            reader.Read(block.data(), uint32_t(block.size()), got, ended);
        reader.SeekTime(0.1f);
        reader.GetTime();
        reader.Rewind();
        reader.Read(block.data(), 64, got, ended);
    } catch (const FileError&) {
    }
    return 0;
}
