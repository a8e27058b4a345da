/*
 * Keeps the collected puzzle pieces as a set of zero-based indexes, filled from script numbers or
 * from a list of flags. Apart from that, and sharing no state with the class, it reads item names
 * from a developer text file that it removes after reading.
 */
#include "game/play/logic/ExtrasPuzzlePieces.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace TheGame {

bool ExtrasPuzzlePieces::AddByNumber(const std::string& number)
{
    int32_t value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, error] = std::from_chars(number.data(), end, value);
    // The parse must reach the end of the text: "7" adds index 6, while "7 ", "+7" and an empty
    // text are refused. The limit 45 is also written out in the message below and must follow
    // PieceCount.
    if (error != std::errc() || ptr != end || value < 1 || value > PieceCount) {
        VelkorEngine::LogErrorW(L"Extras puzzle: piece '" + VelkorEngine::ToWide(number) +
                                L"' is no piece number from 1 to 45");
        return false;
    }
    Add(value - 1);
    return true;
}

void ExtrasPuzzlePieces::Add(int32_t index)
{
    // An index outside the puzzle is ignored without a log entry, and adding a piece twice changes
    // nothing, since the set holds it once.
    if (index >= 0 && index < PieceCount)
        pieces.insert(index);
}

void ExtrasPuzzlePieces::AddAll()
{
    for (int32_t i = 0; i < PieceCount; ++i)
        pieces.insert(i);
}

void ExtrasPuzzlePieces::Load(const std::vector<uint8_t>& flags)
{
    // Clearing comes before the length check, so a list of the wrong length also discards the
    // pieces held until now.
    pieces.clear();
    if (flags.size() != static_cast<std::size_t>(PieceCount))
        return;
    for (int32_t i = 0; i < PieceCount; ++i)
        if (flags[static_cast<std::size_t>(i)] != 0)
            pieces.insert(i);
}

std::vector<uint8_t> ExtrasPuzzlePieces::Save() const
{
    std::vector<uint8_t> flags(static_cast<std::size_t>(PieceCount), 0);
    // The index is used without a check because Add, AddAll and Load let only 0 to PieceCount - 1
    // into the set.
    for (int32_t index : pieces)
        flags[static_cast<std::size_t>(index)] = 1;
    return flags;
}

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

std::vector<std::string> TakeDeveloperItemFile(const std::string& baseFolder)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::path(baseFolder) / "g_add_inventory_item.txt";
    std::error_code error;
    // With the error argument a failed lookup does not throw; it counts as no file.
    if (!fs::is_regular_file(path, error))
        return {};
    std::string text;
    {
        // The stream lives in its own block so that it is closed before the file is removed.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            text = buffer.str();
        }
    }
    if (!fs::remove(path, error) || error)
        VelkorEngine::LogErrorW(L"Can't delete '" + VelkorEngine::ToWide(path.string()) + L"'");
    return ParseDeveloperItemNames(text);
}

} // namespace TheGame
