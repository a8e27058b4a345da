#include "game/minigames/factory/MiniGamesFactory.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

// The games, one include per game library.
#include "game/minigames/galley/GalleyGameplay.h"
#include "game/minigames/military_base_door/MilitaryBaseDoorGameplay.h"
#include "game/minigames/platform_switcher/PlatformSwitcherGameplay.h"
#include "game/minigames/portal_emitter/PortalEmitterGameplay.h"
#include "game/minigames/refueller_pump_lid/RefuellerGameplay.h"
#include "game/minigames/runes_on_the_floor/RunesGameplay.h"
#include "game/minigames/temple_gate/TempleGateGameplay.h"

namespace TheGame {

namespace {

template <class Game>
QuestEngine::MiniGameBase* Make(const QuestEngine::MiniGameCreationContext& context)
{
    return new Game(context);
}

// Each game sets its maker (&Make<Namespace::Gameplay>) when its library
// joins the build; until then its row has none.
const MiniGamesFactory::Row kRows[] = {
    {"puzzle", "PuzzleMiniGame::Gameplay", nullptr},
    {"script_stub", "ScriptStubMiniGame::Gameplay", nullptr},
    {"spiders_minigame", "Spiders::Gameplay", nullptr},
    {"university_hallway_ants_minigame", "ColonyOfAntsMinigame::Gameplay", nullptr},
    {"lynns_room_minigame", "RunesOnTheFloorMinigame::Gameplay", &Make<RunesOnTheFloorMinigame::Gameplay>},
    {"second_floor_minigame", "CircuitMinigame::Gameplay", nullptr},
    {"lynn_barrier_minigame", "ElementsBarrier::Gameplay", nullptr},
    {"toms_office_drawer_minigame", "SubDrawer::Gameplay", nullptr},
    {"doors_minigame", "Spiders::Gameplay", nullptr},
    {"ce_wharf_sub_puzzle_gate", "PlatformSwitcher::Gameplay", &Make<PlatformSwitcher::Gameplay>},
    {"temple_gate", "TempleGate::Gameplay", &Make<TempleGate::Gameplay>},
    {"disjoint_path_the_way", "PortalEmitter::Gameplay", &Make<PortalEmitter::Gameplay>},
    {"weapon_cabinet_minigame", "WeaponCabinet::Gameplay", nullptr},
    {"color_map", "ColorMap::Gameplay", nullptr},
    {"alchemist_ritual", "AlchemistRitual::Gameplay", nullptr},
    {"tree_trunk", "TreeTrunk::Gameplay", nullptr},
    {"bonfire", "Bonfire::Gameplay", nullptr},
    {"refueller_pump_lid", "RefuellerPumpLid::Gameplay", &Make<RefuellerPumpLid::Gameplay>},
    {"treasury_minigame", "TreasuryMinigame::Gameplay", nullptr},
    {"ce_puzzle_map", "GalleyMinigame::Gameplay", &Make<GalleyMinigame::Gameplay>},
    {"ce_military_base", "MilitaryBaseDoor::Gameplay", &Make<MilitaryBaseDoor::Gameplay>},
};

} // namespace

std::span<const MiniGamesFactory::Row> MiniGamesFactory::Rows()
{
    return kRows;
}

const MiniGamesFactory::Row* MiniGamesFactory::FindRow(const std::string& type)
{
    for (const Row& row : kRows)
        if (type == row.type)
            return &row;
    return nullptr;
}

QuestEngine::MiniGameBase* MiniGamesFactory::Create(const std::string& type,
                                                    const QuestEngine::MiniGameCreationContext& context)
{
    const Row* row = FindRow(type);
    if (!row || !row->make)
        VelkorEngine::RaiseFatal(L"Unknown mini game type '" + VelkorEngine::ToWide(type) + L"'!");
    return row->make(context);
}

} // namespace TheGame
