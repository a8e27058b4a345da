/*
 * Turns the level description into stage and level records. LoadLevels parses the file into a
 * tree, walks the root's element children and their element children, has the derived class create
 * each record, sets its indices and passes it to the matching Init method. The records keep plain
 * pointers into that tree, so they are usable only while it lives.
 */
#include "game_framework/LevelManagerBase.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLParser.h"

namespace GameFramework {

namespace {

// Text and comment nodes carry no name; only elements are stages and levels.
std::vector<GameTools::XMLNode<char>*> ElementChildren(const GameTools::XMLNode<char>& node)
{
    // Positions in this list become the stage and level indices, so text or comments between
    // elements do not shift the numbering.
    std::vector<GameTools::XMLNode<char>*> elements;
    for (GameTools::XMLNode<char>* child : node.GetChildren())
        if (child != nullptr && child->GetName()[0] != 0)
            elements.push_back(child);
    return elements;
}

} // namespace

LevelManagerBase::LevelManagerBase() = default;

LevelManagerBase::~LevelManagerBase()
{
    // The records go before the tree because their element pointers lead into it.
    levels.clear();
    stages.clear();
    tree.reset();
}

void LevelManagerBase::ListLevelResources(const std::pair<int32_t, int32_t>&, std::vector<std::string>&) {}

void LevelManagerBase::InitStageInfo(StageInfo* stage, GameTools::XMLNode<char>* element)
{
    stage->element = element;
    stage->levelCount = 0;
}

void LevelManagerBase::InitLevelInfo(LevelInfo* level, GameTools::XMLNode<char>* element) { level->element = element; }

LevelInfo* LevelManagerBase::GetLevel(std::size_t stage, std::size_t level) const
{
    // The stage is tested first because the second test already indexes levels with it. A negative
    // index converted to size_t becomes huge and also yields null.
    if (stage >= levels.size() || level >= levels[stage].size())
        return nullptr;
    return levels[stage][level].get();
}

void LevelManagerBase::LoadLevels()
{
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(LevelsPath, tree);
        if (!tree)
            throw VelkorEngine::FileError(L"Incorrect \"" + VelkorEngine::ToWide(LevelsPath) + L"\" file format");
    } catch (const VelkorEngine::FileError& error) {
        // A FileError from the parser and the one thrown above for an empty tree both end here;
        // other exception types pass through to the caller.
        VelkorEngine::RaiseFatal(error.message);
    }

    levels.clear();
    stages.clear();
    std::vector<GameTools::XMLNode<char>*> stageElements = ElementChildren(*tree);
    stages.resize(stageElements.size());
    levels.resize(stageElements.size());
    int32_t total = 0;
    for (std::size_t i = 0; i < stageElements.size(); ++i) {
        StageInfo* stage = CreateStageInfo();
        // Ownership is taken at once, so the record is freed if a later step throws.
        stages[i].reset(stage);
        stage->stageIndex = static_cast<int32_t>(i);
        InitStageInfo(stage, stageElements[i]);
        std::vector<GameTools::XMLNode<char>*> levelElements = ElementChildren(*stageElements[i]);
        // Set after InitStageInfo, whose base version resets the count to 0; in the other order
        // the count would be lost.
        stage->levelCount = static_cast<int32_t>(levelElements.size());
        levels[i].resize(levelElements.size());
        for (std::size_t j = 0; j < levelElements.size(); ++j) {
            LevelInfo* level = CreateLevelInfo();
            levels[i][j].reset(level);
            // Both indices are in place before InitLevelInfo, so an override can read them.
            level->stageIndex = static_cast<int32_t>(i);
            level->levelIndex = static_cast<int32_t>(j);
            InitLevelInfo(level, levelElements[j]);
        }
        total += stage->levelCount;
    }
    VelkorEngine::LogMessageW(L"Level Manager: Found " + VelkorEngine::UIntToWString(static_cast<uint32_t>(stages.size())) +
                              L" stages with " + VelkorEngine::IntToWString(total) + L" levels...\n");
}

} // namespace GameFramework
