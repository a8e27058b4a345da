/*
 * Turns a playlists XML into players that feed tracks and silences to the sound library one entry
 * at a time. MusicBox owns the players and keeps a plain pointer to the current one, so loading
 * has to come before the first switch. Starting a playlist only sets its first step going; after
 * that its Update polls the running entry and calls Next once that entry has finished. Tracks are
 * judged by the library's sound state, silences by the frame timer, and the lead-in by summed
 * frame times.
 */
#include "game_tools/sound/MusicBox.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "game_tools/sound/FrameTime.h"
#include "game_tools/sound/SoundLibrary.h"
#include "engine/xml/XMLParser.h"

#include <cstring>

using VelkorEngine::ToWide;

namespace GameTools {

namespace {

// A number of seconds that is not a number counts as none.
float Seconds(const char* text)
{
    float value = static_cast<float>(VelkorEngine::AtoF(text));
    // NaN is the only value unequal to itself, so this comparison filters it out; negative numbers
    // pass through.
    return value == value ? value : 0.0f;
}

} // namespace

// ------------------------------------------------------------ PlaylistEntry

void PlaylistEntry::Start(float fadeTime)
{
    if (isSilence) {
        // Started at time 40 with a duration of 5, the silence ends once the timer is past 45.
        // Starting it again sets a new end, so a resumed silence runs its full length.
        endTime = SoundFrameTime::Now() + duration;
        return;
    }
    if (library != nullptr)
        library->Play(soundName, true, fadeTime);
}

bool PlaylistEntry::IsFinished() const
{
    if (isSilence)
        return SoundFrameTime::Now() > endTime;
    return library == nullptr || library->GetSoundState(soundName) == SoundLibrary::Stopped;
}

// ------------------------------------------------------------ PlaylistPlayer

PlaylistPlayer::PlaylistPlayer(SoundLibrary* soundLibrary) : library(soundLibrary) {}

void PlaylistPlayer::Load(const XMLNodeA& element)
{
    XMLNodeA::ReadStringAttribute(&element, "name", name);

    // Set before the attribute is read, so a missing or unknown play_mode leaves the playlist
    // stopping after one entry.
    playMode = FirstEntryOnly;
    if (const char* mode = element.GetAttribute("play_mode")) {
        if (std::strcmp(mode, "loop") == 0)
            playMode = Loop;
        else if (std::strcmp(mode, "shuffle") == 0)
            playMode = Shuffle;
    }

    hasLeadIn = false;
    leadInDuration = 0.0f;
    if (const char* silence = element.GetAttribute("insert_silence")) {
        leadInDuration = Seconds(silence);
        // A zero, negative or non-numeric insert_silence gives no lead-in, and Play then goes
        // straight to the first entry.
        hasLeadIn = leadInDuration > 0.0f;
    }

    entries.clear();
    for (const XMLNodeA* child : element.GetChildren()) {
        const char* kind = child->GetName();
        bool isTrack = std::strcmp(kind, "track") == 0;
        bool isSilence = std::strcmp(kind, "silence") == 0;
        if (!isTrack && !isSilence)
            continue;
        const char* required = isTrack ? "music" : "duration";
        const char* value = child->GetAttribute(required);
        if (value == nullptr) {
            VelkorEngine::LogWarningW(L"MusicBox: Playlist '" + ToWide(name) + L"': a '" + ToWide(kind) +
                                      L"' entry without '" + ToWide(required) + L"' is skipped");
            continue;
        }
        PlaylistEntry entry;
        entry.library = library;
        entry.isSilence = isSilence;
        if (isSilence)
            entry.duration = Seconds(value);
        else
            entry.soundName = value;
        entries.push_back(std::move(entry));
    }
    // The other methods test this flag before they index entries, and it also keeps Shuffle from
    // asking for a random number out of zero.
    empty = entries.empty();
    currentIndex = 0;
}

void PlaylistPlayer::Play(float fadeTime)
{
    if (empty)
        return;
    // A call while already playing changes nothing. A playlist paused during its lead-in just
    // returns to Playing, and the silence goes on from the time already elapsed.
    if (playState == Stopped) {
        currentIndex = 0;
        if (hasLeadIn) {
            leadInRunning = true;
            leadInElapsed = 0.0f;
        } else {
            entries[0].Start(fadeTime);
        }
    } else if (playState == Paused && !leadInRunning) {
        Resume(fadeTime);
    }
    playState = Playing;
}

void PlaylistPlayer::Resume(float fadeTime)
{
    if (empty)
        return;
    entries[currentIndex].Start(fadeTime);
}

void PlaylistPlayer::Update()
{
    if (empty || playState != Playing)
        return;
    if (leadInRunning) {
        // With a lead-in of 2 seconds and frames of 0.5, the fourth update reaches 2.0 and starts
        // the first entry. That entry fades in over changeFade, because the fade passed to Play is
        // not kept.
        leadInElapsed += VelkorEngine::CurrentFrameTime();
        if (leadInElapsed >= leadInDuration) {
            // The lead-in is over: the playlist begins with its first entry.
            leadInRunning = false;
            currentIndex = 0;
            entries[0].Start(changeFade);
        }
        return;
    }
    if (entries[currentIndex].IsFinished())
        Next();
}

void PlaylistPlayer::Next()
{
    if (empty)
        return;
    PlaylistEntry& entry = entries[currentIndex];
    // After a natural end there is nothing left to stop. When Next is called in mid-track, the old
    // sound fades out while the next entry starts, both over changeFade.
    if (!entry.isSilence && !entry.IsFinished() && library != nullptr)
        library->Stop(entry.soundName, true, changeFade);

    switch (playMode) {
    case Shuffle:
        // The current entry is not excluded from the draw.
        currentIndex = VelkorEngine::Random(static_cast<uint32_t>(entries.size()));
        entries[currentIndex].Start(changeFade);
        break;
    case Loop:
        // With three entries, index 1 moves to 2, and index 2 wraps to 0.
        currentIndex = currentIndex + 1 < entries.size() ? currentIndex + 1 : 0;
        entries[currentIndex].Start(changeFade);
        break;
    default:
        playState = Stopped;
        break;
    }
}

void PlaylistPlayer::Stop(float fadeTime)
{
    if (empty)
        return;
    if (playState == Playing) {
        PlaylistEntry& entry = entries[currentIndex];
        // During the lead-in no track of this playlist has been started yet, so there is no sound
        // to stop.
        if (!leadInRunning && !entry.isSilence && library != nullptr)
            library->Stop(entry.soundName, true, fadeTime);
        currentIndex = 0;
    }
    playState = Stopped;
}

void PlaylistPlayer::Pause(float fadeTime)
{
    if (!empty && !entries[currentIndex].isSilence && library != nullptr)
        library->Pause(entries[currentIndex].soundName, true, fadeTime);
    playState = Paused;
}

// ------------------------------------------------------------ MusicBox

MusicBox::MusicBox(SoundLibrary* soundLibrary) : library(soundLibrary) {}

MusicBox::~MusicBox()
{
    // The pointer refers to a player owned by the map, so it is cleared before the players are
    // destroyed.
    current = nullptr;
    playlists.clear();
}

void MusicBox::Load()
{
    std::unique_ptr<XMLNodeA> root;
    try {
        XMLParser parser;
        parser.LoadFile(PlaylistsFile, root);
        XMLParser::RequireRoot(root.get(), ToWide(PlaylistsFile));
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    LoadPlaylists(*root);
}

void MusicBox::LoadPlaylists(const XMLNodeA& root)
{
    for (const XMLNodeA* element : root.GetChildren()) {
        if (element->GetName()[0] == '\0')
            continue; // text content is no playlist
        std::string name;
        XMLNodeA::ReadStringAttribute(element, "name", name);
        // Names already in the map count too, so loading the same named playlists a second time is
        // also fatal.
        if (playlists.count(name) != 0)
            VelkorEngine::RaiseFatal(L"MusicBox: Playlist with name '" + ToWide(name) + L"' is already exist!");
        auto player = std::make_unique<PlaylistPlayer>(library);
        player->Load(*element);
        playlists.emplace(name, std::move(player));
    }
}

PlaylistPlayer* MusicBox::FindPlaylist(const std::string& name) const
{
    auto found = playlists.find(name);
    return found != playlists.end() ? found->second.get() : nullptr;
}

void MusicBox::PlayPlaylist(const std::string& name, bool pauseOld, bool immediate)
{
    PlaylistPlayer* wanted = FindPlaylist(name);
    if (wanted == nullptr) {
        VelkorEngine::LogErrorW(L"MusicBox: Cannot find playlist '" + ToWide(name) + L"'");
        return;
    }
    if (wanted == current)
        return;
    if (current != nullptr) {
        // With the default times the old playlist fades out over 5 seconds while the new one fades
        // in over 10, so the two overlap.
        float fade = immediate ? 0.0f : fadeOutTime;
        if (pauseOld)
            current->Pause(fade);
        else
            current->Stop(fade);
    }
    current = wanted;
    // A playlist left by pausing picks up at its current entry, while one that was stopped begins
    // again with its lead-in or first entry.
    current->Play(immediate ? 0.0f : fadeInTime);
}

} // namespace GameTools
