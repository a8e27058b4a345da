// "_achievements.ffs" of arbitrary content. The first input byte chooses the
// form: even, the rest is the whole file; odd, the rest is the body behind a
// correct header, so that the records themselves are explored. Whatever the
// bytes, loading never raises: a file that loads must save and load again to
// the same fields, and a file that does not load leaves every achievement as
// it was and stays on disk unchanged.
#include "quest_engine/achievements/AchievementManager.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Sandbox {
    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    testsupport::PublishedValue<VelkorEngine::FileManager> files{VelkorEngine::Utf8ToWide(folder.Path()), false};
};

void Make(QuestEngine::AchievementManager& manager)
{
    for (int i = 1; i <= 5; ++i)
        manager.AddAchievement("achievement_0" + std::to_string(i), i == 3 ? -1 : i);
}

std::string WithHeader(const std::string& body)
{
    uint32_t all = 0, odd = 0, even = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const uint8_t byte = uint8_t(body[i]);
        all += byte;
        ((25 + i) % 2 ? odd : even) += byte;
    }
    std::string file;
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b)
            file.push_back(char(uint8_t(v >> (8 * b))));
    };
    u32(uint32_t(25 + body.size()));
    file += "TQ4PF";
    u32(101);
    u32(all);
    u32(odd);
    u32(even);
    return file + body;
}

bool Same(const QuestEngine::AchievementManager& a, const QuestEngine::AchievementManager& b)
{
    if (a.achievements.size() != b.achievements.size())
        return false;
    for (std::size_t i = 0; i < a.achievements.size(); ++i) {
        const QuestEngine::Achievement& x = *a.achievements[i];
        const QuestEngine::Achievement& y = *b.achievements[i];
        if (x.name != y.name || x.unlocked != y.unlocked || x.progress != y.progress || x.target != y.target ||
            x.tokens != y.tokens)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Sandbox sandbox;
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = (data[0] & 1) ? WithHeader(rest) : rest;
    sandbox.folder.Write("_achievements.ffs", bytes);
    const std::wstring path = VelkorEngine::Utf8ToWide(sandbox.folder.File("_achievements.ffs"));

    QuestEngine::AchievementManager defaults;
    Make(defaults);
    QuestEngine::AchievementManager loaded;
    Make(loaded);
    const auto result = loaded.LoadFromFile(path);
    if (result != QuestEngine::AchievementManager::LoadResult::Loaded) {
        if (!Same(loaded, defaults) || sandbox.folder.Read("_achievements.ffs") != bytes)
            __builtin_trap();
        sandbox.log.Clear();
        return 0;
    }
    loaded.SaveToFile(path);
    QuestEngine::AchievementManager again;
    Make(again);
    if (again.LoadFromFile(path) != QuestEngine::AchievementManager::LoadResult::Loaded || !Same(again, loaded))
        __builtin_trap();
    sandbox.log.Clear();
    return 0;
}
