// The game's profile file ".upf" of arbitrary bytes. The header's size and
// sums are made to match the input so that the game's records behind the
// framework's fields are what gets read. A file that loads must save and
// load again to the same records; a file that does not load stays on disk.
//
// With VELKOR_FUZZ_SEEDS set to a folder, the first run writes its starting
// inputs there: a new profile and one with every record set, as the
// profile's own writer saves them.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "game/shell/GameProfile.h"
#include "tests/support/TempUserFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct HeadlessVideo {
    HeadlessVideo() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
};

struct Sandbox : HeadlessVideo, testsupport::TempUserFolder {
    Sandbox()
    {
        std::filesystem::create_directories(temp.Path() + "/profiles");
        // The play modes read their quest and navigation graphs.
        std::filesystem::create_directories(temp.File("data/hint_system"));
        for (const char* name : {"quest_se.xml", "quest_ce.xml", "navigation_se.xml", "navigation_ce.xml"})
            std::filesystem::copy_file(std::filesystem::path(VELKOR_TEST_SOURCE_DIR) / "content/data/hint_system" / name,
                                       temp.File(std::string("data/hint_system/") + name));
    }
};

void PutU32(std::string& bytes, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

bool SameRecords(TheGame::Profile& a, TheGame::Profile& b)
{
    return a.GetDisplayName() == b.GetDisplayName() && a.difficulty.mode == b.difficulty.mode &&
           a.difficulty.hintMode == b.difficulty.hintMode && a.difficulty.skipMode == b.difficulty.skipMode &&
           a.difficulty.hiddenObjectPenalty == b.difficulty.hiddenObjectPenalty &&
           a.difficulty.sparklesInScenes == b.difficulty.sparklesInScenes &&
           a.difficulty.sparklesOnHiddenObjects == b.difficulty.sparklesOnHiddenObjects &&
           a.totalScore == b.totalScore && a.score == b.score && a.collectedPieces == b.collectedPieces &&
           a.extrasPuzzle == b.extrasPuzzle && a.narrowText == b.narrowText && a.creatureName == b.creatureName &&
           a.IsFirstStart() == b.IsFirstStart() && a.IsPlayModeCompleted() == b.IsPlayModeCompleted() &&
           a.extrasMahjongNumber == b.extrasMahjongNumber;
}

// Saves `profile` and copies its file to `folder` as `name`.
void WriteSeed(Sandbox& sandbox, TheGame::Profile& profile, const std::string& folder, const char* name)
{
    profile.Save();
    const std::string bytes = sandbox.temp.Read("profiles/" + VelkorEngine::WideToUtf8(profile.GetFileName()));
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << bytes;
}

void WriteSeeds(Sandbox& sandbox, const std::string& folder)
{
    TheGame::Profile fresh(sandbox.Base(), GameFramework::ProfileBase::ModeNew, L"Ann");
    fresh.Reset(GameFramework::ProfileBase::ModeNew);
    WriteSeed(sandbox, fresh, folder, "new_profile.upf");

    TheGame::Profile full(sandbox.Base(), GameFramework::ProfileBase::ModeNew, L"Bram");
    full.Reset(GameFramework::ProfileBase::ModeNew);
    full.difficulty.mode = "2";
    full.difficulty.hintMode = QuestEngine::DifficultySettings::Normal;
    full.difficulty.skipMode = QuestEngine::DifficultySettings::Inactive;
    full.difficulty.hiddenObjectPenalty = true;
    full.difficulty.sparklesInScenes = false;
    full.AddScore(1200);
    full.score.pendingPlates.push_back({"plate_first_steps", "first_steps", 250, true});
    full.score.grantedPlateIds = {"harbour_1", "harbour_2"};
    full.score.grantedBonusIds = {"boathouse_secret"};
    full.narrowText = "narrow";
    full.creatureName = L"Pip";
    full.extrasMahjongNumber = 3;
    full.SetFirstStart(false);
    full.SetPlayModeCompleted(true);
    WriteSeed(sandbox, full, folder, "every_record.upf");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Sandbox sandbox;
    static const bool seeded = [] {
        if (const char* seeds = std::getenv("VELKOR_FUZZ_SEEDS"))
            WriteSeeds(sandbox, seeds);
        return true;
    }();
    (void)seeded;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 25) {
        uint32_t all = 0, odd = 0, even = 0;
        for (std::size_t i = 25; i < bytes.size(); ++i) {
            uint8_t b = uint8_t(bytes[i]);
            all += b;
            (i & 1 ? odd : even) += b;
        }
        PutU32(bytes, 0, uint32_t(bytes.size()));
        PutU32(bytes, 13, all);
        PutU32(bytes, 17, odd);
        PutU32(bytes, 21, even);
    }
    sandbox.temp.Write("profiles/fuzzed.upf", bytes);
    sandbox.files.ForgetFolderCache();

    TheGame::Profile profile(sandbox.Base(), GameFramework::ProfileBase::ModeExisting, L"fuzzed.upf");
    profile.Reset(GameFramework::ProfileBase::ModeExisting);
    try {
        profile.Load();
    } catch (const VelkorEngine::Error&) {
        if (sandbox.temp.Read("profiles/fuzzed.upf") != bytes)
            __builtin_trap(); // a profile that fails to load is left as it was
        sandbox.log.Clear();
        return 0;
    }
    // Every text that loaded fits its counted form again, so the save
    // completes; were it to fail, the old file would load to the same records.
    profile.Save();
    TheGame::Profile again(sandbox.Base(), GameFramework::ProfileBase::ModeExisting, L"fuzzed.upf");
    again.Reset(GameFramework::ProfileBase::ModeExisting);
    try {
        again.Load();
    } catch (const VelkorEngine::Error&) {
        __builtin_trap(); // a profile that loaded once must load after its own save
    }
    if (!SameRecords(profile, again))
        __builtin_trap();
    sandbox.log.Clear();
    return 0;
}
