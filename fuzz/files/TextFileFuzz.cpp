// Decodes arbitrary bytes as a text file, line by line in both string kinds.
#include "engine/files/FileTextual.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using VelkorEngine::FileTextual;
    {
        FileTextual text(VelkorEngine::FileBinary::FromMemory(L"fuzz.txt", data, size), FileTextual::ModeRead, 0);
        std::string line;
        while (text.ReadLine(line))
            line.clear();
    }
    {
        FileTextual text(VelkorEngine::FileBinary::FromMemory(L"fuzz.txt", data, size), FileTextual::ModeRead, 0);
        std::wstring all;
        text.ReadAllW(all);
    }
    return 0;
}
