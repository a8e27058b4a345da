/*
 * Looks things up in the stage and level list through the attributes of each entry's XML element:
 * the place a level stands for, the start place of a chapter, the scene to jump to and the
 * resource files of a level. Entries without an element are passed over. Most lookups answer a
 * miss with an empty or default result, but FindLevelByPlace treats it as fatal.
 */
#include "game/shell/LevelManager.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <algorithm>
#include <cstring>

namespace TheGame {

GameFramework::StageInfo* LevelManager::CreateStageInfo()
{
    return new GameFramework::StageInfo();
}

GameFramework::LevelInfo* LevelManager::CreateLevelInfo()
{
    return new GameFramework::LevelInfo();
}

// Appends to files without clearing it. A resource entry lacking "file_name" still adds an empty
// string.
void LevelManager::ListLevelResources(const LevelIndex& index, std::vector<std::string>& files)
{
    const GameFramework::LevelInfo* level = GetLevel(std::size_t(index.first), std::size_t(index.second));
    if (index.first < 0 || index.second < 0 || level == nullptr || level->element == nullptr)
        return;
    const GameTools::XMLNode<char>* resources = level->element->GetChild("resources");
    if (resources == nullptr)
        return;
    for (const GameTools::XMLNode<char>* entry : resources->GetChildren()) {
        const char* name = entry->GetName();
        if (name == nullptr || *name == '\0')
            continue; // text between elements
        const char* file = entry->GetAttribute("file_name");
        files.emplace_back(file != nullptr ? file : "");
    }
}

// Goes stage by stage, and the first level with the place wins. Call HasPlace first where the
// place may be unknown.
LevelIndex LevelManager::FindLevelByPlace(const std::string& place) const
{
    // Keeps the returned indices at or below MaxIndex.
    const std::size_t stageCount = std::min<std::size_t>(levels.size(), MaxIndex + 1);
    for (std::size_t stage = 0; stage < stageCount; ++stage) {
        const std::size_t levelCount = std::min<std::size_t>(levels[stage].size(), MaxIndex + 1);
        for (std::size_t level = 0; level < levelCount; ++level) {
            const GameFramework::LevelInfo* info = levels[stage][level].get();
            const char* name = info && info->element ? info->element->GetAttribute("place") : nullptr;
            if (name != nullptr && place == name)
                return {int32_t(stage), int32_t(level)};
        }
    }
    VelkorEngine::RaiseFatal(L"Can't find level by place name '" + VelkorEngine::ToWide(place) + L"'!");
}

// Stage 1 is the bonus chapter and stage 0 the main one. A missing stage or attribute gives {0,
// 0}, but a start place that no level carries is fatal.
LevelIndex LevelManager::GetStartPlace(bool bonusChapter) const
{
    const GameFramework::StageInfo* stage = GetStage(bonusChapter ? 1 : 0);
    const char* start = stage && stage->element ? stage->element->GetAttribute("start_place") : nullptr;
    if (start == nullptr)
        return {0, 0};
    return FindLevelByPlace(start);
}

const char* LevelManager::GetJumpToScene(int32_t stageIndex) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index. Null means no
    // stage or no such attribute.
    const GameFramework::StageInfo* stage = stageIndex >= 0 ? GetStage(std::size_t(stageIndex)) : nullptr;
    return stage && stage->element ? stage->element->GetAttribute("jump_to_scene") : nullptr;
}

bool LevelManager::HasPlace(const std::string& place) const
{
    for (const auto& stage : levels)
        for (const auto& level : stage) {
            const char* name = level && level->element ? level->element->GetAttribute("place") : nullptr;
            if (name != nullptr && place == name)
                return true;
        }
    return false;
}

} // namespace TheGame
