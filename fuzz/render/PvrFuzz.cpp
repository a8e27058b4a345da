// PVR files: header, level walk and PVRTC / RGBA decoding.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"
#include "engine/render/TextureFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        VelkorEngine::FilePVR pvr(VelkorEngine::FileBinary::FromMemory(L"fuzz.pvr", data, size));
        // Every level the reader admits, as a texture image would read them,
        // plus one past the end.
        for (uint32_t level = 0; level <= pvr.mipLevelCount; ++level) {
            VelkorEngine::Image image;
            if (!pvr.ReadLevel(level, image))
                break;
        }
    } catch (const VelkorEngine::FileError&) {
    }
    return 0;
}
