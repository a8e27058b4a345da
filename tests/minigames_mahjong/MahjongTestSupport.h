#pragma once
// Layouts and a recording listener for the mahjong tests and benchmarks.
#include "game/minigames/mahjong/MahjongBoard.h"

#include <string>
#include <vector>

namespace mahjongtest {

using TheGame::Mahjong::BlockSpec;
using TheGame::Mahjong::LayoutSpec;

struct RecordingListener : TheGame::Mahjong::BoardListener {
    void PlaySound(const std::string& name) override { sounds.push_back(name); }
    void FireEvent(const std::string& name) override { events.push_back(name); }
    void StartBursts() override { ++burstsStarted; }
    void StopBursts() override { ++burstsStopped; }
    int Count(const std::string& sound) const
    {
        int n = 0;
        for (const auto& s : sounds)
            n += s == sound ? 1 : 0;
        return n;
    }
    std::vector<std::string> sounds;
    std::vector<std::string> events;
    int burstsStarted = 0;
    int burstsStopped = 0;
};

// A 144-tile board in three layers: 12 x 8 tiles, 6 x 6 on them, 4 x 3 on
// top, every tile two grid units from its neighbours. Types in pairs, in
// order (0, 0, 1, 1, ..., 19, 19, 0, 0, ...).
inline LayoutSpec Layout144()
{
    LayoutSpec layout(3);
    int32_t next = 0;
    auto add = [&](int32_t layer, int32_t x0, int32_t y0, int32_t columns, int32_t rows) {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
                layout[std::size_t(layer)].push_back(BlockSpec{x0 + 2 * c, y0 + 2 * r, (next++ / 2) % 20});
    };
    add(0, 0, 0, 12, 8);
    add(1, 6, 2, 6, 6);
    add(2, 8, 4, 4, 3);
    return layout;
}

} // namespace mahjongtest
