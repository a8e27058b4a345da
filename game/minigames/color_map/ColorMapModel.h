#pragma once
// The rules of the four-colour map: thirty regions, four lamps, the
// neighbour table and the skip solution, without any picture. The view copies
// the alphas held here onto the scene's layers every frame.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::ColorMap {

constexpr int kRegionCount = 30;
constexpr int kLampCount = 4;
constexpr uint32_t kUnpainted = 100;
constexpr uint32_t kNoColourAtStart = 5;
constexpr uint32_t kDeselected = 100;
constexpr float kFadeRate = 1.5f;
constexpr float kLampFloor = 0.1f;
constexpr float kLampStartAlpha = 0.15f;

extern const char* const kSoundButtonPress;
extern const char* const kSoundColouring;
extern const char* const kSoundColouringFail;
extern const char* const kSkipVariable;
// Colour names in colour order, as the layer names spell them.
extern const std::array<const char*, kLampCount> kColourNames;
// The regions that may not share a region's colour (symmetric).
const std::vector<int>& Neighbours(int region);
// The colour of each region that the skip paints.
extern const std::array<uint32_t, kRegionCount> kSkipSolution;

// Region index + 1 as two digits: "01" .. "30".
std::string RegionNumber(int region);

struct Region {
    uint32_t colour = kUnpainted;
    // Alpha of the region's layer painted in each colour.
    std::array<float, kLampCount> alpha{};
};

// What the view reads from the scene before a frame.
struct ColorMapInput {
    float frameTime = 0.0f;
    bool click = false;
    std::array<bool, kLampCount> lampUnderCursor{};
    std::array<bool, kRegionCount> regionUnderCursor{};
};

class ColorMapModel {
public:
    ColorMapModel();

    // Paints the region, or clears it when the colour is no colour or its own.
    bool TryColour(uint32_t colour, int region);
    // No neighbour has that colour; each neighbour that has it blinks.
    bool IsColourAllowed(uint32_t colour, int region);
    bool AllRegionsColoured() const;

    // One unpaused frame. Returns true when the last region was painted in
    // this frame and the game must complete.
    bool Refresh(const ColorMapInput& input);
    // Clears the map and paints the skip solution.
    void ApplySkipSolution();
    // No lamp chosen, every lamp at rest: the map a skip leaves, which no
    // frame changes any more.
    void RestLamps();
    // Ends the fades at once: the chosen lamp lit, the others at rest, and
    // each painted region whole in its colour.
    void ShowLooksAtOnce();

    // 30 colours, region order.
    std::array<uint32_t, kRegionCount> Colours() const;
    // Paints the colours in region order; a colour that conflicts with an
    // earlier region is refused and leaves the region unpainted.
    void RestoreColours(const std::array<uint32_t, kRegionCount>& colours);
    // The 30 colours as u32 (120 bytes), and back.
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    std::array<Region, kRegionCount> regions;
    std::array<float, kLampCount> lampAlpha{};
    uint32_t selectedColour = kNoColourAtStart;
    std::string cursor = "default";
    // Sounds asked for since the view last took them.
    std::vector<std::string> sounds;
};

} // namespace TheGame::ColorMap
