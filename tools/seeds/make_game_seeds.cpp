// Writes the starting inputs of the fuzz targets that read the game's own
// files: saved mini-game states, quest and play-mode records, the shell's
// video state and link files, and the XML and script texts of scenes,
// levels and quests. Binary records are made by the game's own writers from
// records set up here; text formats are spelled out. Each target gets a
// folder named like the target.
//   make_game_seeds SEEDS_FOLDER
// Records that go through the file manager are written into a scratch
// folder below SEEDS_FOLDER, read back and the scratch folder removed.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/alchemist_ritual/AlchemistRitualModel.h"
#include "game/minigames/bonfire/BonfireModel.h"
#include "game/minigames/circuit/CircuitModel.h"
#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"
#include "game/minigames/color_map/ColorMapModel.h"
#include "game/minigames/common/MiniGameState.h"
#include "game/minigames/common/StateIO.h"
#include "game/minigames/elements_barrier/ElementsBarrierModel.h"
#include "game/minigames/galley/GalleyGameplay.h"
#include "game/minigames/jigsaw/JigsawModel.h"
#include "game/minigames/mahjong/MahjongBoard.h"
#include "game/minigames/mahjong/MahjongState.h"
#include "game/minigames/military_base_door/MilitaryBaseDoorModel.h"
#include "game/minigames/platform_switcher/PlatformSwitcherModel.h"
#include "game/minigames/portal_emitter/PortalEmitterModel.h"
#include "game/minigames/refueller_pump_lid/RefuellerModel.h"
#include "game/minigames/runes_on_the_floor/RunesModel.h"
#include "game/minigames/spiders/SpidersModel.h"
#include "game/minigames/sub_drawer/SubDrawerModel.h"
#include "game/minigames/temple_gate/TempleGateModel.h"
#include "game/minigames/treasury/TreasuryGameplay.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetModel.h"
#include "quest_engine/achievements/AchievementManager.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/groups/ProfileScene.h"
#include "quest_engine/inventory/InventoryRecord.h"
#include "quest_engine/minigames/MiniGameBase.h"
#include "quest_engine/quests/QuestGraph.h"
#include "tools/bytes/SeedFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TheGame;

// Both paths are set by main before the first seed is made; Seed and WrittenFile rely on them.
fs::path seedsFolder;
fs::path scratchFolder;

void Seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    VelkorTools::WriteSeed(seedsFolder, target, name, bytes);
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file here means the writer that just ran left nothing under the expected name.
    // Throwing ends the run instead of storing an empty seed.
    if (!in)
        throw std::runtime_error("the writer made no " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `write` with a fresh scratch folder (its wide path) and returns the
// bytes it left in the file `name` there.
std::string WrittenFile(const std::string& name, const std::function<void(const std::wstring&)>& write)
{
    // Cleared first, so that a file left by an interrupted run cannot be taken for this writer's
    // output. If `write` throws, the folder stays behind and main's handlers remove it.
    fs::remove_all(scratchFolder);
    fs::create_directories(scratchFolder);
    write(VelkorEngine::Utf8ToWide(scratchFolder.string()));
    std::string bytes = ReadWhole(scratchFolder / name);
    fs::remove_all(scratchFolder);
    return bytes;
}

// The bytes a record writes through a binary file.
std::string Written(const std::function<void(VelkorEngine::FileBinary&)>& write)
{
    return WrittenFile("record.bin", [&](const std::wstring& folder) {
        // The file object lives inside the lambda and is destroyed when it returns, before
        // WrittenFile reads the bytes back. Declared outside, it would still be open at that
        // point.
        VelkorEngine::FileBinary file(folder + L"/record.bin", true, 0, false);
        write(file);
    });
}

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A game's state bytes as its model writes them. A fresh model made like
// the fuzz target's must read them whole and write the same bytes again, so
// a seed is never one the reader refuses.
template <class Model>
std::string StateOf(const Model& model, Model fresh)
{
    // The model's bytes go into `fresh`, which then writes them out again. `fresh` is taken by
    // value because reading changes it.
    std::vector<uint8_t> bytes;
    MiniGameCommon::StateWriter writer(bytes);
    model.WriteState(writer);
    MiniGameCommon::StateReader reader(bytes);
    fresh.ReadState(reader);
    std::vector<uint8_t> again;
    MiniGameCommon::StateWriter rewriter(again);
    fresh.WriteState(rewriter);
    // Comparing the two byte lists spares the models an equality operator. It catches a reader
    // that drops a field or takes fields in another order than the writer, provided the value
    // differs from the one a fresh model starts with.
    if (again != bytes)
        throw std::runtime_error(std::string("the state of ") + typeid(Model).name() + " does not read back the same");
    return Bytes(bytes);
}

// The values are written one after another with no count in front, so a reader has to know how
// many to expect.
std::string Ints(const auto& values)
{
    std::vector<uint8_t> bytes;
    MiniGameCommon::StateWriter writer(bytes);
    for (int32_t value : values)
        writer.WriteInt32(value);
    return Bytes(bytes);
}

// The shared mini-game target: the first byte picks the game's case, in the
// order of the target's table.
enum MiniGameCase : char {
    // The values count up from 0 to 20 and end up as the first byte of the seeds. A new case in
    // the middle would shift those behind it and send their seeds to the wrong game, so the order
    // has to change together with the target's table.
    CaseCommon,
    CaseMahjong,
    CaseJigsaw,
    CaseColorMap,
    CaseAlchemistRitual,
    CaseBonfire,
    CaseCircuit,
    CaseColonyOfAnts,
    CaseElementsBarrier,
    CaseTreasury,
    CaseWeaponCabinet,
    CaseSpiders,
    CaseSubDrawer,
    CaseTreeTrunk,
    CaseGalley,
    CaseMilitaryBaseDoor,
    CasePlatformSwitcher,
    CasePortalEmitter,
    CaseRefuellerPumpLid,
    CaseRunesOnTheFloor,
    CaseTempleGate,
};

// The bytes a game's state writer makes of a model.
template <class Model, class Write>
std::string WrittenBy(const Model& model, Write write)
{
    // For games whose state is written by a free function instead of a WriteState member. Unlike
    // StateOf, this does not read the bytes back.
    std::vector<uint8_t> bytes;
    MiniGameCommon::StateWriter writer(bytes);
    write(writer, model);
    return Bytes(bytes);
}

// A totem animator that shows nothing and never moves.
struct StillAnimator : TempleGate::TotemAnimator {
    // TempleGateModel is constructed with an animator. Here the calls do nothing, and IsMoving
    // answers false so that no totem is ever reported as under way.
    void ShowFrame(int32_t, int32_t) override {}
    void PlayMove(int32_t, int32_t, int32_t) override {}
    bool IsMoving(int32_t) const override { return false; }
    void Stop(int32_t) override {}
};

void MiniGame(MiniGameCase which, const std::string& name, const std::string& bytes)
{
    // The case byte is built as a string of length one, because CaseCommon is 0 and a zero byte in
    // a C string would end the text before it began.
    Seed("fuzz_minigame_state", name, std::string(1, char(which)) + bytes);
}

// "minigame.mgs" holding a game's bytes as the common base saves it: a
// flag, a time, a list of point pairs and a closing float pair.
std::string CommonState(const std::vector<MiniGameCommon::IntPair>& points)
{
    // The order of the writes is the layout, and the count precedes the points. With one point {3,
    // -3} the bytes hold 1, 2.0, a count of 1, the pair and then {1.0, 2.0}; the empty list has
    // 1.0 as its time and a count of 0. Save then puts these bytes into the file.
    MiniGameCommon::MiniGameState state;
    MiniGameCommon::StateWriter writer(state.bytes);
    writer.WriteByte(1);
    writer.WriteFloat(points.empty() ? 1.0f : 2.0f);
    writer.WriteInt32(int32_t(points.size()));
    for (const auto& point : points)
        writer.WriteIntPair(point);
    writer.WriteFloatPair({1.0f, 2.0f});
    return WrittenFile("minigame.mgs", [&](const std::wstring& folder) { state.Save(folder); });
}

// The mahjong target's own board: 16 tiles on three layers.
Mahjong::LayoutSpec MahjongLayout()
{
    Mahjong::LayoutSpec layout(3);
    // Neighbouring indices share a kind but lie on different layers, and each kind from 0 to 7
    // occurs twice, so each tile has a partner. Tile 7, for example, goes to layer 1 at (2, 2)
    // with kind 3. Layer 0 gets six tiles, the other two five each.
    for (int32_t i = 0; i < 16; ++i)
        layout[std::size_t(i % 3)].push_back(Mahjong::BlockSpec{2 * (i % 6), 2 * (i / 6), (i / 2) % 20});
    return layout;
}

std::string MahjongFile(const Mahjong::BoardSnapshot& snapshot)
{
    MahjongState state;
    state.snapshot = snapshot;
    state.complete = true;
    return WrittenFile("state.hst", [&](const std::wstring& folder) { state.Save(folder + L"/state.hst"); });
}

void MiniGames()
{
    MiniGame(CaseCommon, "common_empty_list.bin", CommonState({}));
    MiniGame(CaseCommon, "common_one_point.bin", CommonState({{3, -3}}));

    {
        // A fresh deal, and the same board once a hinted pair was taken.
        Mahjong::Board board(nullptr, false);
        // The layout has to be loaded before the first Save, since that seed is meant to show the
        // full deal.
        board.LoadLayout(MahjongLayout());
        MiniGame(CaseMahjong, "mahjong_start.bin", MahjongFile(board.Save()));
        const std::vector<Mahjong::Tile*> pair = board.HintPair();
        // Each tile takes two steps: one with the flag set and the tile reported as hit, one with
        // the flag cleared and nothing hit. The second step ends the first tile's input before the
        // next one begins. The tile is recognised by its address, so the pointers from HintPair
        // must stay valid through the loop.
        for (Mahjong::Tile* tile : pair) {
            board.Step(0.05f, true, [tile](const Mahjong::Tile& under) { return &under == tile; });
            board.Step(0.05f, false, [](const Mahjong::Tile&) { return false; });
        }
        MiniGame(CaseMahjong, "mahjong_pair_taken.bin", MahjongFile(board.Save()));
    }

    // Pieces 0 and 5 are placed in this model alone. The fresh one passed to StateOf starts
    // without them, so they can reach it just through the bytes.
    PuzzleMiniGame::JigsawModel jigsaw({}, {});
    jigsaw.RestorePlaced({0, 5});
    MiniGame(CaseJigsaw, "jigsaw_two_placed.bin", StateOf(jigsaw, PuzzleMiniGame::JigsawModel({}, {})));

    // Every region painted with the first colour its neighbours allow.
    ColorMap::ColorMapModel colours;
    // The work happens in the loop condition, which is why the body is empty: colours 0 to 3 are
    // tried until TryColour accepts one. Regions are painted in index order, so a later region is
    // tried against the colours already given. One that refuses all four is left as it was.
    for (int region = 0; region < int(colours.regions.size()); ++region)
        for (uint32_t colour = 0; colour < 4 && !colours.TryColour(colour, region); ++colour) {
        }
    MiniGame(CaseColorMap, "color_map_painted.bin", StateOf(colours, ColorMap::ColorMapModel()));

    MiniGame(CaseAlchemistRitual, "alchemist_ritual_start.bin",
             StateOf(AlchemistRitual::AlchemistRitualModel(), AlchemistRitual::AlchemistRitualModel()));

    // Both models are built from the same geometry, so a difference between their bytes can come
    // from reading the state and not from the setup.
    Bonfire::BonfireGeometry geometry;
    geometry.cell = {50.0f, 50.0f};
    for (auto& looks : geometry.boardLookSize)
        looks.fill({150.0f, 150.0f});
    MiniGame(CaseBonfire, "bonfire_tray.bin",
             StateOf(Bonfire::BonfireModel(geometry), Bonfire::BonfireModel(geometry)));

    // The level set goes to both models, as the state is read into a model that must have the same
    // levels. The lamp is lit in the first one alone and has to travel through the bytes to appear
    // in the second.
    CircuitMinigame::LevelSet levels;
    levels.childCount = 2;
    levels.levels.push_back({1, {{0, 0, 4}, {4, 4, 1}}, {0, 5, 6, 11}});
    levels.levels.push_back({2, {{2, 2, 2}}, {24, 29}});
    CircuitMinigame::CircuitModel circuit(levels);
    circuit.lamps[0].lit = true;
    MiniGame(CaseCircuit, "circuit_one_lamp.bin", StateOf(circuit, CircuitMinigame::CircuitModel(levels)));

    MiniGame(CaseColonyOfAnts, "colony_of_ants_start.bin",
             StateOf(ColonyOfAntsMinigame::ColonyOfAntsModel(), ColonyOfAntsMinigame::ColonyOfAntsModel()));

    // Fields are set by hand to catch the barrier in the middle of a turn, a state that a newly
    // made model would not give.
    ElementsBarrier::ElementsBarrierModel barrier;
    barrier.phase = 2;
    barrier.turnTime = 0.1f;
    barrier.block = 5;
    barrier.bow = 0.2f;
    MiniGame(CaseElementsBarrier, "elements_barrier_turning.bin",
             StateOf(barrier, ElementsBarrier::ElementsBarrierModel()));

    // This state has a Save of its own that names its file, so it goes through the scratch folder
    // instead of StateOf. Two positions make the stored list non-empty.
    TreasuryMinigame::TreasuryState treasury;
    treasury.positions = {{100.0f, 100.0f}, {200.0f, 150.0f}};
    MiniGame(CaseTreasury, "treasury_two_caps.bin",
             WrittenFile("treasury_minigame.mgs", [&](const std::wstring& folder) { treasury.Save(folder); }));

    {
        // The cabinet's state as its game writes it: the chips' slots and
        // the timer.
        std::array<WeaponCabinet::Point, WeaponCabinet::kSlotCount> slots{};
        // The slot positions are all left at zero: what is stored below is the slot of each chip
        // and the timer, taken from Save.
        WeaponCabinet::WeaponCabinetModel cabinet(slots, {1, 1, 1, 1, 1});
        const WeaponCabinet::SavedState saved = cabinet.Save();
        std::vector<uint8_t> bytes;
        MiniGameCommon::StateWriter writer(bytes);
        // The count comes first, then that many slots, then the timer. The fields are spelled out
        // here by hand, so a change in the game's own order has to be repeated in these lines.
        writer.WriteInt32(int32_t(saved.chipSlots.size()));
        for (int32_t slot : saved.chipSlots)
            writer.WriteInt32(slot);
        writer.WriteFloat(saved.timer);
        MiniGame(CaseWeaponCabinet, "weapon_cabinet_start.bin", Bytes(bytes));
    }

    Spiders::SpidersModel spiders;
    // SetState takes a list of logs; it is not looked at afterwards.
    std::vector<std::string> logs;
    spiders.SetState(Spiders::GS_WAIT, logs);
    MiniGame(CaseSpiders, "spiders_waiting.bin", Ints(spiders.Save()));

    MiniGame(CaseSubDrawer, "sub_drawer_start.bin", Ints(SubDrawer::SubDrawerModel().Save()));

    // The tree trunk reads its board file; its saved rotations come from the
    // same bytes.
    MiniGame(CaseTreeTrunk, "tree_trunk_board.bin",
             "<board><cells><chip_1 side='3'><l>1 3</l></chip_1><chip_2><l>10 7</l><l>10 12</l></chip_2></cells>"
             "<map><m>0 2 0 0 0 0</m><m>0 0 0 0 1 0</m></map><start cell='1'>1</start>"
             "<finish cell='2'>7</finish></board>");

    // The galley group, each over the model its case makes.
    {
        // The 47 points form a grid ten wide with 200 between neighbours, so point 23 stands at
        // (600, 400). The ids run from 0 to 46, and the paths below must stay within them.
        GalleyMinigame::GalleyData map;
        for (uint32_t i = 0; i < 47; ++i)
            map.points.push_back({i, int32_t(i % 10) * 200, int32_t(i / 10) * 200});
        map.paths = {{1, 2, 3}, {20, 21, 31}};
        GalleyMinigame::GalleyModel galley(map);
        // The records come from the model, while the state object supplies the file format around
        // them.
        GalleyMinigame::GalleyState state;
        state.records = galley.SaveRecords();
        MiniGame(CaseGalley, "galley_start.bin",
                 WrittenFile("galley_minigame.mgs", [&](const std::wstring& folder) { state.Save(folder); }));
    }
    MiniGame(
        CaseMilitaryBaseDoor, "military_base_door_start.bin",
        WrittenBy(MilitaryBaseDoor::MilitaryBaseDoorModel({}, {60, 60}, {50, 50}), MilitaryBaseDoor::WriteDoorState));
    {
        PlatformSwitcher::Config config;
        config.field = std::string(56, 'r');
        config.red = 8;
        config.path = "1 3 2 3 3 3";
        MiniGame(
            CasePlatformSwitcher, "platform_switcher_start.bin",
            WrittenBy(PlatformSwitcher::PlatformSwitcherModel(config, 360, 400), PlatformSwitcher::WriteSwitcherState));
    }
    {
        PortalEmitter::Config config;
        config.sockets = {{0, 0, 1, 1}, {3, 0, 1, 1}};
        MiniGame(CasePortalEmitter, "portal_emitter_start.bin",
                 WrittenBy(PortalEmitter::PortalEmitterModel(config), PortalEmitter::WritePortalState));
    }
    {
        RefuellerPumpLid::Config config;
        config.chips = {{"a", {1, 1}, {9, 1}, {}}, {"b", {2, 2}, {2, -1}, {}}};
        config.skipOrders = {1, 2};
        MiniGame(CaseRefuellerPumpLid, "refueller_pump_lid_start.bin",
                 WrittenBy(RefuellerPumpLid::RefuellerModel(config), RefuellerPumpLid::WriteRefuellerState));
    }
    {
        using namespace RunesOnTheFloorMinigame;
        // Dots are numbered from 1, hence one element more than there are dots; element 0 stays at
        // its default. Five dots share a row step of 80 and stand 90 apart: dot 7 lies at (180,
        // 80).
        std::array<Vec2, kDotCount + 1> centres{};
        for (int d = 1; d <= kDotCount; ++d)
            centres[std::size_t(d)] = {float(d % 5) * 90.0f, float(d / 5) * 80.0f};
        const std::array<Vec2, kRuneCount> chalkPlaces = {Vec2{500, 0}, Vec2{500, 60}, Vec2{500, 120}};
        MiniGame(CaseRunesOnTheFloor, "runes_on_the_floor_start.bin",
                 WrittenBy(RunesModel(centres, chalkPlaces), WriteRunesState));
    }
    {
        // Declared ahead of the model, so it is still alive while the state is being written.
        StillAnimator animator;
        MiniGame(CaseTempleGate, "temple_gate_start.bin",
                 WrittenBy(TempleGate::TempleGateModel(animator), TempleGate::WriteTempleState));
    }

    // The positions in the lower layer use a comma, a blank and a semicolon between the numbers,
    // to take the parser through each form. Types come in pairs, and the upper blocks at x 1 and 5
    // sit between the columns of the lower ones at 0, 2, 4 and 6.
    Seed("fuzz_mahjong_layout", "two_layers.xml",
         "<layout layers=\"2\">\n"
         "  <layer_0 blocks=\"4\">\n"
         "    <block_0 position=\"0, 0\" type=\"1\"/>\n"
         "    <block_1 position=\"2 0\" type=\"2\"/>\n"
         "    <block_2 position=\"4;0\" type=\"1\"/>\n"
         "    <block_3 position=\"6, 0\" type=\"2\"/>\n"
         "  </layer_0>\n"
         "  <layer_1 blocks=\"2\">\n"
         "    <block_0 position=\"1, 0\" type=\"5\"/>\n"
         "    <block_1 position=\"5, 0\" type=\"5\"/>\n"
         "  </layer_1>\n"
         "</layout>\n");
}

// The quest engine's records: the mini-game base file, the inventory, the
// hint system's state, achievements, location records and the play-mode
// record of a profile.
void QuestRecords()
{
    // Both fields get values that stand out, so the stored record is not one of zeros.
    QuestEngine::MiniGameStateBase base;
    base.completed = true;
    base.elapsed = 42.5f;
    Seed("fuzz_quest_base_info", "completed.mgs",
         WrittenFile("base_info.mgs", [&](const std::wstring& folder) { base.Save(folder); }));

    QuestEngine::InventoryRecord inventory;
    // One item carries two names in its list and the other an empty list, so both forms of the
    // nested list occur in one record.
    inventory.items.push_back({"key", {"chest", "door"}, 1});
    inventory.items.push_back({"amulet", {}, 0});
    inventory.position = 2;
    const std::string inventoryFile = WrittenFile(
        "_inventory.ffs", [&](const std::wstring& folder) { inventory.Save(folder + L"/_inventory.ffs"); });
    QuestEngine::InventoryRecord readBack;
    // A second run is needed because the first one has already deleted its scratch folder. Load
    // therefore has to happen inside the lambda, while the file is still there. The returned bytes
    // are ignored; this pass just fills `readBack`.
    WrittenFile("_inventory.ffs", [&](const std::wstring& folder) {
        inventory.Save(folder + L"/_inventory.ffs");
        readBack.Load(folder + L"/_inventory.ffs");
    });
    if (!(readBack == inventory))
        throw std::runtime_error("the inventory record does not read back");
    // The same bytes serve two targets, so the check above covers both seeds.
    Seed("fuzz_quest_inventory_record", "two_items.ffs", inventoryFile);
    Seed("fuzz_game_play_inventory", "two_items.ffs", inventoryFile);

    // The hint target's own quests; "b" done. A state of other quests names
    // one the target does not know.
    auto graphState = [](const std::string& xml, const std::vector<std::string>& done) {
        std::unique_ptr<QuestEngine::XMLNodeA> root;
        // The parser fills `root`, and the graph then takes it over. After the move `root` must
        // not be used again.
        GameTools::XMLParser().ParseBuffer(xml.data(), xml.size(), L"quest_se.xml", root);
        QuestEngine::QuestGraph graph(nullptr, std::move(root), "quest_se.xml");
        // The pointer from FindQuest is used at once, so each name in `done` has to be a quest of
        // the XML passed in.
        for (const std::string& name : done)
            graph.FindQuest(name)->done = true;
        return Written([&](VelkorEngine::FileBinary& file) { graph.SaveState(file); });
    };
    // Here "a" is marked done, the quest that "b" depends on, while "b" and the final quest "f"
    // are left open. The state thus holds a chain that has been started but not finished.
    Seed("fuzz_quest_hint_state", "state.ffs",
         graphState("<q final_quest='f' demo_final_quests='b' max_demo_progress='30'><s>"
                    "<a type='click'/><b type='click'><dependency><a/></dependency></b>"
                    "<f type='click'><dependency><b/></dependency></f></s></q>",
                    {"a"}));
    Seed("fuzz_quest_hint_state", "unknown.ffs",
         graphState("<q final_quest='a'><s><gone type='click'/><a type='click'><dependency><gone/></dependency></a>"
                    "</s></q>",
                    {"gone"}));

    // The achievements target: an even first byte takes a whole file, an
    // odd one a body behind a header the target makes.
    auto achievements = [](int count, int unlocked) {
        QuestEngine::AchievementManager manager;
        // Achievement 3 is added with -1, the others with their own number. The names append one
        // digit to a fixed "0", which suits counts below ten.
        for (int i = 1; i <= count; ++i)
            manager.AddAchievement("achievement_0" + std::to_string(i), i == 3 ? -1 : i);
        manager.SetProgress("achievement_01", "x");
        // Achievements 2 to unlocked + 1 each get as many different tokens as their number: with
        // five and two, number 2 gets t0 and t1, number 3 gets t0 to t2. The bound on `count`
        // keeps the loop from naming an achievement that was never added; number 1 has just its
        // single "x".
        for (int i = 2; i <= unlocked + 1 && i <= count; ++i)
            for (int token = 0; token < i; ++token)
                manager.SetProgress("achievement_0" + std::to_string(i), "t" + std::to_string(token));
        return WrittenFile("_achievements.ffs",
                           [&](const std::wstring& folder) { manager.SaveToFile(folder + L"/_achievements.ffs"); });
    };
    // The length cut from the front of a whole file to leave its body. It has to follow the file's
    // header: with a wrong value the bodies below would begin in the wrong place, and substr
    // throws if the file is shorter than this.
    constexpr std::size_t kHeaderSize = 25;
    // The zero byte is made by the string constructor, since the literal "\0" added to a string
    // would contribute nothing. It is even, so the whole file follows it uncut.
    Seed("fuzz_quest_achievements", "whole_file", std::string(1, '\0') + achievements(5, 2));
    Seed("fuzz_quest_achievements", "two_records", "\x01" + achievements(2, 1).substr(kHeaderSize));
    Seed("fuzz_quest_achievements", "five_records", "\x01" + achievements(5, 3).substr(kHeaderSize));

    // The two sets are filled differently, set 0 with an item and set 1 with a group order, and
    // set 1 is made the current one. A reader that mixes up the sets or ignores the current index
    // gives a visibly different record.
    QuestEngine::ProfileScene attic("attic");
    attic.GetItems(0) = {{"lamp", true}};
    attic.GetGroupOrder(1) = {"tools"};
    attic.SetCurrent(1);
    Seed("fuzz_quest_location_record", "two_sets.sif",
         Written([&](VelkorEngine::FileBinary& file) { QuestEngine::ProfileSceneFile::Write(file, attic); }));
    // A file of no bytes at all, to start the target from the shortest possible input.
    Seed("fuzz_quest_location_record", "empty.sif", "");

    auto playMode = [](const std::vector<std::string>& locations) {
        return WrittenFile("profile.upf", [&](const std::wstring& folder) {
            QuestEngine::GameplayState state(L"se", folder);
            // Without locations the stage is 0 as well, so "zero.upf" has an empty list together
            // with a zero stage; the other seed has stage 3 and one location.
            state.currentStage = locations.empty() ? 0 : 3;
            for (const std::string& location : locations)
                state.profileScenes.push_back(std::make_unique<QuestEngine::ProfileScene>(location));
            // Opened last and destroyed first when the lambda ends, so the file object is gone
            // before the bytes are read.
            VelkorEngine::FileBinary file(folder + L"/profile.upf", true, 0, false);
            state.Save(file);
        });
    };
    Seed("fuzz_quest_play_mode_record", "zero.upf", playMode({}));
    Seed("fuzz_quest_play_mode_record", "one_location.upf", playMode({"harbour_lighthouse"}));
}

// The quest engine's XML files over the targets' own scenes and quests.
void QuestFiles()
{
    // The three entries cover the forms of the offset: two numbers, none at all and a single one.
    // The second also names a layer by a path.
    Seed("fuzz_quest_glints", "glints.xml",
         "<glints>\n"
         "  <first layer=\"a\" offset=\"3 -4\"/>\n"
         "  <second layer=\"b/c\"/>\n"
         "  <third layer=\"b\" offset=\"1\"/>\n"
         "</glints>\n");
    // Each quest has a different type, and "m" depends on "c" from the first group and "d" from
    // the second, so dependencies cross groups. The demo list also names "x", which no quest here
    // defines. The condition of "c" mixes a comparison, "^", "!" and brackets.
    Seed("fuzz_quest_graph", "demo.xml",
         "<q final_quest='f' demo_final_quests='b|x' max_demo_progress='30'>\n"
         "  <s>\n"
         "    <a type='inventory_item' inventory_item='key' glints='g1|g2'/>\n"
         "    <b type='apply_item' inventory_item='key' drop_zone='door'><dependency><a/></dependency></b>\n"
         "    <c type='condition' condition=\"door='open'^!(lamp='on')\" highlight_layer='lamp'/>\n"
         "  </s>\n"
         "  <t>\n"
         "    <d type='dialog' dialog='man' priority='0.7' ignore_for_game_progress='1'/>\n"
         "    <m type='complete_mini_game' mini_game_name='lock'><dependency><c/><d/></dependency></m>\n"
         "    <f type='click' click_layer='exit'><dependency><b/><m/></dependency></f>\n"
         "  </t>\n"
         "</q>\n");
    // The exits form circles, A to B to D and A to C to D, each leading back to A, so a path
    // search has to cope with places it has already visited. Some exits carry a condition, a
    // weight or a disable list, others none of these.
    Seed("fuzz_quest_navigation", "locked.xml",
         "<n start_location='A'>\n"
         "  <A map_location='a'><B layer='toB'/><C layer='toC' condition='a|!b' waste_hint='1'/></A>\n"
         "  <B><D layer='toD' condition='(a^c)' weight='2'><disable><b/></disable></D><A layer='back'/></B>\n"
         "  <C><D layer='cD' weight='0.1'/></C>\n"
         "  <D><A layer='home'/></D>\n"
         "</n>\n");
}

// The shell's saved video state and its link files.
void Shell()
{
    // Height and position are zeroed by hand; the remaining fields keep the values the constructor
    // gives them.
    VideoManagerState empty;
    empty.height = 0.0f;
    empty.position = 0.0f;
    Seed("fuzz_game_shell_video_state", "empty.fvs",
         Written([&](VelkorEngine::FileBinary& file) { empty.Write(file); }));
    VideoManagerState playing;
    playing.fadeIn = true;
    playing.stateText = "play";
    // The file name uses backslashes and the sound name a forward slash, so both forms of path
    // occur in the record.
    playing.fileName = "data\\logos\\logo.ogv";
    playing.soundName = "logos/logo";
    Seed("fuzz_game_shell_video_state", "playing.fvs",
         Written([&](VelkorEngine::FileBinary& file) { playing.Write(file); }));

    // The two link files differ in line ends, CR LF against a plain LF, and in target, a web
    // address against a local folder. The second has a further line after the URL that the reader
    // has to step over.
    Seed("fuzz_game_shell_link_file", "web.url", "[InternetShortcut]\r\nURL=https://example.org/games\r\n");
    Seed("fuzz_game_shell_link_file", "folder.url", "[InternetShortcut]\nURL=/tmp\nIconIndex=0\n");
}

// The texts the game logic reads from outside: level elements over the
// target's own scene folder, and the texts of scripts and requests.
void LogicTexts()
{
    // The level seeds differ in which files they name: this one lists items and hints, the next
    // one item groups in their place, and the harbour one glints and a playlist. The harbour level
    // also nests its subscreens, a closet inside the boathouse.
    Seed("fuzz_game_play_logic", "attic_level.xml",
         "<level place='attic' scene_folder='attic' scene_file='scene.xml' items_file='items.xml' "
         "hints_file='hints.xml'/>");
    Seed("fuzz_game_play_logic", "groups_level.xml",
         "<level place='room' scene_folder='room' scene_file='scene.xml' item_groups_file='groups.xml'/>");
    Seed("fuzz_game_play_logic", "harbour_level.xml",
         "<level place='harbour' scene_folder='harbour' scene_file='scene.xml' glints_file='glints.xml' "
         "playlist='p'><subscreens><boathouse scene_folder='harbour' scene_file='boathouse.xml'><closet "
         "scene_folder='harbour' scene_file='closet.xml'/></boathouse></subscreens></level>");
    // Bare text instead of XML; these inputs share a target with the level elements above.
    Seed("fuzz_game_play_logic", "extras_puzzle_number.txt", "45");
    Seed("fuzz_game_play_logic", "video_request.txt", "start fade loop");
}

// Scene files as the scene target takes them: the scene, its include list
// and the included files, separated by the byte 0x01; animations and the
// widget attributes they change; scene scripts.
void SceneTexts()
{
    // The parts are found by their place. After the scene and the include list come two empty
    // parts, where "sample_like" has the texts of a and b, and then the text of c. A hex escape
    // takes in all hex digits that follow it, so the text behind a separator has to start with
    // another character, as "<" does.
    Seed("fuzz_scene_loader", "child_only",
         "<room include='inc.xml'><layers><p scene_player='c'/></layers></room>\x01<l><c file_name='c.xml'/>"
         "</l>\x01\x01\x01<c><layers><q extra_height='2'><r/></q></layers></c>");
    // The include list names a, b and c, but texts follow for a and b alone. The scene still
    // refers to c through its door, so the seed also covers an include without a text.
    Seed("fuzz_scene_loader", "sample_like",
         "<room include='inc.xml'><layers include='a' offset='5 5'><top template='b:box' "
         "hsnap='left_absolute' maps='m'><door scene_player='c' external_selection='../top'/></top><after "
         "children_hsnap='center' size='100 10'><x size='10 10'/><y size='20 10'/></after></layers>"
         "<animations include='a'><go><scene_player scene_player_state='open'/></go></animations><maps><m><e "
         "event='_init' animation='go' start_time='0 1'/></m></maps></room>\x01<l><a file_name='a.xml'/><b "
         "file_name='b.xml'/><c file_name='c.xml'/></l>\x01<a><layers><banner><stripe/></banner></layers>"
         "<animations><fade_in><fade/></fade_in></animations></a>\x01<b include='inc.xml'><layers><box "
         "size='10 10' color='1 0 0 1'>1 2<inner/></box></layers></b>");
    // Three groups, each with several animations, including a placeholder between percent signs in
    // place of a speed, and angles, flags and lists in different notations.
    Seed("fuzz_scene_animations", "animations_of_every_kind",
         "<a><fade time='1' alpha='1 0' loop='1' color='1 0 0 1'/><movement speed='10 20'><points><p>0 0</p>"
         "<p>10 0</p><p>10 10</p></points></movement><scale speed='%v%'><points><p>1 1</p><p>2 2</p></points>"
         "</scale><rotate angle='90' pivot='bottom left' speed='45'/></a><b><movement spline='1' speed='5' "
         "loop='0'><points><p>0 0</p><p>30 30</p></points></movement><follow_mouse state='pick' offset='1 2'/>"
         "<window flip='1' height='3' enabled='0' position='5 5' scale='2 2'/><scene_player "
         "scene_player_state='open'/></b><c><text_label text=\"'#v# and V'\" typing_time='2' "
         "alignment_h='left center' alignment_v='top' angle='0.5'/><edit_box text='key' cursor='_' "
         "max_text_character_count='20'/><slider tick_count='1' tick='7' toddler='/button'/><check_box "
         "checked='1' selection='/image'/><scroll_area scroll_bar_v='/parent' content_window='/parent/child' "
         "content_size='50 200'/><model frames='-1' speed='1 2' loop='1' count='2'/><shader to_frame='3'/>"
         "<video video_state='play'/></c>");
    // Two parts again: an animation whose selection is a placeholder, then, behind the separator,
    // the widget attribute it acts on.
    Seed("fuzz_scene_animations", "widget_attributes", "<a><button selection='%v%'/></a>\x01selection='/image'");
    // Made to go wrong: pcall contains the outcome of a call without its arguments, after which
    // error() raises one that nothing in the script catches. ON_CLOSE goes on with a nil argument
    // and with names the script has not set up.
    Seed("fuzz_scene_scripts", "errors.lua",
         "function update(s) local ok = pcall(s.get_var) error(s:get_var('missing')) end\n"
         "function ON_CLOSE(s, x, y) s:set_sounds_group_volume_multiplier(x, y) s:is_layer(nil) "
         "s:play_animation_on_layer('a', 'b') end\n");
    // The script never returns on its own, so whatever runs it has to stop it.
    Seed("fuzz_scene_scripts", "loop.lua", "while true do end\n");
    // The timer is created again each time it is seen, so it keeps firing as long as update is
    // called. The later calls also pass a third argument that the first leaves out. The scene time
    // is turned into text before it is stored as a variable.
    Seed("fuzz_scene_scripts", "timers_and_sounds.lua",
         "function init(s) s:create_timer('blink', 0.1) s:play_sound_in_group('a/loop', 2) end\n"
         "function update(s)\n"
         "  if s:is_timer('blink') then s:create_timer('blink', 0.1, 0.2) s:fire_event('go', 0.5) end\n"
         "  if s:get_scene_time() > 0.1 then s:mute_sounds_group(2) end\n"
         "  s:set_var('t', tostring(s:get_scene_time()))\n"
         "end\n"
         "function ON_OPEN(s, x, y) s:play_sound('a/one') s:stop_sound('a/kept', 0.3) Write(tostring(x)) end\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_game_seeds SEEDS_FOLDER\n");
        return 2;
    }
    // Made absolute, so the paths handed to the writers do not depend on the current folder.
    seedsFolder = fs::absolute(argv[1]);
    // The scratch folder lies among the targets' folders, so it has to be gone when the program
    // ends, after a failure as well.
    scratchFolder = seedsFolder / ".scratch";
    try {
        // Has to exist and be installed before the first builder runs, as the engine's writers
        // reach the file manager through the static pointer.
        VelkorEngine::FileManager files(VelkorEngine::Utf8ToWide(seedsFolder.string()), false);
        VelkorEngine::FileManager::instance = &files;
        MiniGames();
        QuestRecords();
        QuestFiles();
        Shell();
        LogicTexts();
        SceneTexts();
        // Cleared while the manager still exists, since it is destroyed at the end of this block
        // and the pointer would be left dangling.
        VelkorEngine::FileManager::instance = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_game_seeds: %s\n", error.what());
        fs::remove_all(scratchFolder);
        return 1;
    } catch (const VelkorEngine::Error& error) {
        // The engine's own error gets a separate handler because its message is wide text and has
        // to be converted before printing.
        std::fprintf(stderr, "make_game_seeds: %s\n", VelkorEngine::WideToUtf8(error.message).c_str());
        fs::remove_all(scratchFolder);
        return 1;
    }
    fs::remove_all(scratchFolder);
    return 0;
}
