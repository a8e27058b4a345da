#pragma once
// The record of what took the pointer's clicks. Whatever acts on a click (a
// button's click, a click on a scene's layer, a scene's click on nothing of
// its own, a slot of the item bar) notes itself here as it acts, so that a
// click taken by two receivers, one lying over the other, can be told from a
// click taken once. Only the latest notes are kept: noting costs a string
// per click and nothing between clicks.
#include <cstddef>
#include <cstdint>
#include <string>

namespace VelkorEngine {

struct ClickReceiver {
    // What acted; one control noted twice for one click is one receiver
    // (a button layer read by its scene's script and clicked as a button).
    const void* control = nullptr;
    std::string name;
};

class ClickReceivers {
public:
    static constexpr std::size_t Kept = 64;
    // Notes that `control`, called `name`, took the click of this frame.
    static void Note(const void* control, std::string name);
    // How many notes have been made since the program started.
    static uint64_t Count();
    // The note numbered `index` (0 for the first made) while it is still
    // kept, nullptr once Kept later notes replaced it or before it is made.
    static const ClickReceiver* Get(uint64_t index);
};

} // namespace VelkorEngine
