// Reads arbitrary bytes as a model file from memory and checks what the
// reader promises about the contents it accepts.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/models/ModelFile.h"

#include <cstddef>
#include <cstdint>

// Parses the input in memory and traps when an accepted model breaks a bound on its indices, bone
// influences or frame count; an Error from the reader is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VelkorEngine;
    try {
        auto file = FileBinary::FromMemory(L"data\\fuzz\\fuzz.vem", data, size);
        const ModelFileContents model = ReadModelFile(*file, "data\\fuzz\\fuzz.vem");
        for (uint32_t index : model.indices)
            if (index >= model.vertexCount)
                __builtin_trap();
        for (const SkinVertex& vertex : model.skinVertices) {
            // Checked first, since the loop below uses this count to index influences.
            if (vertex.influenceCount > kMaxInfluences)
                __builtin_trap();
            for (uint32_t i = 0; i < vertex.influenceCount; ++i)
                if (vertex.influences[i].bone >= model.bones.size())
                    __builtin_trap();
        }
        // Either flag alone requires at least one frame; with neither set, a frameCount of 0
        // passes.
        if ((model.flags & (ModelVertexAnimated | ModelSkeletal)) && model.frameCount == 0)
            __builtin_trap();
    } catch (const Error&) {
    }
    return 0;
}
