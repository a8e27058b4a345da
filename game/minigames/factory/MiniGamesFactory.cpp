#include "game/minigames/factory/MiniGamesFactory.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

// The games, one include per game library.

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
    {"lynns_room_minigame", "RunesOnTheFloorMinigame::Gameplay", nullptr},
    {"second_floor_minigame", "CircuitMinigame::Gameplay", nullptr},
    {"lynn_barrier_minigame", "ElementsBarrier::Gameplay", nullptr},
    {"toms_office_drawer_minigame", "SubDrawer::Gameplay", nullptr},
    {"doors_minigame", "Spiders::Gameplay", nullptr},
    {"ce_wharf_sub_puzzle_gate", "PlatformSwitcher::Gameplay", nullptr},
    {"temple_gate", "TempleGate::Gameplay", nullptr},
    {"disjoint_path_the_way", "PortalEmitter::Gameplay", nullptr},
    {"weapon_cabinet_minigame", "WeaponCabinet::Gameplay", nullptr},
    {"color_map", "ColorMap::Gameplay", nullptr},
    {"alchemist_ritual", "AlchemistRitual::Gameplay", nullptr},
    {"tree_trunk", "TreeTrunk::Gameplay", nullptr},
    {"bonfire", "Bonfire::Gameplay", nullptr},
    {"refueller_pump_lid", "RefuellerPumpLid::Gameplay", nullptr},
    {"treasury_minigame", "TreasuryMinigame::Gameplay", nullptr},
    {"ce_puzzle_map", "GalleyMinigame::Gameplay", nullptr},
    {"ce_military_base", "MilitaryBaseDoor::Gameplay", nullptr},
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
