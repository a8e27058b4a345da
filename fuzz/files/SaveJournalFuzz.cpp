// Reads arbitrary bytes as a save journal; whatever is accepted must write
// back to the same bytes and name only plain paths inside the folder.
#include "engine/core/Paths.h"
#include "engine/files/SaveTransaction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<VelkorEngine::SaveJournalEntry> entries;
    std::string reason;
    if (!VelkorEngine::DecodeSaveJournal(data, size, entries, reason))
        return 0;
    if (VelkorEngine::EncodeSaveJournal(entries) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    for (const VelkorEngine::SaveJournalEntry& entry : entries)
        if (!VelkorEngine::IsPlainRelativePath(entry.target) || entry.temporary.find('/') != std::string::npos)
            std::abort();
    return 0;
}
