// The common base: "minigame.mgs" read from disk, then a game that reads a
// list of point pairs from the bytes, then everything saved again.
#include "MiniGameFuzz.h"

#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/common/MiniGameState.h"

#include <memory>
#include <vector>

namespace minigamefuzz {

namespace {

// A minimal game whose state is a byte, a float, a count and that many point pairs. Fields are
// read in the order they are written, so a change to one method needs the same change in the
// other.
struct PairsGame : TheGame::MiniGameCommon::MiniGameBase {
    using MiniGameBase::MiniGameBase;
    void WriteState(TheGame::MiniGameCommon::StateWriter& writer) const override
    {
        writer.WriteByte(flag);
        writer.WriteFloat(time);
        writer.WriteInt32(int32_t(points.size()));
        for (const auto& point : points)
            writer.WriteIntPair(point);
    }
    void ReadState(TheGame::MiniGameCommon::StateReader& reader) override
    {
        flag = reader.ReadByte();
        time = reader.ReadFloat();
        // Sized from the count in the data first; the loop below then fills exactly that many
        // pairs.
        points.resize(reader.ReadCount(8));
        for (auto& point : points)
            point = reader.ReadIntPair();
        (void)reader.ReadFloatPair();
    }
    uint8_t flag = 0;
    float time = 0.0f;
    std::vector<TheGame::MiniGameCommon::IntPair> points;
};

} // namespace

void StateCommon(const uint8_t* data, std::size_t size)
{
    Sandbox& sandbox = TheSandbox();
    // The returned path is the sandbox root, not the written file, which is why "/game" is added
    // for loading.
    const std::wstring folder = sandbox.WriteFile("game/minigame.mgs", data, size);
    TheGame::MiniGameCommon::MiniGameState state;
    state.Load(folder + L"/game");
    QuestEngine::MiniGameCreationContext context;
    PairsGame game(context);
    game.LoadFromState(state);
    std::unique_ptr<QuestEngine::MiniGameStateBase> copy(game.CreateState());
    game.SaveToState(*copy);
    // Saved to a folder of its own, so the input file is not overwritten.
    copy->Save(folder + L"/copy");
}

} // namespace minigamefuzz
