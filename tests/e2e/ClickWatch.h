#pragma once
#include "engine/core/ClickReceivers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The receivers of each click the steps make, from the game's record of
// click receivers: a click runs from the frame its button goes down to the
// frame it comes up, and whatever took it in those frames (a button, a layer
// of a scene, a scene's wrong click, a slot of the item bar, a dialog, a
// window's backdrop) counts once however often it was noted. A click goes
// to the front-most control under the pointer and to nothing else: more
// than one receiver is a failure.
namespace e2e {

class ClickWatch {
public:
    ClickWatch() : read(VelkorEngine::ClickReceivers::Count()) {}

    // The button went down for the click that `step` makes; a click still
    // open is judged first.
    void Begin(const std::string& step, std::vector<std::string>& failed)
    {
        Judge(failed);
        open = true;
        releaseFrame = -1;
        what = step;
        receivers.clear();
        lost = false;
    }

    // The button comes up in `frame`: the click ends with that frame.
    void Release(long frame)
    {
        if (open)
            releaseFrame = frame;
    }

    // After each frame: takes in what the frame noted, and judges the click
    // whose button came up in it. Each failure comes back as its transcript
    // line.
    void AfterFrame(long frame, std::vector<std::string>& failed)
    {
        const uint64_t count = VelkorEngine::ClickReceivers::Count();
        for (; read < count; ++read) {
            if (!open)
                continue;
            const VelkorEngine::ClickReceiver* note = VelkorEngine::ClickReceivers::Get(read);
            if (note == nullptr) {
                lost = true;
                continue;
            }
            const bool known = std::any_of(receivers.begin(), receivers.end(),
                                           [note](const auto& r) { return r.first == note->control; });
            if (!known)
                receivers.emplace_back(note->control, note->name);
        }
        if (open && releaseFrame >= 0 && frame >= releaseFrame)
            Judge(failed);
    }

    void Judge(std::vector<std::string>& failed)
    {
        if (!open)
            return;
        open = false;
        lastTaken = lost ? -1 : int(receivers.size());
        lastTakers.clear();
        for (const auto& receiver : receivers)
            lastTakers += (lastTakers.empty() ? "" : ", ") + receiver.second;
        if (receivers.size() <= 1 && !lost)
            return;
        std::string line = what + ": taken by " + std::to_string(receivers.size());
        for (std::size_t i = 0; i < receivers.size(); ++i)
            line += (i == 0 ? ": " : ", ") + receivers[i].second;
        if (lost)
            line += " (and receivers the record no longer held)";
        failed.push_back(line);
    }

    // How many receivers took the last click judged: 0 when it reached
    // nothing, -1 before any click has ended or when the record lost some.
    int LastTaken() const { return lastTaken; }
    // Their names, comma-separated.
    const std::string& LastTakers() const { return lastTakers; }

private:
    uint64_t read = 0;
    int lastTaken = -1;
    std::string lastTakers;
    bool open = false;
    long releaseFrame = -1;
    std::string what;
    std::vector<std::pair<const void*, std::string>> receivers;
    bool lost = false;
};

} // namespace e2e
