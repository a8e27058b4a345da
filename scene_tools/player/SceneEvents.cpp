/*
 * Starts layer animations through named events and runs named countdown timers; the two halves
 * share no data. An event keeps a list of subscriptions and Fire walks it, while the event manager
 * owns the events and finds them by lower-cased name. Timers gain time in Advance, are polled with
 * IsTimerExpired and removed by DropExpired, so a poll has to fall between those two. The timer
 * state classes carry the timers to and from a file.
 */
#include "scene_tools/player/SceneEvents.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileBinary.h"
#include "scene_tools/player/SceneAnimation.h"
#include "scene_tools/player/SceneLayer.h"
#include "engine/gui/GUIWindow.h"

#include <cmath>

namespace SceneTools {

void SceneEvent::Subscribe(SceneLayer* layer, const SceneAnimationDescription* animation, float minimumDelay,
                           float maximumDelay)
{
    subscriptions.push_back(Subscription{layer, animation, minimumDelay, maximumDelay});
}

void SceneEvent::Fire(float timeOffset, const std::string& layerFilter)
{
    for (const Subscription& entry : subscriptions) {
        // The draw comes before the filter, so a skipped entry still moves
        // the shared generator on.
        float delay = entry.minimumDelay;
        // With a minimum of 1, a maximum of 3 and a draw of 0.5 the delay is 2. A maximum below
        // 0.0001 means no range: nothing is drawn and the minimum is used as it is.
        if (entry.maximumDelay >= 0.0001f)
            delay = entry.minimumDelay + (entry.maximumDelay - entry.minimumDelay) * VelkorEngine::RandomUnit();
        // The filter may match anywhere in the path, so "door" also selects "room/door2".
        if (!layerFilter.empty() && entry.layer->GetPath().find(layerFilter) == std::string::npos)
            continue;
        if (entry.layer->GetAnimation())
            entry.layer->GetAnimation()->Change(*entry.animation, entry.layer->GetClock(), timeOffset, delay, false);
        // The window is switched on at once, without waiting for the delay, and also for a layer
        // that has no animation.
        if (VelkorEngine::GUIWindow* window = entry.layer->GetWindow()) {
            window->visible = true;
            window->UpdateVisible();
        }
    }
}

void SceneEventManager::AddEvent(SceneEvent* event)
{
    // Ownership is taken before the duplicate check, so the event is freed if the error leaves by
    // an exception.
    std::unique_ptr<SceneEvent> owned(event);
    owned->name = VelkorEngine::ToLowerCopy(owned->name);
    if (byName.count(owned->name))
        VelkorEngine::RaiseFatal(L"Duplicate event name error! Event with name '" + VelkorEngine::ToWide(owned->name) +
                                 L"is already exist in scene!");
    // The map holds a plain pointer into the object that the vector owns. It must be filled before
    // the move below, which leaves `owned` empty.
    byName.emplace(owned->name, owned.get());
    events.push_back(std::move(owned));
}

SceneEvent* SceneEventManager::CreateEvent(const std::string& name)
{
    auto* event = new SceneEvent(VelkorEngine::ToLowerCopy(name));
    AddEvent(event);
    return event;
}

SceneEvent* SceneEventManager::FindEvent(const std::string& name) const
{
    // Names are stored lower-cased, so the lookup ignores case; an unknown name gives null.
    auto it = byName.find(VelkorEngine::ToLowerCopy(name));
    return it != byName.end() ? it->second : nullptr;
}

void SceneTimerManager::CreateTimer(const std::string& name, float first, float second)
{
    // Without the erase, emplace would keep a running timer of this name and drop the new one.
    timers.erase(name);
    auto timer = std::make_unique<SceneTimer>();
    // For 2 and 6 a draw of 0.25 gives a period of 3; for 2 and 0 the period is simply 2.
    if (second <= 0.0001f || std::fabs(first - second) <= 0.0001f)
        timer->period = first;
    else
        timer->period = first + (second - first) * VelkorEngine::RandomUnit();
    timers.emplace(name, std::move(timer));
}

void SceneTimerManager::Advance()
{
    const float step = VelkorEngine::CurrentFrameTime();
    for (auto& [name, timer] : timers)
        timer->elapsed += step;
}

bool SceneTimerManager::IsTimerExpired(const std::string& name) const
{
    auto it = timers.find(name);
    // An unknown name counts as not expired, and so does a timer that DropExpired has already
    // removed.
    return it != timers.end() && it->second->HasRunOut();
}

void SceneTimerManager::DropExpired()
{
    // erase returns the following entry, so the loop never steps on from a removed one.
    for (auto it = timers.begin(); it != timers.end();)
        it = it->second->HasRunOut() ? timers.erase(it) : std::next(it);
}

void SceneTimerManager::SaveState(SceneTimerManagerState& state) const
{
    state.records.clear();
    for (const auto& [name, timer] : timers) {
        auto record = std::make_unique<SceneTimerState>();
        record->name = name;
        record->period = timer->period;
        record->elapsed = timer->elapsed;
        state.records.push_back(std::move(record));
    }
}

void SceneTimerManager::LoadState(const SceneTimerManagerState& state)
{
    // Loading replaces the whole set: timers missing from the state are gone afterwards. If a name
    // occurs twice in the records, the later one wins.
    timers.clear();
    for (const auto& record : state.records) {
        auto timer = std::make_unique<SceneTimer>();
        timer->elapsed = record->elapsed;
        timer->period = record->period;
        timers[record->name] = std::move(timer);
    }
}

void SceneTimerManagerState::Write(VelkorEngine::FileBinary& file) const
{
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(records.size()));
    for (const auto& record : records) {
        VelkorEngine::WriteCountedString(file, record->name);
        VelkorEngine::WriteF32(file, record->elapsed);
        VelkorEngine::WriteF32(file, record->period);
    }
}

void SceneTimerManagerState::Read(VelkorEngine::FileBinary& file)
{
    const uint32_t count = VelkorEngine::ReadU32(file);
    // Each record takes at least a name count byte and two floats; a damaged
    // count must not make the reader loop for records that cannot be there.
    if (count > file.GetRemaining() / 9)
        throw VelkorEngine::FileError(L"Incorrect '" + file.GetPath() + L"' file format");
    // The records are gathered in a local list, so a read that throws halfway leaves the old
    // records untouched.
    std::vector<std::unique_ptr<SceneTimerState>> read;
    for (uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<SceneTimerState>();
        record->name = VelkorEngine::ReadCountedString(file);
        record->elapsed = VelkorEngine::ReadFiniteF32(file);
        record->period = VelkorEngine::ReadFiniteF32(file);
        read.push_back(std::move(record));
    }
    records = std::move(read);
}

} // namespace SceneTools
