/*
 * Looks up a mini-game type name in a fixed table and builds the game through the function pointer
 * in its row. Create finds the row with FindRow and passes the context on to its maker; the
 * factory keeps no record of the games it makes. A further game takes an include and a row in
 * kRows, with no change to the functions. Type names and classes are not paired one to one:
 * spiders_minigame and doors_minigame both make Spiders::Gameplay.
 */
#include "game/minigames/factory/MiniGamesFactory.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

// The games, one include per game library.
#include "game/minigames/alchemist_ritual/AlchemistRitualGameplay.h"
#include "game/minigames/bonfire/BonfireGameplay.h"
#include "game/minigames/circuit/CircuitGameplay.h"
#include "game/minigames/colony_of_ants/ColonyOfAntsGameplay.h"
#include "game/minigames/color_map/ColorMapGameplay.h"
#include "game/minigames/elements_barrier/ElementsBarrierGameplay.h"
#include "game/minigames/galley/GalleyGameplay.h"
#include "game/minigames/jigsaw/JigsawGameplay.h"
#include "game/minigames/military_base_door/MilitaryBaseDoorGameplay.h"
#include "game/minigames/platform_switcher/PlatformSwitcherGameplay.h"
#include "game/minigames/portal_emitter/PortalEmitterGameplay.h"
#include "game/minigames/refueller_pump_lid/RefuellerGameplay.h"
#include "game/minigames/runes_on_the_floor/RunesGameplay.h"
#include "game/minigames/script_stub/ScriptStubGameplay.h"
#include "game/minigames/spiders/SpidersGameplay.h"
#include "game/minigames/sub_drawer/SubDrawerGameplay.h"
#include "game/minigames/temple_gate/TempleGateGameplay.h"
#include "game/minigames/treasury/TreasuryGameplay.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"

namespace TheGame {

namespace {

// Each &Make<Game> is a plain function with the signature of Maker, which lets unrelated
// constructors share one table. Game must derive from MiniGameBase and accept the context, or its
// row does not compile.
template <class Game>
QuestEngine::MiniGameBase* Make(const QuestEngine::MiniGameCreationContext& context)
{
    return new Game(context);
}

// Each game sets its maker (&Make<Namespace::Gameplay>) when its library
// joins the build; until then its row has none.
const MiniGamesFactory::Row kRows[] = {
    {"puzzle", "PuzzleMiniGame::Gameplay", &Make<PuzzleMiniGame::Gameplay>},
    {"script_stub", "ScriptStubMiniGame::Gameplay", &Make<ScriptStubMiniGame::Gameplay>},
    {"spiders_minigame", "Spiders::Gameplay", &Make<Spiders::Gameplay>},
    {"university_hallway_ants_minigame", "ColonyOfAntsMinigame::Gameplay", &Make<ColonyOfAntsMinigame::Gameplay>},
    {"lynns_room_minigame", "RunesOnTheFloorMinigame::Gameplay", &Make<RunesOnTheFloorMinigame::Gameplay>},
    {"second_floor_minigame", "CircuitMinigame::Gameplay", &Make<CircuitMinigame::Gameplay>},
    {"lynn_barrier_minigame", "ElementsBarrier::Gameplay", &Make<ElementsBarrier::Gameplay>},
    {"toms_office_drawer_minigame", "SubDrawer::Gameplay", &Make<SubDrawer::Gameplay>},
    {"doors_minigame", "Spiders::Gameplay", &Make<Spiders::Gameplay>},
    {"ce_wharf_sub_puzzle_gate", "PlatformSwitcher::Gameplay", &Make<PlatformSwitcher::Gameplay>},
    {"temple_gate", "TempleGate::Gameplay", &Make<TempleGate::Gameplay>},
    {"disjoint_path_the_way", "PortalEmitter::Gameplay", &Make<PortalEmitter::Gameplay>},
    {"weapon_cabinet_minigame", "WeaponCabinet::Gameplay", &Make<WeaponCabinet::Gameplay>},
    {"color_map", "ColorMap::Gameplay", &Make<ColorMap::Gameplay>},
    {"alchemist_ritual", "AlchemistRitual::Gameplay", &Make<AlchemistRitual::Gameplay>},
    {"tree_trunk", "TreeTrunk::Gameplay", &Make<TreeTrunk::Gameplay>},
    {"bonfire", "Bonfire::Gameplay", &Make<Bonfire::Gameplay>},
    {"refueller_pump_lid", "RefuellerPumpLid::Gameplay", &Make<RefuellerPumpLid::Gameplay>},
    {"treasury_minigame", "TreasuryMinigame::Gameplay", &Make<TreasuryMinigame::Gameplay>},
    {"ce_puzzle_map", "GalleyMinigame::Gameplay", &Make<GalleyMinigame::Gameplay>},
    {"ce_military_base", "MilitaryBaseDoor::Gameplay", &Make<MilitaryBaseDoor::Gameplay>},
};

} // namespace

// The span only points at kRows, which lives as long as the program, so it may be kept, as may a
// row from FindRow.
std::span<const MiniGamesFactory::Row> MiniGamesFactory::Rows()
{
    return kRows;
}

const MiniGamesFactory::Row* MiniGamesFactory::FindRow(const std::string& type)
{
    // One side is a std::string, so == compares the characters and not the addresses. The first
    // match ends the search: a second row with the same type further down would not be reached.
    for (const Row& row : kRows)
        if (type == row.type)
            return &row;
    return nullptr;
}

QuestEngine::MiniGameBase* MiniGamesFactory::Create(const std::string& type,
                                                    const QuestEngine::MiniGameCreationContext& context)
{
    const Row* row = FindRow(type);
    // The row is tested first, so that a null one is not read for its maker. The call below uses
    // the row without another test and so relies on RaiseFatal not returning.
    if (!row || !row->make)
        VelkorEngine::RaiseFatal(L"Unknown mini game type '" + VelkorEngine::ToWide(type) + L"'!");
    return row->make(context);
}

} // namespace TheGame
