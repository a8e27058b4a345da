// The texture table "data\textures.tsf" and look-ups in what was read.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/render/TextureImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared outside the try block so that the records it holds after a failed read are still
    // looked up below.
    VelkorEngine::TextureInfoBox box(nullptr);
    try {
        auto file = VelkorEngine::FileBinary::FromMemory(L"textures.tsf", data, size);
        box.Read(*file);
    } catch (const VelkorEngine::FileError&) {
    }
    // Names come from the table itself, so each look-up asks for a record that is present.
    for (const auto& record : box.records) {
        std::string colour, alpha;
        box.FindTextureFiles(record.name, &colour, &alpha);
    }
    return 0;
}
