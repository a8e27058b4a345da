// Mahjong layout files of any content: a broken layout is the fatal error
// naming the file, anything else builds a board that can be played and
// re-dealt without crashing or hanging.
#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/mahjong/MahjongBoard.h"
#include "support/LogCapture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::Mahjong;
    static testsupport::LogCapture log;
    log.Clear();
    std::unique_ptr<GameTools::XMLNode<char>> root;
    LayoutSpec layout;
    try {
        GameTools::XMLParser().ParseBuffer(data, size, L"layout.xml", root);
        layout = ReadLayout(root.get(), L"layout.xml");
    } catch (const VelkorEngine::Error&) {
        return 0;
    }
    Board board(nullptr, false);
    board.LoadLayout(layout);
    board.SetItemsLeft(2);
    for (int frame = 0; frame < 4; ++frame) {
        std::vector<Tile*> hint = board.HintPair();
        Tile* target = hint.empty() ? nullptr : hint[std::size_t(frame) % hint.size()];
        board.Step(0.5f, true, [target](const Tile& tile) { return &tile == target; });
    }
    (void)board.Save();
    return 0;
}
