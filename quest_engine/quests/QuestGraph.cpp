/*
 * Builds a graph of quests from an XML content file and answers the hint system's questions about
 * it. Loading runs in two passes, first creating the quests and filing them by kind, scene and
 * file order, then linking each to the quests it depends on. The quests map owns every quest,
 * while the other containers and the dependency links hold plain pointers into it. The done flags
 * are the shared state: lookups for available or required quests read them, progress is counted
 * from them, and saving and loading carry them by quest name together with the demo mark.
 */
#include "quest_engine/quests/QuestGraph.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/quests/ContentFiles.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

// Percentages come from content numbers: anything outside 0..100, or not a
// number at all, is held to the range.
int32_t ClampPercent(float value)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // ends up as 0.
    if (!(value > 0.0f))
        return 0;
    // Checked before the cast, because converting a float too large for int32_t is undefined. In
    // between the fraction is cut off, so 99.9 gives 99 and 100 is reached only by a full value.
    if (value >= 100.0f)
        return 100;
    return static_cast<int32_t>(value);
}

} // namespace

QuestGraph::QuestGraph(SceneTools::SceneVariableManager* variablesIn, const std::string& path)
    : QuestGraph(variablesIn, ParseRequiredContentFile(path), path)
{
}

QuestGraph::QuestGraph(SceneTools::SceneVariableManager* variablesIn, std::unique_ptr<XMLNodeA> rootIn,
                       const std::string& path)
    : root(std::move(rootIn)), variables(variablesIn), filePath(path)
{
    // A tree handed in directly has not passed the root check of ParseRequiredContentFile, so a
    // null one is refused here, before Load dereferences it.
    if (!root)
        VelkorEngine::RaiseFatal(L"XML format error in file '" + ToWide(path) +
                                 L"' at position 0: No document element found");
    Load();
}

QuestGraph::~QuestGraph() = default;

// Fills the graph once, from the constructor. Duplicate quest names, two collect quests for one
// item, and missing or repeated dependencies are fatal, while an unknown quest type is only logged
// and left out.
void QuestGraph::Load()
{
    const char* finalAttribute = root->GetAttribute("final_quest");
    if (!finalAttribute)
        VelkorEngine::RaiseFatal(L"final_quest attribute not found in " + ToWide(filePath));
    finalQuestName = finalAttribute;

    // First pass: the quests themselves. Elements of unknown kinds are left
    // out of both passes.
    std::set<const XMLNodeA*> skipped;
    ForEachElement(root.get(), [&](const XMLNodeA* group) {
        // The group's element name is the scene name. Groups with the same name add to one list in
        // sceneQuests.
        const std::string scene = group->GetName();
        ForEachElement(group, [&](const XMLNodeA* element) {
            if (!element->GetAttribute("type"))
                VelkorEngine::RaiseFatal(L"type attribute not found in " + ToWide(filePath));
            const std::string name = element->GetName();
            // Names are unique across the whole file, not per scene, because dependencies and
            // saved states refer to a quest by its name alone.
            if (quests.count(name))
                VelkorEngine::RaiseFatal(L"Hint system: Quest '" + ToWide(name) + L"' already exist!");
            std::unique_ptr<QuestItem> quest = MakeQuest(element, scene, variables);
            if (!quest) {
                VelkorEngine::LogMessageW(L"Hints: Unknown quest type '" + ToWide(name) + L"'!",
                                          VelkorEngine::MessageError);
                // Remembered by node rather than by name: the second pass looks quests up with
                // at(), which would throw for an element that has no quest. A dependency naming a
                // skipped quest is still fatal unless another quest bears that name.
                skipped.insert(element);
                return;
            }
            QuestItem* item = quest.get();
            // The first matching cast decides, so a quest enters at most one of these containers.
            // A quest of another kind is still found by name, by scene and in file order.
            if (auto* collect = dynamic_cast<CollectInventoryItemQuest*>(item)) {
                if (collectQuests.count(collect->inventoryItem))
                    VelkorEngine::RaiseFatal(L"Hint system: Get inventory item quest with item '" +
                                             ToWide(collect->inventoryItem) + L"' is already exist!");
                collectQuests[collect->inventoryItem] = collect;
            } else if (auto* apply = dynamic_cast<ApplyInventoryItemQuest*>(item)) {
                applyQuests.push_back(apply);
            } else if (auto* condition = dynamic_cast<ConditionQuest*>(item)) {
                conditionQuests.push_back(condition);
            } else if (auto* dialog = dynamic_cast<DialogQuest*>(item)) {
                dialogQuests.push_back(dialog);
            } else if (auto* click = dynamic_cast<ClickQuest*>(item)) {
                clickQuests.push_back(click);
            } else if (auto* miniGame = dynamic_cast<CompleteMiniGameQuest*>(item)) {
                miniGameQuests.push_back(miniGame);
            }
            // Moving the unique_ptr leaves the quest at its address, so the plain pointers filed
            // above and below stay valid.
            quests[name] = std::move(quest);
            fileOrder.push_back(item);
            sceneQuests[scene].push_back(item);
        });
    });

    // Second pass: dependencies, which may name quests further down the file.
    ForEachElement(root.get(), [&](const XMLNodeA* group) {
        ForEachElement(group, [&](const XMLNodeA* element) {
            if (skipped.count(element))
                return;
            const XMLNodeA* dependencyNode = element->GetChild("dependency");
            if (!dependencyNode)
                return;
            QuestItem* quest = quests.at(element->GetName()).get();
            ForEachElement(dependencyNode, [&](const XMLNodeA* dependency) {
                const std::string parentName = dependency->GetName();
                QuestItem* parent = FindQuest(parentName);
                if (!parent)
                    VelkorEngine::RaiseFatal(L"Hint system: Can't find '" + ToWide(parentName) +
                                             L"' quest to set dependency for '" + ToWide(quest->name) + L"'!");
                // Each parent may be listed once per quest; a repeated one is treated as a content
                // error instead of being ignored.
                if (std::find(quest->dependencies.begin(), quest->dependencies.end(), parent) !=
                    quest->dependencies.end())
                    VelkorEngine::RaiseFatal(L"Hint system: Parent quest '" + ToWide(parentName) + L"' for '" +
                                             ToWide(quest->name) + L"is already exist!");
                quest->dependencies.push_back(parent);
            });
        });
    });

    // Unlike a dependency, a final quest name that matches no quest raises nothing here and leaves
    // finalQuest null.
    finalQuest = FindQuest(finalQuestName);

    if (const char* demo = root->GetAttribute("demo_final_quests")) {
        std::string part;
        const std::string text = demo;
        // Runs one step past the last character so that the final part is looked up too: "a|b"
        // yields "a" at index 1 and "b" at index 3. Empty parts and unknown names find no quest
        // and are dropped.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '|') {
                if (QuestItem* quest = FindQuest(part))
                    demoFinalQuests.push_back(quest);
                part.clear();
            } else {
                part += text[i];
            }
        }
    }
    if (const char* value = root->GetAttribute("max_demo_progress"))
        maxDemoProgress = static_cast<float>(VelkorEngine::AtoF(value));
}

QuestItem* QuestGraph::FindQuest(const std::string& name) const
{
    auto found = quests.find(name);
    return found == quests.end() ? nullptr : found->second.get();
}

// At most one quest can match, since Load refuses a second collect quest for the same item.
CollectInventoryItemQuest* QuestGraph::FindCollectQuest(const std::string& item) const
{
    auto found = collectQuests.find(item);
    return found == collectQuests.end() ? nullptr : found->second;
}

// Load does not refuse two quests for one dialog; the first in file order is returned.
DialogQuest* QuestGraph::FindDialogQuest(const std::string& dialog) const
{
    for (DialogQuest* quest : dialogQuests)
        if (quest->dialog == dialog)
            return quest;
    return nullptr;
}

// The scene is compared as well, so equal click layers in different scenes lead to different
// quests.
ClickQuest* QuestGraph::FindClickQuest(const std::string& clickLayer, const std::string& scene) const
{
    for (ClickQuest* quest : clickQuests)
        if (quest->clickLayer == clickLayer && quest->scene == scene)
            return quest;
    return nullptr;
}

ApplyInventoryItemQuest* QuestGraph::FindApplyQuest(const std::string& item, const std::string& dropZone) const
{
    for (ApplyInventoryItemQuest* quest : applyQuests)
        if (quest->inventoryItem == item && quest->dropZone == dropZone)
            return quest;
    return nullptr;
}

CompleteMiniGameQuest* QuestGraph::FindMiniGameQuest(const std::string& name) const
{
    for (CompleteMiniGameQuest* quest : miniGameQuests)
        if (quest->miniGameName == name)
            return quest;
    return nullptr;
}

// The returned list belongs to the graph and is in file order. Null means that no quest was
// created for the scene, which includes a group holding only skipped elements.
const std::vector<QuestItem*>* QuestGraph::GetSceneQuests(const std::string& scene) const
{
    auto found = sceneQuests.find(scene);
    return found == sceneQuests.end() ? nullptr : &found->second;
}

void QuestGraph::UpdateConditionQuests()
{
    for (ConditionQuest* quest : conditionQuests)
        quest->Update();
}

// A quest counts as available when it is not done itself and everything it depends on is. A scene
// without quests gives false.
bool QuestGraph::HasAvailableQuest(const std::string& scene) const
{
    const std::vector<QuestItem*>* list = GetSceneQuests(scene);
    if (!list)
        return false;
    for (const QuestItem* quest : *list)
        if (!quest->done && quest->AllDependenciesDone())
            return true;
    return false;
}

// Walks from the named quest down through unfinished dependencies to one that can be worked on
// next. Each step takes the first unfinished dependency in file order and appends it to chain,
// which is neither cleared here nor given the starting quest. If A needs B (done) and C, and C
// needs D, the chain gains C and D, and D is returned. Null means the named quest is unknown or
// already done.
QuestItem* QuestGraph::FindLastRequiredQuest(const std::string& name, std::vector<QuestItem*>& chain)
{
    // The marks of an earlier walk must go first, or its quests would be passed over in this one.
    for (auto& entry : quests)
        entry.second->visited = false;
    QuestItem* quest = FindQuest(name);
    while (quest) {
        quest->visited = true;
        if (quest->done)
            return nullptr;
        QuestItem* next = nullptr;
        for (QuestItem* dependency : quest->dependencies) {
            // The visited test keeps a dependency cycle from looping forever: the walk ends at the
            // quest whose unfinished dependencies have all been visited.
            if (!dependency->visited && !dependency->done) {
                next = dependency;
                break;
            }
        }
        if (!next)
            return quest;
        chain.push_back(next);
        quest = next;
    }
    return nullptr;
}

// Recomputes progress from the done flags, and also moves demoDoneMark while the demo part is
// unfinished. Quests flagged ignoreForGameProgress are left out of the counts.
void QuestGraph::UpdateProgress()
{
    int64_t total = 0;
    int64_t done = 0;
    for (const QuestItem* quest : fileOrder) {
        if (quest->ignoreForGameProgress)
            continue;
        ++total;
        if (quest->done)
            ++done;
    }

    // With no demo final quests this stays true, and the whole game is measured by the first
    // formula.
    bool demoFinished = true;
    for (const QuestItem* quest : demoFinalQuests)
        if (!quest->done)
            demoFinished = false;

    if (demoFinished) {
        // From the mark reached at the end of the demo part to 100. The
        // differences are signed: a condition quest turning back to not done
        // can leave fewer quests done than the mark.
        const int64_t remaining = total - int64_t(demoDoneMark);
        if (remaining <= 0) {
            // Nothing was left after the mark: finished when every counted
            // quest is done, else still at the demo share.
            progress = done >= total ? 100 : ClampPercent(maxDemoProgress);
            return;
        }
        // With a demo share of 40, a mark of 10 and 30 counted quests, 20 done give 40 + 60 * 10 /
        // 20 = 70. If only 8 are done, the result falls below the share, to 34.
        const float value = maxDemoProgress + (100.0f - maxDemoProgress) * float(done - int64_t(demoDoneMark)) /
                                                  float(remaining);
        progress = ClampPercent(value);
        return;
    }

    // The demo part: the quests that lead to its final quests.
    std::set<const QuestItem*> taken;
    // Breadth-first walk over the dependencies. The taken set counts a quest once even when
    // several others need it, and also ends cycles. An ignored quest is not entered, so what lies
    // behind it counts only if reached another way.
    std::deque<const QuestItem*> queue;
    for (const QuestItem* quest : demoFinalQuests) {
        if (quest->ignoreForGameProgress || !taken.insert(quest).second)
            continue;
        queue.push_back(quest);
    }
    int64_t reached = 0;
    int64_t reachedDone = 0;
    while (!queue.empty()) {
        const QuestItem* quest = queue.front();
        queue.pop_front();
        ++reached;
        if (quest->done)
            ++reachedDone;
        for (const QuestItem* dependency : quest->dependencies) {
            if (dependency->ignoreForGameProgress || !taken.insert(dependency).second)
                continue;
            queue.push_back(dependency);
        }
    }
    // The demo quests still open plus every quest done so far, including those outside the demo
    // part. With 10 reached, 4 of them done, 6 done overall and a share of 40, this is 6 + 6 = 12
    // and progress is 6 * 40 / 12 = 20. Zero means nothing is open or done, and the division is
    // avoided.
    const int64_t denominator = reached - reachedDone + done;
    progress = denominator <= 0 ? 0 : ClampPercent(float(done) * (maxDemoProgress / float(denominator)));
    // Updated only in this branch, so once the demo part is finished the mark keeps the count of
    // the last update before that.
    demoDoneMark = static_cast<uint32_t>(done);
}

void QuestGraph::SaveState(VelkorEngine::FileBinary& file)
{
    // Must come before the writes, since it can change the demoDoneMark stored next.
    UpdateProgress();
    VelkorEngine::WriteU32(file, demoDoneMark);
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(quests.size()));
    for (const auto& entry : quests) {
        VelkorEngine::WriteCountedString(file, entry.first);
        VelkorEngine::WriteU8(file, entry.second->done ? 1 : 0);
    }
}

// Reads in exactly the order SaveState writes: mark, count, then a name and a done byte per quest.
// Progress is not recomputed here.
void QuestGraph::LoadState(VelkorEngine::FileBinary& file)
{
    demoDoneMark = VelkorEngine::ReadU32(file);
    const uint32_t count = VelkorEngine::ReadU32(file);
    for (uint32_t i = 0; i < count; ++i) {
        // Names are read by their stored length, whatever it is.
        const std::string name = VelkorEngine::ReadCountedString(file);
        const bool isDone = VelkorEngine::ReadU8(file) != 0;
        // The record's bytes are consumed before the lookup, so a saved name the content no longer
        // has is skipped without losing the position. A quest absent from the save keeps its
        // present flag.
        if (QuestItem* quest = FindQuest(name))
            quest->done = isDone;
    }
}

} // namespace QuestEngine
