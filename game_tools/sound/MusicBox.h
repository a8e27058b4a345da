#pragma once
// The game's music playlists, read once from "data\audio\playlists.xml" and
// played one at a time through the sound catalogue, with cross-fades when the
// game switches from one playlist to another.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameTools {

class SoundLibrary;

// A music track (a catalogue sound) or a silence of a playlist.
class PlaylistEntry {
public:
    // A silence ends `duration` seconds from now; a track fades in over
    // `fadeTime`.
    void Start(float fadeTime);
    // A track has finished when its sound is stopped (or not in the
    // catalogue); a silence when the frame timer has passed its end.
    bool IsFinished() const;

    bool isSilence = false;
    float duration = 0.0f;           // seconds (silences)
    std::string soundName;           // catalogue name (tracks)
    double endTime = 1e9;            // frame timer's time at which a running silence ends
    SoundLibrary* library = nullptr; // not owned
};

class PlaylistPlayer {
public:
    enum PlayState : int32_t {
        Stopped = 0,
        Paused = 1,
        Playing = 2
    };
    enum PlayMode : int32_t {
        Loop = 0,
        Shuffle = 1,
        FirstEntryOnly = 2
    };

    explicit PlaylistPlayer(SoundLibrary* library);
    PlaylistPlayer(const PlaylistPlayer&) = delete;
    PlaylistPlayer& operator=(const PlaylistPlayer&) = delete;

    // Reads the playlist element: name, play_mode, insert_silence and the
    // track and silence entries. An entry without its required attribute is
    // logged and skipped.
    void Load(const XMLNodeA& element);

    // From stopped: the lead-in silence, or the first entry with the fade.
    // From paused: the current entry again with the fade.
    void Play(float fadeTime);
    void Pause(float fadeTime);
    void Stop(float fadeTime);
    // Starts the current entry again.
    void Resume(float fadeTime);
    // Fades the current track out and starts the next entry by the mode.
    void Next();
    // Once per frame: runs the lead-in and moves on when an entry ends.
    void Update();

    std::string name;
    int32_t playState = Stopped;
    int32_t playMode = FirstEntryOnly;
    bool empty = true;
    std::vector<PlaylistEntry> entries;
    uint32_t currentIndex = 0;
    bool hasLeadIn = false;
    float leadInDuration = 0.0f;
    bool leadInRunning = false;
    float leadInElapsed = 0.0f;
    SoundLibrary* library = nullptr; // not owned
    float changeFade = 3.0f;         // seconds, from one entry to the next
};

class MusicBox {
public:
    static constexpr const char* PlaylistsFile = "data\\audio\\playlists.xml";

    explicit MusicBox(SoundLibrary* library);
    ~MusicBox();
    MusicBox(const MusicBox&) = delete;
    MusicBox& operator=(const MusicBox&) = delete;

    // Reads "data\audio\playlists.xml". A missing or malformed file, or two
    // playlists of one name, are fatal.
    void Load();
    // The playlists below a playlist file's root element.
    void LoadPlaylists(const XMLNodeA& root);
    // Leaves the current playlist (paused or stopped) and plays the named one;
    // `immediate` switches without fades. The current playlist again: nothing.
    void PlayPlaylist(const std::string& name, bool pauseOld, bool immediate);

    PlaylistPlayer* GetCurrentPlaylist() const { return current; }
    PlaylistPlayer* FindPlaylist(const std::string& name) const;

    SoundLibrary* library = nullptr; // not owned
    std::map<std::string, std::unique_ptr<PlaylistPlayer>> playlists;
    PlaylistPlayer* current = nullptr;
    float fadeInTime = 10.0f;
    float fadeOutTime = 5.0f;
};

} // namespace GameTools
