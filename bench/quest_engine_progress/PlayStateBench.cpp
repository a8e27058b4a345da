// Saving and loading a full play-mode state (20 locations, 30 inventory
// items, 200 variables, the hint state of the sample game) against writing
// and reading the very same files with the file layer alone ("ratio"
// counters, goal at most 2).
#include "quest_engine/gameplay/GameplayState.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "quest_engine_progress/ProgressTestSupport.h"
#include "support/PairTimer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using QuestEngine::GameplayState;

// Every name carries its loop index, so no entry replaces another in its container and the totals
// can be checked after loading: 20 scenes with 12 items each, 30 inventory items, 200 variables. A
// count changed here must also change in the check in BM_PlayStateSaveLoad.
void Fill(GameplayState& state)
{
    for (int l = 0; l < 20; ++l) {
        QuestEngine::ProfileScene* record = state.GetProfileScene("location_" + std::to_string(l));
        record->GetGroupOrder(0) = {"group_a", "group_b", "group_c"};
        for (int i = 0; i < 12; ++i)
            record->GetItems(0).push_back({"item_" + std::to_string(i), i % 2 == 0});
    }
    for (int i = 0; i < 30; ++i)
        state.inventory->items.push_back({"inventory_item_" + std::to_string(i), {"zone_a", "zone_b"}, uint32_t(i)});
    for (int i = 0; i < 200; ++i)
        state.variables->SetVariable("_variable_" + std::to_string(i), "value " + std::to_string(i));
}

void BM_PlayStateSaveLoad(benchmark::State& state)
{
    progresstest::Game game;
    const std::wstring profileFolder = game.UserW() + L"\\profile";
    const std::wstring upf = game.UserW() + L"\\profile.upf";
    GameplayState subject(L"se", profileFolder);
    subject.Clear();
    Fill(subject);
    // The location files are written by the game as it plays; with the
    // profile save they make up the whole state.
    auto saveAll = [&] {
        // Nothing in this benchmark alters subject after Fill, so each round saves the same state.
        for (const auto& record : subject.profileScenes)
            QuestEngine::ProfileSceneFile::Save(subject.GetFolder(), *record);
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, upf, 0, false);
        subject.Save(*file);
        file->Commit();
    };
    // Uses the same name and folder as subject, so both states refer to the same location files.
    GameplayState loaded(L"se", profileFolder);
    loaded.Clear();
    auto loadAll = [&] {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, upf, 0, false);
        loaded.Load(*file);
    };
    // One round before the timing shows that the state comes back, and leaves on disk the files
    // whose bytes the floor needs below.
    saveAll();
    loadAll();
    // The scene count is tested first, so index 19 is reached only when there are 20 scenes.
    if (loaded.profileScenes.size() != 20 || loaded.inventory->items.size() != 30 || loaded.variables->Size() != 200 ||
        loaded.profileScenes[19]->GetItems(0).size() != 12) {
        BenchSupport::Fail(state, "the state did not come back whole");
        return;
    }

    // The floor: the same files, byte for byte, through the file layer.
    std::vector<std::pair<std::wstring, std::string>> files;
    // The profile save lies beside the profile folder, not in it, so it is listed separately from
    // the files under profile/se. The contents are read into memory here, which keeps this reading
    // out of the floor's time.
    files.push_back({upf, progresstest::ReadBytes(VelkorEngine::WideToUtf8(upf))});
    for (const auto& entry : std::filesystem::directory_iterator(game.User() + "/profile/se"))
        files.push_back({VelkorEngine::Utf8ToWide(entry.path().string()), progresstest::ReadBytes(entry.path().string())});
    std::size_t bytes = 0;
    for (const auto& [path, data] : files)
        bytes += data.size();
    // Sized for all files together, so each one fits when read to the start of the buffer. The
    // extra byte keeps it from being empty.
    std::vector<char> buffer(bytes + 1);
    // Writes all files and then reads them all, in the order of saveAll and loadAll. The same
    // bytes go back under the same paths, so a loadAll that follows still finds the saved state.
    auto floorWork = [&] {
        for (const auto& [path, data] : files) {
            auto out = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
            out->Write(data.data(), 1, uint32_t(data.size()));
            out->Commit();
        }
        std::size_t read = 0;
        for (const auto& [path, data] : files) {
            auto in = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
            in->Read(1, buffer.data(), in->GetSize());
            read += data.size();
        }
        benchmark::DoNotOptimize(read);
    };

    BenchSupport::Sample saveLoad;
    BenchSupport::Sample floor;
    uint64_t round = 0;
    // One sample is a whole save plus load, set against the floor's whole write plus read.
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            saveLoad, floor, [&] { saveAll(); loadAll(); }, floorWork, round++);
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(bytes);
    BenchSupport::ReportRatio(state, saveLoad, floor);
}
BENCHMARK(BM_PlayStateSaveLoad)->Unit(benchmark::kMillisecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
