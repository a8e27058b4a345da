#pragma once
// One step of the story of a play mode, in six kinds, and the small condition
// language over quest states with which navigation transitions are locked.
#include "engine/xml/XMLNode.h"
#include "quest_engine/quests/HintResult.h"
#include "scene_tools/variables/NamedVariable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GameTools {
class LogicalExpression;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;

class QuestItem {
public:
    // Reads the attributes every kind shares from the quest's element; the
    // scene is the name of the element's group.
    QuestItem(const XMLNodeA* element, const std::string& scene);
    virtual ~QuestItem();
    QuestItem(const QuestItem&) = delete;
    QuestItem& operator=(const QuestItem&) = delete;

    // Writes the quest's hint: its highlight layer and inventory item.
    virtual void FillHint(HintResult& result) const;

    // Inline: the hint search asks it of every open quest it passes.
    bool AllDependenciesDone() const
    {
        for (const QuestItem* dependency : dependencies)
            if (!dependency->done)
                return false;
        return true;
    }

    std::string name;
    std::string scene;
    bool done = false;
    bool visited = false;
    bool inactiveForCurrentSceneSearch = false;
    bool ignoreForGameProgress = false;
    float priority = 0.5f;
    std::string highlightLayer;
    std::string highlightInventoryItem;
    std::vector<std::string> glints;
    std::vector<QuestItem*> dependencies;
};

class CollectInventoryItemQuest : public QuestItem {
public:
    CollectInventoryItemQuest(const XMLNodeA* element, const std::string& scene);
    void FillHint(HintResult& result) const override;
    std::string inventoryItem;
};

class ApplyInventoryItemQuest : public QuestItem {
public:
    ApplyInventoryItemQuest(const XMLNodeA* element, const std::string& scene);
    void FillHint(HintResult& result) const override;
    std::string inventoryItem;
    std::string dropZone;
};

class DialogQuest : public QuestItem {
public:
    DialogQuest(const XMLNodeA* element, const std::string& scene);
    std::string dialog;
};

class ConditionQuest : public QuestItem {
public:
    ConditionQuest(const XMLNodeA* element, const std::string& scene, SceneTools::SceneVariableManager* variables);
    ~ConditionQuest() override;
    // done = the condition over the current values of the play-mode
    // variables; it can become false again.
    void Update();

    std::string condition;
    SceneTools::SceneVariableManager* variables = nullptr;
    std::unique_ptr<GameTools::LogicalExpression> expression;

private:
    // Each of the expression's variables, its live value kept once the store
    // holds the name (see NamedVariable).
    std::vector<SceneTools::NamedVariable> values;
    const SceneTools::SceneVariableManager* valuesStore = nullptr; // the store they live in
};

class ClickQuest : public QuestItem {
public:
    ClickQuest(const XMLNodeA* element, const std::string& scene);
    std::string clickLayer;
};

class CompleteMiniGameQuest : public QuestItem {
public:
    CompleteMiniGameQuest(const XMLNodeA* element, const std::string& scene);
    std::string miniGameName;
};

// Makes the quest of the element's "type"; null for an unknown type (the
// caller logs it). Raises the fatal errors of the kinds' load rules.
std::unique_ptr<QuestItem> MakeQuest(const XMLNodeA* element, const std::string& scene,
                                     SceneTools::SceneVariableManager* variables);

// A token of a transition condition: 0 a delimiter, 1 a word.
struct ConditionToken {
    int32_t type = 0;
    std::string text;
};

// Removes every space, then splits at the delimiters "()!|^=": each delimiter
// is a token of its own, each run of other characters one word.
std::vector<ConditionToken> TokenizeCondition(const std::string& condition);

// The expression text of the tokens: each word w becomes (w='1'), each
// delimiter is copied.
std::string BuildConditionExpression(const std::vector<ConditionToken>& tokens);

} // namespace QuestEngine
