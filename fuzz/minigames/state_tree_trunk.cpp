// The tree trunk: the bytes as a board file and, when it is one, as the
// saved rotations of its chips, with the flow checked.
#include "MiniGameFuzz.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"

#include <vector>

namespace minigamefuzz {

void StateTreeTrunk(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::TreeTrunk;
    try {
        std::unique_ptr<GameTools::XMLNode<char>> root;
        GameTools::XMLParser().ParseBuffer(data, size, L"trunk.xml", root);
        if (!root)
            return;
        TreeTrunkModel model(ReadBoard(*root, L"trunk.xml"));
        const std::vector<uint8_t> bytes(data, data + size);
        TheGame::MiniGameCommon::StateReader reader(bytes);
        model.Load(ReadSavedRotations(reader, model.cells.size()));
        FrameOutput out;
        model.CheckConnections(out);
        std::vector<CellInput> clicks(model.cells.size(), CellInput{true, true});
        model.Update(0.1f, clicks);
        model.Update(0.5f, {});
    } catch (const VelkorEngine::Error&) {
        // A broken board is reported, not played.
    } catch (const TheGame::MiniGameCommon::StateReadError&) {
        // Short bytes count as no saved state.
    }
}

} // namespace minigamefuzz
