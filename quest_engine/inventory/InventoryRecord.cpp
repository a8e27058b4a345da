#include "quest_engine/inventory/InventoryRecord.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"

namespace QuestEngine {

using VelkorEngine::FileBinary;

namespace {

// The smallest encoding of a counted string (its count byte) and of a list
// (its count): a count larger than the bytes left cannot be genuine.
void CheckCount(FileBinary& file, uint32_t count, uint32_t bytesEach, const std::wstring& path)
{
    const uint64_t left = file.GetSize() - file.GetPosition();
    if (uint64_t(count) * bytesEach > left)
        throw VelkorEngine::FileError(L"Incorrect '" + path + L"' file format");
}

// A counted string holds at most 254 bytes of text; one read without its
// terminator can be a byte longer and could never be written back.
std::string ReadName(FileBinary& file, const std::wstring& path)
{
    std::string text = VelkorEngine::ReadCountedString(file);
    if (text.size() > 254)
        throw VelkorEngine::FileError(L"Incorrect '" + path + L"' file format");
    return text;
}

} // namespace

void InventoryRecord::Save(const std::wstring& path) const
{
    auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
    VelkorEngine::WriteU32(*file, uint32_t(items.size()));
    for (const InventoryItemRecord& item : items) {
        VelkorEngine::WriteCountedString(*file, item.name);
        VelkorEngine::WriteU32(*file, uint32_t(item.unusedDropZones.size()));
        for (const std::string& zone : item.unusedDropZones)
            VelkorEngine::WriteCountedString(*file, zone);
        VelkorEngine::WriteU32(*file, item.collectedParts);
    }
    VelkorEngine::WriteU32(*file, position);
    VelkorEngine::WriteBool(*file, flag);
    file->Commit();
}

void InventoryRecord::Load(const std::wstring& path)
{
    auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
    InventoryRecord read;
    const uint32_t count = VelkorEngine::ReadU32(*file);
    // Each entry takes at least a count byte, a zone count and a part count.
    CheckCount(*file, count, 9, path);
    read.items.resize(count);
    for (InventoryItemRecord& item : read.items) {
        item.name = ReadName(*file, path);
        const uint32_t zones = VelkorEngine::ReadU32(*file);
        CheckCount(*file, zones, 1, path);
        item.unusedDropZones.resize(zones);
        for (std::string& zone : item.unusedDropZones)
            zone = ReadName(*file, path);
        item.collectedParts = VelkorEngine::ReadU32(*file);
    }
    read.position = VelkorEngine::ReadU32(*file);
    read.flag = VelkorEngine::ReadBool(*file);
    *this = std::move(read);
}

} // namespace QuestEngine
