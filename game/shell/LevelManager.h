#pragma once
// The game's levels: two stages (0 the main game, 1 the bonus chapter), each a
// list of levels named by their unique "place". Lists a level's resource
// files for the loading screen and answers the lookups by place name.
#include "game_framework/LevelManagerBase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TheGame {

// {stage index, level index}.
using LevelIndex = std::pair<int32_t, int32_t>;

class LevelManager : public GameFramework::LevelManagerBase {
public:
    GameFramework::StageInfo* CreateStageInfo() override;
    GameFramework::LevelInfo* CreateLevelInfo() override;

    // Appends the "file_name" of every child of the level's "resources"
    // element, in document order.
    void ListLevelResources(const LevelIndex& level, std::vector<std::string>& files) override;
    // The first level (stage order, then level order) whose "place" is
    // exactly `place`; fatal "Can't find level by place name '...'!" when
    // none is.
    LevelIndex FindLevelByPlace(const std::string& place) const;
    // Where the main game (false) or the bonus chapter (true) starts: the
    // stage's "start_place", or {0, 0} when the stage has none.
    LevelIndex GetStartPlace(bool bonusChapter) const;
    // The stage's "jump_to_scene", or null.
    const char* GetJumpToScene(int32_t stage) const;
    bool HasPlace(const std::string& place) const;

    // Both lookups support at most 256 stages of at most 256 levels.
    static constexpr int32_t MaxIndex = 255;
};

} // namespace TheGame
