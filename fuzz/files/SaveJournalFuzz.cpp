// Reads arbitrary bytes as a save journal; whatever is accepted must write
// back to the same bytes and name only plain paths inside the folder.
#include "engine/files/SaveTransaction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool InsideTheFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<VelkorEngine::SaveJournalEntry> entries;
    std::string reason;
    if (!VelkorEngine::DecodeSaveJournal(data, size, entries, reason))
        return 0;
    if (VelkorEngine::EncodeSaveJournal(entries) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    for (const VelkorEngine::SaveJournalEntry& entry : entries)
        if (!InsideTheFolder(entry.target) || entry.temporary.find('/') != std::string::npos)
            std::abort();
    return 0;
}
