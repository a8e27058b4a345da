#include "engine/core/TimerManager.h"

#include "platform/os/Os.h"

namespace VelkorEngine {

namespace {
constexpr uint64_t kMinFrameMicros = 1000; // one real millisecond
constexpr double kMinFrameSeconds = 0.001;
} // namespace

uint32_t GetTimeMs(bool /*highResolution*/)
{
    return static_cast<uint32_t>(platform::os::MonotonicMicros() / 1000u);
}

// ---- Timer -------------------------------------------------------------------

Timer::Timer(double startTime, bool highResolution_)
    : highResolution(highResolution_), lastClock(platform::os::MonotonicMicros()), time(startTime)
{
}

void Timer::Update()
{
    uint64_t now = platform::os::MonotonicMicros();
    uint64_t elapsed = now - lastClock;
    lastClock = now;
    if (!paused)
        time += static_cast<double>(speed) * static_cast<double>(elapsed) * 1e-6;
}

double Timer::GetTime()
{
    Update();
    return time;
}

void Timer::SetTime(double seconds)
{
    Update();
    time = seconds;
}

void Timer::SetPaused(bool pause)
{
    if (pause == paused)
        return;
    Update();
    paused = pause;
}

// ---- TimerManager ------------------------------------------------------------

// The system timer period has no counterpart here: the monotonic clock is
// always read at full resolution.
TimerManager::TimerManager() { frameTimer = CreateTimer(0.0, true); }

TimerManager::~TimerManager()
{
    timers.erase(frameTimer);
    delete frameTimer;
    frameTimer = nullptr;
    for (Timer* timer : timers)
        delete timer;
    timers.clear();
}

Timer* TimerManager::CreateTimer(double startTime, bool highResolution)
{
    Timer* timer = new Timer(startTime, highResolution);
    timer->Update();
    timer->speed = speed;
    timers.insert(timer);
    return timer;
}

void TimerManager::DestroyTimer(Timer* timer)
{
    auto found = timers.find(timer);
    if (found == timers.end())
        return;
    timers.erase(found);
    if (timer == frameTimer)
        frameTimer = nullptr;
    delete timer;
}

void TimerManager::Update()
{
    if (frameTimer == nullptr)
        return;
    // Waits actively until at least one millisecond of frame-timer time has
    // passed. While the frame timer stands still (time scale 0, negative or
    // paused) that would never happen: then one real millisecond is waited
    // for and the frame has no duration, so everything driven by frameTime
    // stands still too.
    const uint64_t start = platform::os::MonotonicMicros();
    double elapsed = 0.0;
    for (;;) {
        frameTimer->Update();
        elapsed = frameTimer->time - lastFrameTime;
        if (elapsed >= kMinFrameSeconds)
            break;
        bool standing = frameTimer->paused || !(frameTimer->speed > 0.0f);
        if (standing && platform::os::MonotonicMicros() - start >= kMinFrameMicros) {
            elapsed = 0.0;
            break;
        }
        // The frame timer was set back: measure from its new value instead
        // of waiting for it to catch up with the old one.
        if (elapsed < 0.0)
            lastFrameTime = frameTimer->time;
    }
    frameTime = static_cast<float>(elapsed);
    ++frameCount;
    lastFrameTime = frameTimer->time;

    secondTime += elapsed;
    if (secondTime > 1.0) {
        fps = frameCount;
        frameCount = 0;
        secondTime -= 1.0;
    }
}

void TimerManager::SetSpeed(float scale)
{
    speed = scale;
    for (Timer* timer : timers) {
        timer->Update();
        timer->speed = scale;
    }
}

double TimerManager::GetTime() { return frameTimer != nullptr ? frameTimer->GetTime() : 0.0; }

} // namespace VelkorEngine
