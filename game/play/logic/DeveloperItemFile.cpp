#include "game/play/logic/DeveloperItemFile.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace TheGame {

std::vector<std::string> ParseDeveloperItemNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(line);
    }
    return names;
}

std::vector<std::string> TakeDeveloperItemFile(const std::string& baseFolder, bool* undeletable)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::path(baseFolder) / "g_add_inventory_item.txt";
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return {};
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            text = buffer.str();
        }
    }
    if (!fs::remove(path, error) || error) {
        VelkorEngine::LogErrorW(L"Can't delete '" + VelkorEngine::ToWide(path.string()) +
                                L"': its items are not added");
        if (undeletable != nullptr)
            *undeletable = true;
        return {};
    }
    return ParseDeveloperItemNames(text);
}

} // namespace TheGame
