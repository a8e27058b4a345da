#pragma once
// A small shared record about the location music: the level logic writes it,
// the logos, level-logic and sounds screens read it.
#include <string>

namespace TheGame {

class MusicManager {
public:
    MusicManager() = default;
    virtual ~MusicManager() = default;

    std::string playlistName; // the current location's playlist
    std::string secondName;
    bool musicPaused = false;
};

} // namespace TheGame
