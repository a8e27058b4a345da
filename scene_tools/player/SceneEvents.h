#pragma once
// Scene events start layer animations by name through the scene's event maps;
// scene timers are named one-shot countdowns that scripts create and poll.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace SceneTools {

class SceneLayer;
class SceneAnimationDescription;

class SceneEvent {
public:
    struct Subscription {
        SceneLayer* layer = nullptr;
        const SceneAnimationDescription* animation = nullptr;
        float minimumDelay = 0.0f;
        float maximumDelay = 0.0f;
    };

    explicit SceneEvent(std::string lowerCaseName) : name(std::move(lowerCaseName)) {}
    virtual ~SceneEvent() = default;

    void Subscribe(SceneLayer* layer, const SceneAnimationDescription* animation, float minimumDelay,
                   float maximumDelay);
    // Starts every subscribed animation whose layer path contains the filter
    // (all with an empty filter), each after its own delay.
    void Fire(float timeOffset, const std::string& layerFilter);

    std::string name;
    std::vector<Subscription> subscriptions;
};

class SceneEventManager {
public:
    SceneEventManager() = default;
    virtual ~SceneEventManager() = default;
    SceneEventManager(const SceneEventManager&) = delete;
    SceneEventManager& operator=(const SceneEventManager&) = delete;

    // Takes the event; a name already present is fatal.
    void AddEvent(SceneEvent* event);
    SceneEvent* CreateEvent(const std::string& name);
    SceneEvent* FindEvent(const std::string& name) const;

    std::vector<std::unique_ptr<SceneEvent>> events; // in creation order
    std::map<std::string, SceneEvent*> byName;       // lower-cased names
};

class SceneTimer {
public:
    virtual ~SceneTimer() = default;
    bool HasRunOut() const { return period <= elapsed; }
    float elapsed = 0.0f;
    float period = 0.0f;
};

class SceneTimerState {
public:
    virtual ~SceneTimerState() = default;
    std::string name;
    float period = 0.0f;
    float elapsed = 0.0f;
};

// The saved timers: u32 count, then per timer a counted name, f32 elapsed and
// f32 period.
class SceneTimerManagerState {
public:
    virtual ~SceneTimerManagerState() = default;
    void Write(VelkorEngine::FileBinary& file) const;
    void Read(VelkorEngine::FileBinary& file);
    std::vector<std::unique_ptr<SceneTimerState>> records;
};

class SceneTimerManager {
public:
    SceneTimerManager() = default;
    virtual ~SceneTimerManager() = default;

    // Restarts a timer of the same name. The period is `first`, or a random
    // value between the two when `second` is above 0.0001 and they differ by
    // more than 0.0001.
    void CreateTimer(const std::string& name, float first, float second);
    // Adds the engine's frame time to every timer.
    void Advance();
    bool IsTimerExpired(const std::string& name) const;
    void DropExpired();
    void SaveState(SceneTimerManagerState& state) const;
    void LoadState(const SceneTimerManagerState& state);

    std::map<std::string, std::unique_ptr<SceneTimer>> timers;
};

} // namespace SceneTools
