// The treasury: "treasury_minigame.mgs" read from disk and saved again, and
// the same bytes taken as its configuration file.
#include "MiniGameFuzz.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/treasury/TreasuryGameplay.h"

namespace minigamefuzz {

void StateTreasury(const uint8_t* data, std::size_t size)
{
    Sandbox& sandbox = TheSandbox();
    const std::wstring folder = sandbox.WriteFile("treasury/treasury_minigame.mgs", data, size);
    TheGame::TreasuryMinigame::TreasuryState state;
    state.Load(folder + L"/treasury");
    state.Save(folder + L"/treasury_copy");

    try {
        std::unique_ptr<GameTools::XMLNode<char>> root;
        GameTools::XMLParser().ParseBuffer(data, size, L"treasury.xml", root);
        if (!root)
            return;
        TheGame::TreasuryMinigame::Config config = TheGame::TreasuryMinigame::ReadConfig(*root, L"treasury.xml");
        TheGame::TreasuryMinigame::TreasuryModel model(config);
        model.SetPositions(state.positions);
        TheGame::TreasuryMinigame::FrameInput in;
        in.frameTime = 0.1f;
        in.capHovered.assign(model.caps.size(), true);
        in.held = true;
        model.Refresh(in);
        model.Refresh(in);
    } catch (const VelkorEngine::Error&) {
        // A broken or inconsistent configuration is reported, not played.
    }
}

} // namespace minigamefuzz
