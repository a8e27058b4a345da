#pragma once
// The saved contents of the inventory of one play mode: per item its name,
// the drop zones it has not been used on yet and its collected parts, then
// the bar's position value and flag. Kept in the play-mode folder as
// "_inventory.ffs" (no file header, little-endian).
#include <cstdint>
#include <string>
#include <vector>

namespace QuestEngine {

struct InventoryItemRecord {
    std::string name;
    std::vector<std::string> unusedDropZones;
    uint32_t collectedParts = 0;

    bool operator==(const InventoryItemRecord&) const = default;
};

struct InventoryRecord {
    static constexpr const wchar_t* kFileName = L"_inventory.ffs";

    std::vector<InventoryItemRecord> items;
    uint32_t position = 0;
    bool flag = true;

    bool operator==(const InventoryRecord&) const = default;

    // Writes the file (the old one is replaced only by a complete one);
    // raises the file's FileError.
    void Save(const std::wstring& path) const;
    // Reads the file, checking every count against the bytes left; a
    // missing, short or malformed file raises FileError and leaves the
    // record as it was.
    void Load(const std::wstring& path);
};

} // namespace QuestEngine
