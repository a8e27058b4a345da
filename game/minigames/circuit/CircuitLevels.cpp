/*
 * Turns the circuit's XML level file into a LevelSet. LoadLevels parses the file and hands its
 * root to ParseLevels, which converts each child into a level with zero-based cells and solution
 * lamp indices. Attributes pass through ReadInteger, with ReadInRange on top for coordinates, and
 * a bad value ends in BadData's fatal error.
 */
#include "game/minigames/circuit/CircuitLevels.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLParser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace TheGame::CircuitMinigame {

namespace {

// Callers rely on this not returning: ReadInteger would otherwise go on to parse a null pointer.
[[noreturn]] void BadData(const std::string& fileName, const std::string& element, const char* attribute)
{
    VelkorEngine::RaiseFatal(L"Mini game data file '" + VelkorEngine::ToWide(fileName) + L"': attribute '" +
                             VelkorEngine::ToWide(attribute) + L"' of element '" + VelkorEngine::ToWide(element) +
                             L"' is missing or out of range!");
}

int32_t ReadInteger(const GameTools::XMLNode<char>& node, const char* attribute, const std::string& fileName)
{
    const char* text = node.GetAttribute(attribute);
    if (!text || !*text)
        BadData(fileName, node.GetName(), attribute);
    // strtol reports overflow through errno but does not reset it on success, so an old error
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Trailing characters fail, so "12" passes and "12a" does not. The explicit limits matter
    // where long is wider than 32 bits.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        BadData(fileName, node.GetName(), attribute);
    return int32_t(value);
}

int32_t ReadInRange(const GameTools::XMLNode<char>& node, const char* attribute, int32_t low, int32_t high,
                    const std::string& fileName)
{
    const int32_t value = ReadInteger(node, attribute, fileName);
    if (value < low || value > high)
        BadData(fileName, node.GetName(), attribute);
    return value;
}

} // namespace

LevelSet ParseLevels(const GameTools::XMLNode<char>& root, const std::string& fileName)
{
    LevelSet set;
    set.childCount = root.GetChildCount();
    for (const auto* child : root.GetChildren()) {
        LevelData level;
        const char* number = child->GetAttribute("level");
        // A missing level attribute gives 0, while one that is present but empty is an error.
        level.level = number ? ReadInteger(*child, "level", fileName) : 0;
        for (const auto* element : child->GetChildren()) {
            const char first = element->GetName()[0];
            if (first == 'c') {
                const int32_t x = ReadInRange(*element, "x", 1, 5, fileName);
                const int32_t y = ReadInRange(*element, "y", 1, 5, fileName);
                // Columns become zero-based and rows are flipped: x 2, y 5 gives column 1, row 0,
                // and y 1 gives row 4. The number is only checked to be a 32-bit integer.
                level.cells.push_back({x - 1, 5 - y, ReadInteger(*element, "number", fileName)});
            } else if (first == 'h') {
                const int32_t x = ReadInRange(*element, "x", 1, 5, fileName);
                // Five rows of cells have six horizontal edges, hence 0 to 5 here; vertical lamps
                // likewise take x from 1 to 6.
                const int32_t y = ReadInRange(*element, "y", 0, 5, fileName);
                level.solution.push_back(HorizontalLampIndex(x, y));
            } else if (first == 'v') {
                const int32_t x = ReadInRange(*element, "x", 1, 6, fileName);
                const int32_t y = ReadInRange(*element, "y", 1, 5, fileName);
                level.solution.push_back(VerticalLampIndex(x, y));
            }
        }
        set.levels.push_back(std::move(level));
    }
    return set;
}

LevelSet LoadLevels(const std::string& fileName)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().LoadFile(fileName, root);
    if (!root)
        return {};
    return ParseLevels(*root, fileName);
}

} // namespace TheGame::CircuitMinigame
