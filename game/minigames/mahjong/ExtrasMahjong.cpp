#include "game/minigames/mahjong/ExtrasMahjong.h"

#include "engine/gui/GUIWindow.h"
#include "game/play/hud/HintPointers.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <algorithm>
#include <cmath>

namespace TheGame::Mahjong {

ExtrasGame::ExtrasGame(const ExtrasMahjongContext& c)
    : game(c.window, c.resources, c.texts, c.variables, c.sounds, c.config), window(c.window),
      resources(c.resources)
{
}

ExtrasGame::~ExtrasGame() { hintRunes.clear(); }

void ExtrasGame::Refresh(bool paused)
{
    game.Refresh(paused);
    if (!paused) {
        SceneTools::SceneLayerContainer* container = game.background->GetLayerContainer();
        if (container != nullptr && container->AcceptsInput() && game.background->IsButtonPushed(kHintButton))
            ShowHint();
        for (auto& ring : hintRunes)
            ring->Update();
    }
    hintRunes.erase(std::remove_if(hintRunes.begin(), hintRunes.end(),
                                   [](const std::unique_ptr<HintRunes>& ring) { return !ring->IsActive(); }),
                    hintRunes.end());
}

void ExtrasGame::ShowHint()
{
    if (!hintRunes.empty() || window == nullptr)
        return;
    std::vector<QuestEngine::HoAlternativeHint> records;
    game.GetHint(records);
    // The records are absolute GUI rectangles; a ring's centre stands in
    // the space of the window it hangs under.
    const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(window);
    for (const auto& r : records)
        hintRunes.push_back(HintRunes::Make(
            resources, window,
            VelkorEngine::Vector2{r.x + r.width / 2.0f - origin.x, r.y + r.height / 2.0f - origin.y},
            std::sqrt(r.width * r.width + r.height * r.height) / 2.0f, window));
}

std::unique_ptr<ExtrasMahjong> MakeExtrasMahjong(const ExtrasMahjongContext& context)
{
    return std::make_unique<ExtrasGame>(context);
}

void RegisterExtrasMahjong()
{
    GameHandlerGameExtras::mahjongFactory = &MakeExtrasMahjong;
}

} // namespace TheGame::Mahjong
