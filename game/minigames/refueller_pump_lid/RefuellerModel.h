#pragma once
// The rules of the refueller pump lid: chips on a 9 x 9 network slide all
// together one way per button until walls, the edge or other chips stop
// them; a chip right in front of its finish place enters it; solved when
// every chip is on its finish. Plain data: the view feeds the button clicks
// and copies chip positions and sprite alphas.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace GameTools {
template <class T>
class XMLNode;
}

namespace TheGame::RefuellerPumpLid {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};
struct IntPair {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const IntPair&) const = default;
};

constexpr int kGrid = 9;
constexpr int kButtonCount = 4;
constexpr int32_t kIdle = 5;
// Layer suffixes and steps by button index.
extern const std::array<const char*, kButtonCount> kButtonSuffixes;
extern const std::array<IntPair, kButtonCount> kButtonSteps;

Vec2 ScreenPosition(IntPair grid);

struct ChipConfig {
    std::string name;
    IntPair start, finish;
    Vec2 offset;
};

struct Config {
    // Flags cleared by the configuration: (x, y, button index).
    std::vector<std::array<int32_t, 3>> walls;
    std::vector<ChipConfig> chips;
    std::vector<int32_t> skipOrders;
};

// Reads the configuration file's root. A missing "lines", "chips" or
// "skip_orders" raises the file error of that name; a node number, a start
// or finish outside the board (a finish may lie one step beyond it), or a
// "move" outside 0..3 raises the fatal error naming the file.
Config ReadConfig(const GameTools::XMLNode<char>* root, const std::wstring& fileName);

struct Chip {
    IntPair position, start, finish;
    Vec2 moveFrom, moveTo;
    float progress = 0.0f;
    bool moving = false;
    Vec2 offset;
    float markAlpha = 0.0f;
    Vec2 screen; // where the chip is drawn now
};

enum class Sound {
    ButtonClick,
    MoveChip,
    ChipOnPlace
};

struct FrameInput {
    float dt = 0.0f;
    std::array<bool, kButtonCount> clicked{};
    std::array<bool, kButtonCount> hovered{};
    bool completed = false; // the base's flags
    bool skipped = false;
};

struct FrameOutput {
    std::vector<Sound> sounds;
    bool complete = false; // Complete(false) is due
};

class RefuellerModel {
public:
    explicit RefuellerModel(const Config& config);

    FrameOutput Frame(const FrameInput& in);
    void SoftReset();
    // Moves every chip back to its start without touching the push.
    void ChipsToStart();
    void PushStep(int32_t button, bool afterSkip, FrameOutput& out);
    bool AllHome() const;
    bool Flag(IntPair node, int32_t button) const { return flags[std::size_t(node.y * kGrid + node.x)][std::size_t(button)]; }

    // Restores a saved push and chip positions; values out of range (a
    // button other than 0..3 or idle, a skip index beyond the orders, a
    // position off the network and its finish places) are refused.
    bool Restore(int32_t pressed, int32_t skipIndex, const std::vector<IntPair>& positions);

    std::vector<std::array<bool, kButtonCount>> flags;
    std::vector<Chip> chips;
    std::vector<int32_t> skipOrders;
    int32_t pressed = kIdle;
    float speed = 8.0f;
    int32_t skipIndex = 0;
    std::array<float, kButtonCount> selectAlpha{};
    std::array<float, kButtonCount> useAlpha{};

private:
    void Place(Chip& chip, Vec2 screen);
    void Advance(Chip& chip, float dt);
};

// The saved state: the push, the skip index, the chip count and each chip's
// position. The reader refuses another chip count and values out of range.
void WriteRefuellerState(MiniGameCommon::StateWriter& writer, const RefuellerModel& model);
void ReadRefuellerState(MiniGameCommon::StateReader& reader, RefuellerModel& model);

} // namespace TheGame::RefuellerPumpLid
