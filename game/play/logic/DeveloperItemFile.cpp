/*
 * Takes item names from a text file at most once, by reading the file, deleting it and parsing the
 * text only after the deletion succeeded. TakeDeveloperItemFile merely builds the path and passes
 * it to TakeDeveloperItemFileAt, where the work is done.
 */
#include "game/play/logic/DeveloperItemFile.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

namespace TheGame {

std::vector<std::string> ParseDeveloperItemNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read in binary and getline removes only "\n", so a "\r" may remain.
        // "lamp\r\n\r\nkey" gives "lamp" and "key".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(line);
    }
    return names;
}

std::string DeveloperItemFilePath(const std::string& baseFolder)
{
    return (std::filesystem::path(baseFolder) / "g_add_inventory_item.txt").string();
}

std::vector<std::string> TakeDeveloperItemFile(const std::string& baseFolder, bool* undeletable)
{
    return TakeDeveloperItemFileAt(DeveloperItemFilePath(baseFolder), undeletable);
}

std::vector<std::string> TakeDeveloperItemFileAt(const std::string& pathText, bool* undeletable)
{
    namespace fs = std::filesystem;
    // Only a regular file (links followed), looked up without making a path
    // object first: the caller looks every frame.
    struct stat status;
    if (::stat(pathText.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    const fs::path path(pathText);
    std::error_code error;
    std::string text;
    {
        // The inner block closes the stream before the removal, since some platforms refuse to
        // delete an open file.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            text = buffer.str();
        }
    }
    // remove also returns false, without an error, when the file has already gone. The names are
    // dropped on failure because a file left in place would add them again on the next look.
    if (!fs::remove(path, error) || error) {
        VelkorEngine::LogErrorW(L"Can't delete '" + VelkorEngine::ToWide(path.string()) +
                                L"': its items are not added");
        // The flag is only ever raised here, so the caller must start it at false.
        if (undeletable != nullptr)
            *undeletable = true;
        return {};
    }
    return ParseDeveloperItemNames(text);
}

} // namespace TheGame
