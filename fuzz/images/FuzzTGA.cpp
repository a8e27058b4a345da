// Feeds arbitrary bytes to the TGA reader, with and without pixels.
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool withPixels : {false, true}) {
        auto file = VelkorEngine::FileBinary::FromMemory(L"fuzz.tga", data, size);
        VelkorEngine::Image image;
        try {
            VelkorEngine::ReadTGA(*file, image, withPixels);
        } catch (const VelkorEngine::Error&) {
        }
    }
    return 0;
}
