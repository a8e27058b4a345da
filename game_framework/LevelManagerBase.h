#pragma once
// The level description "data\levels\levels.xml", read once at start-up and
// kept as stages, each with its levels, in the order of the file. The game
// derives its level manager to read its own attributes and make the records.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GameFramework {

// One stage: its index among the root's children, its number of levels and
// its element (owned by the level manager's tree).
class StageInfo {
public:
    virtual ~StageInfo() = default;
    int32_t stageIndex = 0;
    int32_t levelCount = 0;
    GameTools::XMLNode<char>* element = nullptr;
};

// One level of a stage.
class LevelInfo {
public:
    virtual ~LevelInfo() = default;
    int32_t stageIndex = 0;
    int32_t levelIndex = 0;
    GameTools::XMLNode<char>* element = nullptr;
};

class LevelManagerBase {
public:
    static constexpr const char* LevelsPath = "data\\levels\\levels.xml";

    LevelManagerBase();
    virtual ~LevelManagerBase();
    LevelManagerBase(const LevelManagerBase&) = delete;
    LevelManagerBase& operator=(const LevelManagerBase&) = delete;

    // (stage index, level index) -> file names the level needs; base: none.
    virtual void ListLevelResources(const std::pair<int32_t, int32_t>& level, std::vector<std::string>& files);
    // Reads the level description. Every element child of the root is a
    // stage and every element child of a stage a level. A missing, broken or
    // empty file is fatal with the file error's text.
    virtual void LoadLevels();
    virtual StageInfo* CreateStageInfo() = 0;
    virtual LevelInfo* CreateLevelInfo() = 0;
    // Base: keeps the element and sets the level count to 0.
    virtual void InitStageInfo(StageInfo* stage, GameTools::XMLNode<char>* element);
    // Base: keeps the element.
    virtual void InitLevelInfo(LevelInfo* level, GameTools::XMLNode<char>* element);

    std::size_t GetStageCount() const { return stages.size(); }
    StageInfo* GetStage(std::size_t stage) const { return stage < stages.size() ? stages[stage].get() : nullptr; }
    // Null for an index out of range.
    LevelInfo* GetLevel(std::size_t stage, std::size_t level) const;
    const std::vector<std::unique_ptr<StageInfo>>& GetStages() const { return stages; }
    const std::vector<std::vector<std::unique_ptr<LevelInfo>>>& GetLevels() const { return levels; }
    const GameTools::XMLNode<char>* GetTree() const { return tree.get(); }

protected:
    std::unique_ptr<GameTools::XMLNode<char>> tree;
    std::vector<std::unique_ptr<StageInfo>> stages;
    std::vector<std::vector<std::unique_ptr<LevelInfo>>> levels;
};

} // namespace GameFramework
