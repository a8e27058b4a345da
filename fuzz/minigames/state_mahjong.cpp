// The mahjong state file: read from disk, applied to a board of a fixed
// layout, played a few frames, saved again.
#include "MiniGameFuzz.h"

#include "engine/core/Errors.h"
#include "game/minigames/mahjong/MahjongBoard.h"
#include "game/minigames/mahjong/MahjongState.h"

namespace minigamefuzz {

void StateMahjong(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::Mahjong;
    Sandbox& sandbox = TheSandbox();
    const std::wstring folder = sandbox.WriteFile("play/ho_alternative_state_mahjong.hst", data, size);
    TheGame::MahjongState state;
    state.Load(folder + L"/play/ho_alternative_state_mahjong.hst");

    // Sixteen blocks are dealt over three layers in turn, two for each number from 0 to 7. Block
    // 7, for example, goes to layer 1 as {2, 2, 3}.
    LayoutSpec layout(3);
    for (int32_t i = 0; i < 16; ++i)
        layout[std::size_t(i % 3)].push_back(BlockSpec{2 * (i % 6), 2 * (i / 6), (i / 2) % 20});
    Board board(nullptr, (size & 1) != 0);
    board.LoadLayout(layout);
    // The snapshot is applied to a board that already has its layout. An incomplete state or a
    // refused snapshot ends the run before any play.
    if (!state.complete || !board.Load(state.snapshot))
        return;
    board.SetItemsLeft(int32_t(size % 7));
    for (int frame = 0; frame < 8; ++frame) {
        std::vector<Tile*> hint = board.HintPair();
        // Successive frames take different tiles of the hint: with two tiles, frame 3 picks the
        // second. Without a hint the target is null and matches no tile.
        Tile* target = hint.empty() ? nullptr : hint[std::size_t(frame) % hint.size()];
        board.Step(0.3f, (frame & 1) == 0, [target](const Tile& tile) { return &tile == target; });
        if (board.state == PlayState::RewardPending)
            board.FlyItemTo(FloatPair{});
    }
    TheGame::MahjongState copy;
    copy.snapshot = board.Save();
    copy.Save(folder + L"/copy.hst");
}

} // namespace minigamefuzz
