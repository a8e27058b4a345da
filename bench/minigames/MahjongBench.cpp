// Mahjong on a 144-tile layout: a full re-deal ("deals_per_second"), and the
// free-rule update of every tile timed against the plain loop of the rule,
// every tile against the tiles of its layer and the layer above ("ratio"
// counters, goal at most 2). Beside them, "write_pass_ratio" compares it with
// a bare pass that only writes each tile's three flags: the floor of any
// update.
#include "minigames_mahjong/MahjongTestSupport.h"
#include "support/PairTimer.h"

#include "engine/core/Math.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace TheGame::Mahjong;

namespace {

void BM_Shuffle144(benchmark::State& state)
{
    VelkorEngine::SetRandomSeed(1235);
    Board board(nullptr, false);
    board.LoadLayout(mahjongtest::Layout144());
    int64_t deals = 0;
    for (auto _ : state) {
        board.state = PlayState::Play;
        if (!board.Shuffle()) {
            BenchSupport::Fail(state, "no deal");
            return;
        }
        ++deals;
    }
    // The work was done: every tile still on the board, the types kept.
    if (board.TilesOnBoard() != 144 || board.HintPair().size() != 2) {
        BenchSupport::Fail(state, "the deal lost tiles or left no pair");
        return;
    }
    state.counters["deals_per_second"] = benchmark::Counter(double(deals), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Shuffle144)->Unit(benchmark::kMicrosecond);

// Every tile against every other tile, as the rule reads.
void QuadraticFlags(Board& board)
{
    for (std::size_t l = 0; l < board.layers.size(); ++l)
        for (auto& tile : board.layers[l]) {
            Tile& t = *tile;
            t.leftBlocked = t.rightBlocked = t.covered = false;
            for (auto& other : board.layers[l]) {
                if (other.get() == &t || std::abs(other->y - t.y) > 1)
                    continue;
                t.leftBlocked = t.leftBlocked || other->x == t.x - 2;
                t.rightBlocked = t.rightBlocked || other->x == t.x + 2;
            }
            if (l + 1 < board.layers.size())
                for (auto& other : board.layers[l + 1])
                    t.covered = t.covered || (std::abs(other->x - t.x) <= 1 && std::abs(other->y - t.y) <= 1);
        }
}

void BM_FreeRuleUpdate144(benchmark::State& state)
{
    Board board(nullptr, false);
    board.LoadLayout(mahjongtest::Layout144());
    Board reference(nullptr, false);
    reference.LoadLayout(mahjongtest::Layout144());
    BenchSupport::Sample subject, floor, quadratic;
    uint64_t round = 0;
    for (auto _ : state) {
        // Each side runs a batch, so that the clock's own cost stays small.
        constexpr int kBatch = 200;
        BenchSupport::TimeInTurn(
            subject, floor,
            [&] {
                for (int i = 0; i < kBatch; ++i) {
                    board.UpdateNeighbourFlags();
                    benchmark::ClobberMemory();
                }
            },
            [&] {
                for (int i = 0; i < kBatch; ++i) {
                    for (auto& layer : reference.layers)
                        for (auto& tile : layer) {
                            tile->leftBlocked = (tile->x & 2) != 0;
                            tile->rightBlocked = (tile->y & 2) != 0;
                            tile->covered = tile->layerIndex != 0;
                        }
                    benchmark::ClobberMemory();
                }
            },
            round);
        BenchSupport::Time(quadratic, [&] {
            for (int i = 0; i < kBatch; ++i) {
                QuadraticFlags(reference);
                benchmark::ClobberMemory();
            }
        });
        ++round;
    }
    // The update did its work: the same flags as the plain rule.
    board.UpdateNeighbourFlags();
    QuadraticFlags(reference);
    const auto a = board.BoardTiles();
    const auto b = reference.BoardTiles();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i]->leftBlocked != b[i]->leftBlocked || a[i]->rightBlocked != b[i]->rightBlocked ||
            a[i]->covered != b[i]->covered) {
            BenchSupport::Fail(state, "flags differ from the rule");
            return;
        }
    BenchSupport::ReportRatio(state, subject, quadratic);
    BenchSupport::ReportRatio(state, subject, floor, "write_pass_ratio");
}
BENCHMARK(BM_FreeRuleUpdate144)->Unit(benchmark::kMillisecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
