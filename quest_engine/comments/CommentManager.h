#pragma once
// Two small services of a location's play: picking a random comment from a
// group of texts, and noticing when the player clicks at random in a
// hidden-object scene.
#include <cstdint>
#include <deque>
#include <string>

namespace GUITools {
class GUITextTool;
}
namespace VelkorEngine {
class Timer;
}

namespace QuestEngine {

// Picks comments from the text catalogue. A group is a text key whose
// sub-keys each hold one comment.
class CommentManager {
public:
    explicit CommentManager(const GUITools::GUITextTool* texts) : texts(texts) {}
    virtual ~CommentManager() = default;
    CommentManager(const CommentManager&) = delete;
    CommentManager& operator=(const CommentManager&) = delete;

    // The text of one sub-key of the group, chosen with the shared random
    // generator. A group without sub-keys is the fatal error
    // "Can't find random texts at '<group>'!".
    std::wstring GetRandomComment(const std::string& groupKey) const;
    // Whether the group has at least one sub-key.
    bool HasComments(const std::string& groupKey) const;

    const GUITools::GUITextTool* texts;
};

// What the level logic hands the rapid-click detector.
struct RapidClickSettings {
    // Non-zero when the player's difficulty turns the penalty on; kept for
    // the caller, the detector itself does not read it.
    int32_t enabled = 0;
    // Seconds within which `clicks` missed clicks count as rapid clicking.
    float window = 1.2f;
    int32_t clicks = 5;
};

// Keeps the times of the last missed clicks on a timer of its own (time spent
// paused does not count) and raises its flag for one frame when the last
// `clicks` of them lie within the window.
class RapidClickManager {
public:
    explicit RapidClickManager(const RapidClickSettings& settings);
    virtual ~RapidClickManager();
    RapidClickManager(const RapidClickManager&) = delete;
    RapidClickManager& operator=(const RapidClickManager&) = delete;

    // Appends the timer's current time.
    void RegisterClick();
    // Once per frame: follows the pause state, clears the flag and, with a
    // full queue, raises it when the newest and the oldest click lie within
    // the window, then drops the oldest click.
    void Update(bool paused);
    // What a caller does after acting on the flag (or on a found item).
    void Clear()
    {
        clicks.clear();
        rapid = false;
    }

    VelkorEngine::Timer* timer = nullptr;
    std::deque<float> clicks;
    bool rapid = false;
    RapidClickSettings settings;
};

} // namespace QuestEngine
