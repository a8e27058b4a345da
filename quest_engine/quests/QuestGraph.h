#pragma once
// The quests of one play mode with their dependencies and states, and the
// progress computed from them.
#include "quest_engine/quests/QuestItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace QuestEngine {

class QuestGraph {
public:
    // Reads the quest file (a game-data file). Every problem of the file is a
    // fatal error.
    QuestGraph(SceneTools::SceneVariableManager* variables, const std::string& filePath);
    // The same from a parsed file; `filePath` names it in messages.
    QuestGraph(SceneTools::SceneVariableManager* variables, std::unique_ptr<XMLNodeA> root,
               const std::string& filePath);
    virtual ~QuestGraph();
    QuestGraph(const QuestGraph&) = delete;
    QuestGraph& operator=(const QuestGraph&) = delete;

    QuestItem* FindQuest(const std::string& name) const;
    CollectInventoryItemQuest* FindCollectQuest(const std::string& item) const;
    // The first quest of the kind, in file order, whose fields equal the
    // arguments; null when none does.
    DialogQuest* FindDialogQuest(const std::string& dialog) const;
    ClickQuest* FindClickQuest(const std::string& clickLayer, const std::string& scene) const;
    ApplyInventoryItemQuest* FindApplyQuest(const std::string& item, const std::string& dropZone) const;
    CompleteMiniGameQuest* FindMiniGameQuest(const std::string& name) const;
    // The quests of a scene in file order; null for a scene without quests.
    const std::vector<QuestItem*>* GetSceneQuests(const std::string& scene) const;

    void UpdateConditionQuests();
    // A quest of the scene is not done and has all its dependencies done.
    bool HasAvailableQuest(const std::string& scene) const;
    // Walks from the target along the first open dependency of each quest;
    // the chain receives the quests passed after the target. The result is
    // the quest where the walk stops, or null when the target is done.
    QuestItem* FindLastRequiredQuest(const std::string& name, std::vector<QuestItem*>& chain);

    void UpdateProgress();
    int32_t GetProgress() const { return progress; }

    // The state record: demoDoneMark, the quest count, then every quest in
    // ascending name order (counted name, done byte).
    void SaveState(VelkorEngine::FileBinary& file);
    // Quests missing from the graph are skipped. Raises FileError for a
    // record cut short; the quests read before it keep their new states.
    void LoadState(VelkorEngine::FileBinary& file);

    std::unique_ptr<XMLNodeA> root;
    SceneTools::SceneVariableManager* variables = nullptr;
    std::string filePath;
    std::string finalQuestName;
    QuestItem* finalQuest = nullptr;
    // Every quest by name; the map's order is the byte-wise order of names.
    std::map<std::string, std::unique_ptr<QuestItem>> quests;
    // Quests in file order.
    std::vector<QuestItem*> fileOrder;
    std::map<std::string, CollectInventoryItemQuest*> collectQuests;
    std::vector<ApplyInventoryItemQuest*> applyQuests;
    std::vector<ConditionQuest*> conditionQuests;
    std::vector<DialogQuest*> dialogQuests;
    std::vector<ClickQuest*> clickQuests;
    std::vector<CompleteMiniGameQuest*> miniGameQuests;
    std::map<std::string, std::vector<QuestItem*>> sceneQuests;
    std::vector<QuestItem*> demoFinalQuests;
    float maxDemoProgress = 0.0f;
    uint32_t demoDoneMark = 0;
    int32_t progress = 0;

private:
    void Load();
};

} // namespace QuestEngine
