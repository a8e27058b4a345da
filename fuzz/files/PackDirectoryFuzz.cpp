// Mounts arbitrary bytes as a pack held in memory and looks a few paths up.
#include "engine/files/PackFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        VelkorEngine::PackFile pack(VelkorEngine::FileBinary::FromMemory(L"fuzz.pak", data, size), 0, 0);
        for (const char* path : {"a", "a\\b", "textures\\sky.dds", "\\\\x\\\\y"}) {
            VelkorEngine::PackLookup hit = pack.Find(path);
            // The size test comes first because size - 1 would wrap for an empty entry.
            if (hit.found && hit.memory && hit.size > 0) {
                // Volatile keeps these reads in an optimized build; touching both ends shows that
                // the reported range can be read.
                volatile uint8_t first = hit.memory[0];
                volatile uint8_t last = hit.memory[hit.size - 1];
                (void)first;
                (void)last;
            }
        }
        std::vector<std::string> folders;
        pack.ListFolders("", folders);
    } catch (const VelkorEngine::Error&) {
    }
    return 0;
}
