#pragma once
// The hint of a play mode: the quest graph says what is left to do, the
// navigation graph how to get there; the game reports finished actions so
// that the quests complete themselves.
#include "quest_engine/minigames/MiniGameBase.h"
#include "quest_engine/navigation/NavigationGraph.h"
#include "quest_engine/quests/HintResult.h"
#include "quest_engine/quests/QuestGraph.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

class DropZone;

class HintSystem : public MiniGameCompletionSink {
public:
    // Most back-tracking steps of one hint: each may enumerate paths, and a
    // tangle of locks must not freeze the game.
    static constexpr std::size_t kMaxBackTrackCalls = 64;

    // "data\hint_system\quest_" or "navigation_" + play mode name + ".xml".
    static std::string QuestFilePath(const std::string& playMode);
    static std::string NavigationFilePath(const std::string& playMode);

    HintSystem(SceneTools::SceneVariableManager* variables, const std::string& questFile,
               const std::string& navigationFile);
    // From parsed files (the paths name them in messages).
    HintSystem(SceneTools::SceneVariableManager* variables, std::unique_ptr<XMLNodeA> questRoot,
               const std::string& questFile, std::unique_ptr<XMLNodeA> navigationRoot,
               const std::string& navigationFile);
    ~HintSystem() override;
    HintSystem(const HintSystem&) = delete;
    HintSystem& operator=(const HintSystem&) = delete;

    // The hint for the player standing at the location.
    void GetHint(const std::string& location, HintResult& result);

    void OnItemCollected(const std::string& item);
    // The quest's drop zone is matched against the zone's layer path.
    void OnItemApplied(const std::string& item, const DropZone& zone);
    void OnItemApplied(const std::string& item, const std::string& dropZone);
    void OnMiniGameCompleted(const std::string& name) override;

    QuestGraph* GetQuestGraph() const { return questGraph.get(); }
    NavigationGraph* GetNavigationGraph() const { return navigationGraph.get(); }

    // The steps of GetHint, open for the game's own use and for tests.
    bool FindQuestOnScene(const std::string& location, HintResult& result);
    bool FindNearestLocation(LocationNode* start, HintResult& result);
    void BackTrack(const std::string& target, const std::string& location, std::vector<QuestItem*> tried,
                   HintResult& result);

    std::unique_ptr<QuestGraph> questGraph;
    std::unique_ptr<NavigationGraph> navigationGraph;

private:
    bool FindQuestInList(const std::vector<QuestItem*>* list, const std::string& location, HintResult& result);
    // The open quest of highest priority in the list (the first of equals),
    // each candidate logged while a log listens; null for none.
    const QuestItem* BestQuestInList(const std::vector<QuestItem*>* list, const std::string& location);
    // The first transition of the depth-first way (NavigationGraph::FindPath's
    // way) through unlocked transitions, or null without one.
    const Transition* FirstStepOfWay(std::size_t from, std::size_t to);
    // Starts a new search: every location counts as not reached.
    void NewSearch();
    void IndexNavigation();

    // The quests of each navigation location's scene, by location index
    // (null for a location without quests), resolved once.
    std::vector<const std::vector<QuestItem*>*> locationQuests;

    // The navigation graph (fixed once loaded) in flat arrays for the
    // searches: the ways out of location i are ways[firstWay[i]] up to
    // ways[firstWay[i + 1]], in file order.
    struct Way {
        uint32_t target;
        float weight;
        const Transition* transition;
        bool lockable; // has a condition
    };
    std::vector<uint32_t> firstWay;
    std::vector<Way> ways;
    // Per location: the search that last reached it and the distance then.
    struct Mark {
        uint32_t search;
        float distance;
    };
    std::vector<Mark> marks;
    uint32_t search = 0;
    // Scratch lists kept between hints, sized to the number of locations
    // (each enters a walk once), so that a hint allocates nothing.
    std::vector<uint32_t> queue;
    struct Frame {
        uint32_t location;
        uint32_t next; // the index in `ways` of the next way to try
    };
    std::vector<Frame> stack;

    // The location of the last hint request and its navigation node.
    std::string askedFrom;
    LocationNode* askedFromNode = nullptr;
    bool asked = false;
    std::size_t backTrackCalls = 0;
    bool backTrackStopped = false;
};

} // namespace QuestEngine
