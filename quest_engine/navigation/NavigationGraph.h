#pragma once
// The locations of a play mode and the transitions between them: the layer
// the player clicks to go there, a condition over quest states that locks the
// way, a quest whose completion removes it, and a weight used as distance.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameTools {
class LogicalExpression;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;
class QuestGraph;
class QuestItem;
class LocationNode;

class Transition {
public:
    // Reads the transition element of a location; `target` is the location
    // the element names. An unknown quest in the condition is fatal.
    Transition(const XMLNodeA* element, LocationNode* target, QuestGraph* quests);
    virtual ~Transition();
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // Locked while the condition over the quests' done flags is false; a
    // transition without condition is never locked.
    bool IsLocked() const { return condition ? EvaluateLock() : false; }
    // The first quest of the condition that is not done, or null.
    QuestItem* FirstOpenConditionQuest() const;

    std::string layer;
    LocationNode* target = nullptr;
    std::vector<QuestItem*> conditionQuests;
    std::unique_ptr<GameTools::LogicalExpression> condition;
    QuestItem* disableQuest = nullptr;
    bool wasteHint = false;
    float weight = 0.5f;

private:
    bool EvaluateLock() const;
    // The done flags of the condition quests when the lock was last worked
    // out, and the answer then: the searches ask every transition they pass,
    // and the expression is given new values only when a flag changed.
    mutable std::vector<uint8_t> seenDone;
    mutable bool lockKnown = false;
    mutable bool lockedWhenSeen = false;
};

class LocationNode {
public:
    LocationNode(std::string name, std::string mapLocation);
    virtual ~LocationNode();
    LocationNode(const LocationNode&) = delete;
    LocationNode& operator=(const LocationNode&) = delete;

    // The first transition to the location, in file order, or null.
    Transition* FindTransitionTo(const LocationNode* location) const;

    std::string name;
    std::string mapLocation;
    std::vector<std::unique_ptr<Transition>> transitions;
    // The location's place in the file's order (NavigationGraph::order), so
    // that searches can keep per-location data in plain arrays.
    std::size_t index = 0;
    // Scratch fields of the searches.
    bool visited = false;
    float distance = 0.0f;
};

class NavigationPath {
public:
    NavigationPath() = default;
    virtual ~NavigationPath() = default;
    NavigationPath(const NavigationPath&) = default;
    NavigationPath& operator=(const NavigationPath&) = default;

    void Append(LocationNode* location) { locations.push_back(location); }
    void CopyFrom(const NavigationPath& other) { locations = other.locations; }
    // "a -> b -> c".
    std::string GetText() const;
    // The first transition of the first location that leads to the second;
    // null for a path of fewer than two locations.
    Transition* GetFirstTransition() const;
    // Of the first transitions between each pair of neighbouring locations,
    // the first that is locked; null when all are open.
    Transition* GetFirstLockedTransition() const;
    bool Contains(const LocationNode* location) const;

    std::vector<LocationNode*> locations;
};

class NavigationGraph {
public:
    // Most paths and most walk steps of one FindAllPaths: the number of
    // simple paths grows exponentially with the density of the graph, and a
    // hint must never freeze the game. A search that reaches either keeps the
    // complete paths found so far and logs a warning.
    static constexpr std::size_t kMaxPaths = 256;
    static constexpr std::size_t kMaxSteps = 20000;

    // Reads the navigation file (a game-data file); every problem of the
    // file is a fatal error.
    NavigationGraph(QuestGraph* quests, const std::string& filePath);
    // The same from a parsed file; `filePath` names it in messages.
    NavigationGraph(QuestGraph* quests, std::unique_ptr<XMLNodeA> root, const std::string& filePath);
    virtual ~NavigationGraph();
    NavigationGraph(const NavigationGraph&) = delete;
    NavigationGraph& operator=(const NavigationGraph&) = delete;

    LocationNode* FindLocation(const std::string& name) const;
    // A way through unlocked transitions, depth first (the first way in
    // transition order, not the shortest). Without one the path holds only
    // `from` and the answer is false.
    bool FindPath(LocationNode* from, LocationNode* to, NavigationPath& path);
    // Every simple path, locked transitions included and transitions whose
    // disabling quest is done left out, in the order of the walk.
    void FindAllPaths(LocationNode* from, LocationNode* to, std::vector<std::unique_ptr<NavigationPath>>& paths);
    // Breadth first through unlocked transitions, `from` first.
    void GetReachableLocations(LocationNode* from, std::vector<LocationNode*>& list);

    std::unique_ptr<XMLNodeA> root;
    QuestGraph* quests = nullptr;
    std::string filePath;
    std::string startLocation;
    // By name; `order` keeps them in file order.
    std::map<std::string, std::unique_ptr<LocationNode>> locations;
    std::vector<LocationNode*> order;

private:
    // A location on the depth-first way and the index of its next
    // transition to try.
    struct PathFrame {
        LocationNode* location;
        std::size_t next;
    };
    struct PathSearch;
    // The depth-first stack, kept between searches.
    std::vector<PathFrame> pathStack;
    void Load();
    void ResetScratch();
    void WalkAllPaths(PathSearch& search, LocationNode* from, NavigationPath* current);
};

} // namespace QuestEngine
