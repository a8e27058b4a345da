/*
 * Keeps two lists, instances and tracks, and drives the engine's sound manager from them. The
 * constructor binds the volume variables and makes the tracks; Load then wraps the sounds that
 * already exist and adds those of the catalogue. Play, Pause and Stop find copies by name and act
 * at once or record a fade. Update moves the fades, carries out the stop or pause a fade ends in,
 * and sends the volumes to the engine. Instances refer to their track by index, so the track list
 * may grow but must not be reordered.
 */
#include "game_tools/sound/SoundLibrary.h"

#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "game_tools/sound/FrameTime.h"
#include "engine/xml/XMLParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

using VelkorEngine::Config;
using VelkorEngine::SoundManager;

namespace GameTools {

namespace {

constexpr const char* kMusicVariable = "g_music_volume";
constexpr const char* kEnvironmentVariable = "g_environment_volume";
constexpr const char* kSoundVariable = "g_sound_volume";
constexpr const char* kVoiceVariable = "g_voice_volume";

// [0, 1]; a value that is not a number gives 0, so nothing undefined ever
// reaches the mixer.
float ClampVolume(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// One fade step: progress advances by dt / duration (a fade of no duration
// completes at once) and the result lies between from and to. Returns true
// when the fade has reached its end (progress then 1).
bool StepFade(float& progress, float from, float to, float duration, float dt, float& value)
{
    // With a duration of 2 s and a dt of 0.5 s, progress grows by 0.25 a call, so a fade from 1 to
    // 0 gives 0.75 after the first one. A duration that is zero, negative or not a number takes
    // the other branch, which also avoids the division.
    if (duration > 0.0f)
        progress += dt / duration;
    else
        progress = 1.0f;
    float t = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
    value = (1.0f - t) * from + t * to;
    // Summed float steps can end just short of 1, so anything past 0.9999 counts as done and the
    // value takes the end of the fade exactly, without blending error.
    if (progress > 0.9999f) {
        value = to;
        progress = 1.0f;
        return true;
    }
    return false;
}

// What becomes of an instance's sound when its own fade ends.
enum class FadeEnd {
    Keep,
    Pause,
    Stop
};

// Starts the instance's own fade from `from` to `to` over `duration` seconds.
void StartFade(SoundInstance& instance, float from, float to, float duration, FadeEnd end)
{
    // Every fade field is overwritten, so a new fade replaces a running one together with its
    // pending stop or pause. fadeVolume is left alone here; it moves with the next Update unless
    // the caller sets it.
    instance.fading = true;
    instance.fadeProgress = 0.0f;
    instance.fadeFrom = from;
    instance.fadeTo = to;
    instance.fadeDuration = duration;
    instance.stopAtFadeEnd = end == FadeEnd::Stop;
    instance.pauseAtFadeEnd = end == FadeEnd::Pause;
}

// A narrow attribute value or the empty text.
std::string Attribute(const XMLNodeA& node, const char* name)
{
    // Building a std::string from a null pointer is undefined, so a missing attribute has to be
    // caught first.
    const char* value = node.GetAttribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool IsElement(const XMLNodeA& node) { return node.GetName()[0] != '\0'; }

// A strict order for choosing the copy to play: a copy never started comes before any started one,
// and equal copies give false both ways. Play relies on that to keep the first of equal ones.
bool StartsEarlier(const SoundInstance& a, const SoundInstance& b)
{
    if (!b.started)
        return false;
    return !a.started || a.lastStart < b.lastStart;
}

} // namespace

// ------------------------------------------------------------ SoundInstance

SoundInstance::SoundInstance(SoundLibrary& owner, std::string soundName, int32_t trackIndex,
                             VelkorEngine::Sound* engineSound, bool isLoop)
    : library(&owner), name(std::move(soundName)), track(trackIndex), sound(engineSound), loop(isLoop)
{
}

void SoundInstance::ApplyVolume()
{
    // One draw per instance and call, whether or not anything sounds, so the
    // shared generator advances the same way in every run.
    float jitter = (static_cast<float>(VelkorEngine::RandomDraw()) / 32767.0f * 2.0f - 1.0f) * 0.0005f;
    // An index that matches no track gives a neutral factor of 1 rather than silence.
    SoundTrack* group = library != nullptr ? library->GetGroup(track) : nullptr;
    float trackVolume = group != nullptr ? group->volume * group->fadeMultiplier : 1.0f;
    // The clamp comes last because the factors may exceed 1: a track volume of 0.4 with its
    // multiplier faded to 2 gives 0.8, while 0.8 with the same multiplier would give 1.6 and is
    // held at 1.
    float value = ClampVolume(fadeVolume * groupMultiplier * trackVolume + jitter);
    if (sound != nullptr)
        sound->SetVolume(value);
}

// ------------------------------------------------------------ SoundLibrary

SoundLibrary::SoundLibrary(float music, float sound, float voice, float environment)
    : environmentVolume(environment), musicVolume(music), soundVolume(sound), voiceVolume(voice),
      defaults{music, environment, sound, voice}
{
    // The variables are bound before the tracks get their volumes, since registration can put
    // saved values into the fields. Without a configuration the fields keep the constructor's
    // arguments.
    if (Config* config = Config::instance) {
        auto bind = [config](const char* name, float value, float* storage) {
            config->RegisterVariable(VelkorEngine::FloatToString(value, 6), name, VelkorEngine::ConfigFloat, true,
                                     storage, false);
            // A volume is a share of the full one: anything else is brought
            // back into it with a log line, whoever sets it.
            config->SetRange(name, 0.0, 1.0);
        };
        bind(kMusicVariable, music, &musicVolume);
        bind(kEnvironmentVariable, environment, &environmentVolume);
        bind(kSoundVariable, sound, &soundVolume);
        bind(kVoiceVariable, voice, &voiceVolume);
    }

    guiTrack = AddGroup(GuiTrackName);
    AddGroup("voices");
    AddGroup("sounds");
    AddGroup("music");
    AddGroup("environment");

    // Taken from the fields, not from the parameters, so that saved values reach the tracks.
    SetGroupVolume("voices", voiceVolume);
    SetGroupVolume("sounds", soundVolume);
    SetGroupVolume("music", musicVolume);
    SetGroupVolume("environment", environmentVolume);
    // The GUI track starts at the sound volume but is a group of its own: a later
    // SetGroupVolume("sounds") does not change it.
    tracks[static_cast<std::size_t>(guiTrack)]->volume = soundVolume;
}

SoundLibrary::~SoundLibrary()
{
    // Engine sounds are destroyed while the instances still hold their pointers. With no manager
    // left there is nothing to hand them back to, and only the lists are cleared.
    if (SoundManager* manager = SoundManager::instance) {
        // The GUI sounds belong to the GUI; every other sound is ours.
        for (auto& instance : instances)
            if (instance->track != guiTrack)
                manager->DestroySound(instance->sound);
    }
    instances.clear();
    tracks.clear();
    // The configuration was given the addresses of this object's fields, so it must let go of them
    // before the object's memory goes away.
    if (Config* config = Config::instance) {
        config->DetachVariable(kMusicVariable);
        config->DetachVariable(kSoundVariable);
        config->DetachVariable(kVoiceVariable);
        config->DetachVariable(kEnvironmentVariable);
    }
}

// Meant to run once: nothing checks for entries already taken in, so a second call would list the
// same sounds again.
void SoundLibrary::Load()
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr)
        return;

    float guiVolume = ClampVolume(tracks[static_cast<std::size_t>(guiTrack)]->volume);
    // Every sound the manager holds at this moment is taken as a GUI sound, so this loop has to
    // run before ReadCatalogue has the manager create more. These instances are named by their
    // file name, not by a catalogue path.
    for (uint32_t index : manager->liveIndices) {
        VelkorEngine::Sound* sound = index < manager->slots.size() ? manager->slots[index] : nullptr;
        if (sound == nullptr)
            continue;
        instances.push_back(std::make_unique<SoundInstance>(*this, sound->fileName, guiTrack, sound, false));
        sound->SetVolume(guiVolume);
    }

    try {
        ReadCatalogue();
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
}

void SoundLibrary::ReadCatalogue()
{
    std::unique_ptr<XMLNodeA> root;
    XMLParser parser;
    parser.LoadFile(CatalogueFile, root);
    // The root is dereferenced on the next line, so the check for a missing one must come first.
    // The tree lives only until this function returns; AddSounds keeps strings from it but no
    // nodes.
    XMLParser::RequireRoot(root.get(), VelkorEngine::ToWide(CatalogueFile));
    AddSounds(*root);
}

void SoundLibrary::AddSounds(const XMLNodeA& root)
{
    if (SoundManager::instance == nullptr)
        return;

    // Depth-first in document order without recursion, so deep nesting in
    // the file cannot exhaust the stack. Each entry is an element and the
    // name path of its parent.
    std::vector<std::pair<const XMLNodeA*, std::string>> pending;
    const auto& top = root.GetChildren();
    // Pushed in reverse because the last entry is popped first: children A, B are stored as B, A
    // and visited as A, B.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.emplace_back(*it, std::string());

    while (!pending.empty()) {
        // The entry is moved out before pop_back destroys it, and the locals stay valid when later
        // pushes reallocate the vector.
        auto [element, prefix] = std::move(pending.back());
        pending.pop_back();
        if (!IsElement(*element))
            continue; // text content is no sound
        // Nested elements sounds, inventory and pick_item give "sounds/inventory/pick_item". An
        // element without a file_name only adds its name to the path of those below it.
        std::string path = prefix.empty() ? std::string(element->GetName()) : prefix + "/" + element->GetName();

        if (element->HasAttribute("file_name")) {
            bool loop = false, memory = false, saveState = false;
            XMLNodeA::ReadBoolAttribute(element, "loop", loop);
            XMLNodeA::ReadBoolAttribute(element, "memory", memory);
            XMLNodeA::ReadBoolAttribute(element, "save_state", saveState);
            unsigned long count = 1;
            // Text that does not start with a number gives 0, and with it no copies at all; only a
            // missing attribute means one copy.
            if (const char* text = element->GetAttribute("count"))
                count = std::strtoul(text, nullptr, 10);
            std::string track = "sounds";
            XMLNodeA::ReadStringAttribute(element, "track", track);
            std::string filePath = std::string("data\\audio\\") + Attribute(*element, "file_name");
            // Where unsigned long has 64 bits, a plain cast would turn 4294967296 into 0. Held at
            // the 32-bit maximum instead, such a count goes on to AddSound, which logs it and
            // makes MaxSoundCopies.
            uint32_t copies = count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
            AddSound(copies, track, path, filePath, loop, memory, saveState);
            continue; // the children of a sound are not visited
        }

        const auto& children = element->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, path);
    }
}

void SoundLibrary::AddSound(uint32_t count, const std::string& trackName, const std::string& name,
                            const std::string& filePath, bool loop, bool memory, bool saveState)
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr)
        return;
    if (count > MaxSoundCopies) {
        VelkorEngine::LogWarningW(L"Sound '" + VelkorEngine::ToWide(name) + L"': " +
                                  VelkorEngine::UIntToWString(count) + L" copies asked for, " +
                                  VelkorEngine::UIntToWString(MaxSoundCopies) + L" made");
        count = MaxSoundCopies;
    }
    // A track name not seen before makes a new track at volume 1, which none of the four volume
    // variables governs. This happens even for a count of 0.
    int32_t track = AddGroup(trackName);
    float volume = ClampVolume(tracks[static_cast<std::size_t>(track)]->volume);
    for (uint32_t i = 0; i < count; ++i) {
        VelkorEngine::Sound* sound = nullptr;
        try {
            // A failure ends the loop, but the copies made before it stay listed and playable.
            sound = manager->CreateSound(filePath, memory, saveState ? 1 : 0);
        } catch (const VelkorEngine::Error& error) {
            VelkorEngine::LogErrorW(error.message);
            return;
        }
        if (sound == nullptr)
            return;
        sound->SetLoop(loop);
        // A starting level from the track volume alone; the next Update replaces it with the full
        // product from ApplyVolume.
        sound->SetVolume(volume);
        instances.push_back(std::make_unique<SoundInstance>(*this, name, track, sound, loop));
    }
}

int32_t SoundLibrary::AddGroup(const std::string& trackName)
{
    // Looking the name up first keeps names unique, so every sound that names a track shares one
    // volume and one fade.
    int32_t index = FindGroup(trackName);
    if (index >= 0)
        return index;
    tracks.push_back(std::make_unique<SoundTrack>(trackName));
    return static_cast<int32_t>(tracks.size() - 1);
}

int32_t SoundLibrary::FindGroup(const std::string& trackName) const
{
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->name == trackName)
            return static_cast<int32_t>(i);
    return -1;
}

SoundTrack* SoundLibrary::GetGroup(int32_t index)
{
    // Negative indices are accepted so that the -1 of FindGroup can be passed straight in and come
    // out as null.
    if (index < 0 || static_cast<std::size_t>(index) >= tracks.size())
        return nullptr;
    return tracks[static_cast<std::size_t>(index)].get();
}

SoundInstance* SoundLibrary::FindSound(const std::string& name)
{
    for (auto& instance : instances)
        if (instance->name == name)
            return instance.get();
    return nullptr;
}

void SoundLibrary::Update()
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr) {
        // A silent game still keeps the volumes the player chose: the
        // options show them and the configuration file saves them.
        RefreshVolumeFields();
        return;
    }
    float dt = VelkorEngine::CurrentFrameTime();

    // Tracks go first because ApplyVolume below multiplies by their fadeMultiplier. Finished fades
    // are stepped too and just write fadeTo again, so a value put directly into fadeMultiplier
    // does not outlast the next Update.
    for (auto& track : tracks)
        StepFade(track->fadeProgress, track->fadeFrom, track->fadeTo, track->fadeDuration, dt, track->fadeMultiplier);

    for (auto& instance : instances) {
        if (instance->fading) {
            if (StepFade(instance->fadeProgress, instance->fadeFrom, instance->fadeTo, instance->fadeDuration, dt,
                         instance->fadeVolume)) {
                instance->fading = false;
                if (instance->stopAtFadeEnd) {
                    // The sound is stopped before its factor returns to 1, because ApplyVolume
                    // below already sends the restored level. The reset lets the next play without
                    // a fade-in start at full volume.
                    manager->Stop(instance->sound);
                    instance->fadeVolume = 1.0f;
                } else if (instance->pauseAtFadeEnd) {
                    // A sound that ended during the fade stays stopped: pausing
                    // it would make it read as paused for good.
                    if (instance->sound != nullptr && instance->sound->GetState() != VelkorEngine::Sound::Stopped) {
                        if (manager->active)
                            instance->sound->Pause();
                        else
                            manager->Pause(instance->sound);
                    }
                    instance->fadeVolume = 1.0f;
                }
            }
        }
        instance->ApplyVolume();
    }
    RefreshVolumeFields();
}

// The copy runs one way, from track to field, so a lasting change has to go through
// SetGroupVolume: a value written only to a field is replaced at the next Update.
void SoundLibrary::RefreshVolumeFields()
{
    auto volumeOf = [this](const char* trackName, float current) {
        int32_t index = FindGroup(trackName);
        return index >= 0 ? tracks[static_cast<std::size_t>(index)]->volume : current;
    };
    voiceVolume = volumeOf("voices", voiceVolume);
    soundVolume = volumeOf("sounds", soundVolume);
    musicVolume = volumeOf("music", musicVolume);
    environmentVolume = volumeOf("environment", environmentVolume);
}

void SoundLibrary::Play(const std::string& name, bool fadeIn, float fadeTime)
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr)
        return;
    double now = SoundFrameTime::Now();

    // The copy started longest ago; a copy never started comes first. Of
    // equal ones, the first in list order.
    SoundInstance* chosen = nullptr;
    for (auto& instance : instances) {
        if (instance->name != name)
            continue;
        // One recent start of any copy refuses the call, even when other copies are free. With a
        // guard of 0.02 s, a second call 0.01 s after the first is dropped, while one 0.03 s later
        // goes to the next copy.
        if (instance->started && std::fabs(now - instance->lastStart) < RestartGuard)
            return; // one name is not started twice within the guard time
        // With copies started at 1.0 s and 2.0 s and a third never started, the third is taken,
        // and the call after that takes the one from 1.0 s. Whether the chosen copy is still
        // sounding is not checked.
        if (chosen == nullptr || StartsEarlier(*instance, *chosen))
            chosen = instance.get();
    }
    if (chosen == nullptr) {
        VelkorEngine::LogErrorW(L"Can't find sound '" + VelkorEngine::ToWide(name) + L"'!");
        return;
    }

    if (fadeIn) {
        StartFade(*chosen, 0.0f, 1.0f, fadeTime, FadeEnd::Keep);
        // Set and applied before the sound starts; otherwise it would be heard at its old level
        // until the next Update.
        chosen->fadeVolume = 0.0f;
        chosen->ApplyVolume();
    }
    manager->Play(chosen->sound, false);
    chosen->lastStart = now;
    chosen->started = true;
}

void SoundLibrary::Pause(const std::string& name, bool fadeOut, float fadeTime)
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr)
        return;
    for (auto& instance : instances) {
        if (instance->name != name)
            continue;
        if (!fadeOut) {
            manager->Pause(instance->sound);
            continue;
        }
        // Starting from the current factor avoids a jump: a fade-in that has reached 0.4 turns
        // round at 0.4 and takes the whole fadeTime to get to 0.
        StartFade(*instance, instance->fadeVolume, 0.0f, fadeTime, FadeEnd::Pause);
        instance->ApplyVolume();
    }
}

void SoundLibrary::Stop(const std::string& name, bool fadeOut, float fadeTime)
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr)
        return;
    for (auto& instance : instances) {
        if (instance->name != name)
            continue;
        if (!fadeOut) {
            manager->Stop(instance->sound);
            // A fade still running would otherwise pause the stopped sound at
            // its end, or leave the next play at its faded volume.
            instance->fading = false;
            instance->fadeVolume = 1.0f;
            continue;
        }
        StartFade(*instance, instance->fadeVolume, 0.0f, fadeTime, FadeEnd::Stop);
    }
}

int32_t SoundLibrary::GetSoundState(const std::string& name)
{
    if (SoundManager::instance == nullptr)
        return Stopped;
    SoundInstance* instance = FindSound(name);
    if (instance == nullptr || instance->sound == nullptr)
        return Stopped;
    int32_t state = instance->sound->GetState();
    // The engine's state numbers are compared directly with this class's enum, so the two must
    // agree on playing and paused; any other value reads as stopped.
    return state == Playing || state == Paused ? state : Stopped;
}

float SoundLibrary::GetSoundTime(const std::string& name)
{
    if (SoundManager::instance == nullptr)
        return 0.0f;
    SoundInstance* instance = FindSound(name);
    return instance != nullptr && instance->sound != nullptr ? instance->sound->GetPlayTime() : 0.0f;
}

void SoundLibrary::SetSoundTime(const std::string& name, float seconds)
{
    if (SoundManager::instance == nullptr)
        return;
    SoundInstance* instance = FindSound(name);
    if (instance != nullptr && instance->sound != nullptr)
        instance->sound->SetStartTime(seconds);
}

void SoundLibrary::SetGroupVolume(const std::string& trackName, float volume)
{
    // Kept without a sound manager too: a volume is a setting, not a sound.
    if (SoundTrack* track = GetGroup(FindGroup(trackName)))
        track->volume = ClampVolume(volume);
}

void SoundLibrary::FadeGroupVolume(const std::string& trackName, float target, float duration)
{
    SoundTrack* track = GetGroup(FindGroup(trackName));
    if (track == nullptr)
        return;
    // Starting from the present multiplier lets a new fade take over from a running one without a
    // jump. The target is not limited here; ApplyVolume holds the final product in range.
    track->fadeFrom = track->fadeMultiplier;
    track->fadeTo = target;
    track->fadeProgress = 0.0f;
    track->fadeDuration = duration;
}

float SoundLibrary::DefaultVolume(const char* variable, float given) const
{
    if (Config* config = Config::instance) {
        if (config->Find(variable) != nullptr)
            return static_cast<float>(VelkorEngine::AtoF(config->GetDefaultText(variable)));
    }
    // The given value takes the same trip through text as the one registered by the constructor,
    // so both paths return the same rounding.
    return static_cast<float>(VelkorEngine::AtoF(VelkorEngine::FloatToString(given, 6)));
}

// The indices follow the order of the defaults array (music, environment, sound, voice), which
// differs from the constructor's parameter order.
float SoundLibrary::GetMusicVolume() const { return DefaultVolume(kMusicVariable, defaults[0]); }
float SoundLibrary::GetEnvironmentVolume() const { return DefaultVolume(kEnvironmentVariable, defaults[1]); }
float SoundLibrary::GetSoundVolume() const { return DefaultVolume(kSoundVariable, defaults[2]); }
float SoundLibrary::GetVoiceVolume() const { return DefaultVolume(kVoiceVariable, defaults[3]); }

} // namespace GameTools
