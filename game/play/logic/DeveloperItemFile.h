#pragma once
// The developer file "g_add_inventory_item.txt": inventory items to add at
// once, one name a line.
#include <string>
#include <vector>

namespace TheGame {

// The item names of the file: one per line, empty lines skipped, a line end
// of "\r\n" accepted.
std::vector<std::string> ParseDeveloperItemNames(const std::string& text);

// Reads the loose file "g_add_inventory_item.txt" in `baseFolder` and
// deletes it, so it is applied once; only a regular file on disk is taken (a
// copy inside a pack cannot be deleted and would be applied every frame). No
// file or a read error gives no names. A file that cannot be deleted (a
// read-only installation) gives no names either, is logged, and sets
// `undeletable` so that the caller stops looking.
std::vector<std::string> TakeDeveloperItemFile(const std::string& baseFolder, bool* undeletable = nullptr);

// The file's path in `baseFolder`, for a caller that looks every frame and
// makes it once.
std::string DeveloperItemFilePath(const std::string& baseFolder);

// TakeDeveloperItemFile with the file's path made: a frame without the file
// costs one status call.
std::vector<std::string> TakeDeveloperItemFileAt(const std::string& path, bool* undeletable = nullptr);

} // namespace TheGame
