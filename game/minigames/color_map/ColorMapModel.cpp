/*
 * Holds the painting rules and the fades as plain numbers. Refresh offers a click first to the
 * lamps, which choose a colour, and then to the regions, where TryColour has IsColourAllowed check
 * the neighbour table. The skip and a restored save paint through TryColour too, so they obey the
 * same rule as the player. Colours 0 to 3 index the alpha arrays; a greater value means unpainted
 * or no lamp chosen and must not be used as an index.
 */
#include "game/minigames/color_map/ColorMapModel.h"

#include <algorithm>

namespace TheGame::ColorMap {

const char* const kSoundButtonPress = "sounds/mini_games/boing_puzzle/button_press";
const char* const kSoundColouring = "sounds/mini_games/boing_puzzle/coloring";
const char* const kSoundColouringFail = "sounds/mini_games/boing_puzzle/coloring_fail";
const char* const kSkipVariable = "complete_boeing_b_17_plane_door_minigame";
const std::array<const char*, kLampCount> kColourNames = {"red", "green", "blue", "yellow"};

// Neighbouring entries must differ, because the skip paints through TryColour and a clash would
// leave a region blank. Region 0, for example, has 2 (blue) beside regions 1, 2 and 3 with 0, 0
// and 1.
const std::array<uint32_t, kRegionCount> kSkipSolution = {2, 0, 0, 1, 1, 0, 3, 0, 0, 0, 1, 2, 2, 0, 2,
                                                          1, 0, 1, 0, 2, 2, 2, 3, 0, 1, 0, 2, 0, 3, 1};

// The region must be 0 to 29. A pair has to stand in both rows: only the row of the region being
// painted is searched, so a one-sided entry would make the rule depend on the painting order.
const std::vector<int>& Neighbours(int region)
{
    static const std::array<std::vector<int>, kRegionCount> table = {{
        {1, 2, 3},                                // 0
        {0, 3, 14},                               // 1
        {0, 3, 4, 12},                            // 2
        {0, 1, 2, 12, 13, 14},                    // 3
        {2, 5, 6, 12, 18},                        // 4
        {4, 6},                                   // 5
        {4, 5, 7, 8, 9, 10, 18, 20},              // 6
        {6},                                      // 7
        {6},                                      // 8
        {6, 10, 11, 28},                          // 9
        {6, 9, 11, 18, 20, 22, 26, 28},           // 10
        {9, 10, 28},                              // 11
        {2, 3, 4, 13, 15, 18},                    // 12
        {3, 12, 14, 15},                          // 13
        {1, 3, 13, 15, 16, 17},                   // 14
        {12, 13, 14, 16, 18, 19, 22},             // 15
        {14, 15, 17, 22},                         // 16
        {14, 16, 21, 22},                         // 17
        {4, 6, 10, 12, 15, 19, 20, 22},           // 18
        {15, 18, 22},                             // 19
        {6, 10, 18},                              // 20
        {17, 22, 23, 24, 25},                     // 21
        {10, 15, 16, 17, 18, 19, 21, 23, 24, 26}, // 22
        {21, 22, 24},                             // 23
        {21, 22, 23, 25, 26, 27},                 // 24
        {21, 24},                                 // 25
        {10, 22, 24, 27, 28, 29},                 // 26
        {24, 26, 29},                             // 27
        {9, 10, 11, 26, 29},                      // 28
        {26, 27, 28},                             // 29
    }};
    return table[static_cast<size_t>(region)];
}

std::string RegionNumber(int region)
{
    // Region 8 gives n = 9 and the digits 0 and 9; region 29 gives 3 and 0.
    const int n = region + 1;
    std::string text;
    text += char('0' + n / 10);
    text += char('0' + n % 10);
    return text;
}

ColorMapModel::ColorMapModel()
{
    lampAlpha.fill(kLampStartAlpha);
}

// The start value 5 and the deselected value 100 both lie above 3, so a click with no lamp chosen
// clears the region. Clearing counts as success, and a refused colour leaves the old paint in
// place.
bool ColorMapModel::TryColour(uint32_t colour, int region)
{
    Region& target = regions[static_cast<size_t>(region)];
    if (colour > 3 || colour == target.colour) {
        target.colour = kUnpainted;
        target.alpha.fill(0.0f);
        return true;
    }
    if (!IsColourAllowed(colour, region))
        return false;
    target.colour = colour;
    target.alpha.fill(0.0f);
    target.alpha[colour] = 1.0f;
    return true;
}

bool ColorMapModel::IsColourAllowed(uint32_t colour, int region)
{
    bool allowed = true;
    for (int other : Neighbours(region)) {
        Region& neighbour = regions[static_cast<size_t>(other)];
        if (neighbour.colour == colour) {
            neighbour.alpha[colour] = 0.0f;
            allowed = false;
        }
    }
    return allowed;
}

bool ColorMapModel::AllRegionsColoured() const
{
    return std::all_of(regions.begin(), regions.end(), [](const Region& r) { return r.colour <= 3; });
}

bool ColorMapModel::Refresh(const ColorMapInput& input)
{
    const float dt = input.frameTime;
    bool click = input.click;
    bool complete = false;
    cursor = "default";
    for (int k = 0; k < kLampCount; ++k) {
        if (input.lampUnderCursor[size_t(k)]) {
            cursor = "finger";
            if (click) {
                sounds.push_back(kSoundButtonPress);
                // Clicking the chosen lamp again puts it down. The click is then used up, so it
                // cannot also paint a region under the lamp or reach the deselect at the end.
                selectedColour = selectedColour == uint32_t(k) ? kDeselected : uint32_t(k);
                click = false;
            }
        }
    }
    // A chosen lamp climbs from 0.1 to 1 in 0.6 seconds, while the others sink no lower than 0.1.
    for (int k = 0; k < kLampCount; ++k) {
        float& alpha = lampAlpha[size_t(k)];
        if (selectedColour == uint32_t(k))
            alpha = std::clamp(alpha + kFadeRate * dt, 0.0f, 1.0f);
        else
            alpha = std::clamp(std::max(alpha - kFadeRate * dt, kLampFloor), 0.0f, 1.0f);
    }
    for (int r = 0; r < kRegionCount; ++r) {
        if (input.regionUnderCursor[size_t(r)] && click) {
            sounds.push_back(TryColour(selectedColour, r) ? kSoundColouring : kSoundColouringFail);
            click = false;
            if (AllRegionsColoured()) {
                cursor = "default";
                complete = true;
                // The painted map puts its lamp down, as it reopens: no
                // lamp stays chosen once the map is finished.
                selectedColour = kDeselected;
            }
        }
        Region& region = regions[size_t(r)];
        if (region.colour <= 3)
            region.alpha[region.colour] = std::clamp(region.alpha[region.colour] + kFadeRate * dt, 0.0f, 1.0f);
    }
    // A click still unused here hit neither a lamp nor a region, and puts the lamp down.
    if (click)
        selectedColour = kDeselected;
    return complete;
}

void ColorMapModel::ApplySkipSolution()
{
    // Clearing comes first, because TryColour would wipe a region that already has its solution
    // colour and refuse one that clashes with old paint.
    for (Region& region : regions) {
        region.colour = kUnpainted;
        region.alpha.fill(0.0f);
    }
    for (int r = 0; r < kRegionCount; ++r)
        TryColour(kSkipSolution[size_t(r)], r);
}

std::array<uint32_t, kRegionCount> ColorMapModel::Colours() const
{
    std::array<uint32_t, kRegionCount> colours{};
    for (int r = 0; r < kRegionCount; ++r)
        colours[size_t(r)] = regions[size_t(r)].colour;
    return colours;
}

void ColorMapModel::RestoreColours(const std::array<uint32_t, kRegionCount>& colours)
{
    // A saved 100 takes the clearing branch of TryColour, so unpainted regions need no case of
    // their own.
    for (int r = 0; r < kRegionCount; ++r)
        TryColour(colours[size_t(r)], r);
}

void ColorMapModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    for (const Region& region : regions)
        writer.WriteUInt32(region.colour);
}

void ColorMapModel::ReadState(MiniGameCommon::StateReader& reader)
{
    std::array<uint32_t, kRegionCount> colours{};
    for (uint32_t& colour : colours)
        colour = reader.ReadUInt32();
    RestoreColours(colours);
}

void ColorMapModel::RestLamps()
{
    selectedColour = kDeselected;
    lampAlpha.fill(kLampFloor);
}

void ColorMapModel::ShowLooksAtOnce()
{
    for (int k = 0; k < kLampCount; ++k)
        lampAlpha[size_t(k)] = selectedColour == uint32_t(k) ? 1.0f : kLampFloor;
    // A refused colour may have left a neighbour's alpha at 0 in the middle of its blink, so
    // painted regions are made whole too.
    for (Region& region : regions)
        if (region.colour <= 3)
            region.alpha[region.colour] = 1.0f;
}

} // namespace TheGame::ColorMap
