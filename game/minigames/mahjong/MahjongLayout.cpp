/*
 * Turns a layout's XML tree into lists of tile blocks, one list per layer. ReadLayout takes its
 * loop lengths from the "layers" and "blocks" attributes and looks up children by number, so
 * layer_0, layer_1 and block_0, block_1 must run without gaps. A missing element or a tile type
 * out of range is fatal and names the layout, while an absent count or position reads as zero.
 */
#include "game/minigames/mahjong/MahjongBoard.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLNode.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace TheGame::Mahjong {

namespace {

// An unsigned decimal attribute; absent or without digits: 0. Values beyond
// 32 bits saturate (the element loop then stops at the first missing one).
uint32_t ReadCount(const GameTools::XMLNode<char>& element, const char* name)
{
    const char* text = element.GetAttribute(name);
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    if (*text == '+')
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + uint64_t(*text - '0');
        // Tested after each digit, so the 64-bit value never passes about 43 billion and cannot
        // wrap, however long the run of digits is.
        if (value > std::numeric_limits<uint32_t>::max())
            return std::numeric_limits<uint32_t>::max();
    }
    return uint32_t(value);
}

// A decimal integer as the C library reads it, saturated to 32 bits.
int32_t ReadInt(const char* text)
{
    // Text without digits gives 0, and strtoll itself clamps to the 64-bit range, so the two tests
    // below are enough for any length.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Letters and the dot count as part of a token so that "12.5" stays whole and reads as 12, rather
// than splitting into 12 and 5.
bool IsTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

[[noreturn]] void LayoutFault(const std::wstring& fileName, const std::wstring& what)
{
    VelkorEngine::RaiseFatal(L"(Mahjong::LoadLayout): layout '" + fileName + L"' " + what);
}

} // namespace

// Takes the first two tokens whatever separates them: "120, -48" gives x 120 and y -48, and "120"
// alone leaves y at 0. Null text leaves both at 0.
void ParsePosition(const char* text, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    if (!text)
        return;
    int32_t* targets[2] = {&x, &y};
    int found = 0;
    const char* at = text;
    while (*at && found < 2) {
        while (*at && !IsTokenChar(*at))
            ++at;
        if (!*at)
            break;
        std::string token;
        while (*at && IsTokenChar(*at))
            token.push_back(*at++);
        *targets[found++] = ReadInt(token.c_str());
    }
}

LayoutSpec ReadLayout(const GameTools::XMLNode<char>* root, const std::wstring& fileName)
{
    LayoutSpec layout;
    if (!root)
        return layout;
    const uint32_t layerCount = ReadCount(*root, "layers");
    for (uint32_t l = 0; l < layerCount; ++l) {
        const std::string layerName = "layer_" + std::to_string(l);
        const auto* layerElement = root->GetChild(layerName.c_str());
        if (!layerElement)
            LayoutFault(fileName, L"has no element '" + VelkorEngine::ToWide(layerName) + L"'!");
        std::vector<BlockSpec> blocks;
        const uint32_t blockCount = ReadCount(*layerElement, "blocks");
        for (uint32_t b = 0; b < blockCount; ++b) {
            const std::string blockName = "block_" + std::to_string(b);
            const auto* blockElement = layerElement->GetChild(blockName.c_str());
            if (!blockElement)
                LayoutFault(fileName, L"has no element '" + VelkorEngine::ToWide(layerName + "/" + blockName) +
                                          L"'!");
            BlockSpec spec;
            ParsePosition(blockElement->GetAttribute("position"), spec.x, spec.y);
            if (const char* type = blockElement->GetAttribute("type"))
                spec.type = ReadInt(type);
            // Checked outside the attribute test above, so the default type of a block without the
            // attribute has to pass as well.
            if (spec.type < 0 || spec.type >= kTileTypeCount)
                LayoutFault(fileName, L"gives '" + VelkorEngine::ToWide(layerName + "/" + blockName) + L"' the type " +
                                          VelkorEngine::IntToWString(spec.type) + L", outside 0..19!");
            blocks.push_back(spec);
        }
        layout.push_back(std::move(blocks));
    }
    return layout;
}

} // namespace TheGame::Mahjong
