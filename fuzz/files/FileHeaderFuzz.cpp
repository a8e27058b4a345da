// Reads arbitrary bytes through the common file header with checksums, then
// the string readers over the body.
#include "engine/files/FileFormatHeader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each pass opens its own file over the same bytes, and the try inside the loop lets the
    // second pass run when the first one throws.
    for (bool checksums : {true, false}) {
        try {
            auto file = VelkorEngine::FileBinary::FromMemory(L"fuzz.bin", data, size);
            VelkorEngine::FileFormatHeader header("FUZZY", 1, checksums);
            uint32_t version = 0;
            header.Begin(&version, *file, L"fuzz.bin", false, true);
            while (file->GetRemaining() > 0) {
                // One byte picks the reader for what follows, so a byte of 6 reads a wide string.
                // Taking it also shortens the remainder each round, which ends the loop.
                switch (VelkorEngine::ReadU8(*file) % 4) {
                case 0: VelkorEngine::ReadString32(*file); break;
                case 1: VelkorEngine::ReadCountedString(*file); break;
                case 2: VelkorEngine::ReadWideString32(*file); break;
                default: VelkorEngine::ReadCountedWideString(*file); break;
                }
            }
        } catch (const VelkorEngine::Error&) {
        }
    }
    return 0;
}
