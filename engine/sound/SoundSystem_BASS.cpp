/*
 * Plays game sounds through an audio mixer that the sound system creates and owns. Each sound
 * keeps a reference to that mixer, so sounds must be destroyed before the system. Nothing is
 * loaded when a sound is created: Play loads a stream or a sample into handle, takes a channel
 * from it, sends the stored settings to that channel and starts it. Stop frees both, so the next
 * Play loads again. Pause keeps them, which lets Play resume in place.
 */
#include "engine/sound/SoundSystem_BASS.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/sound/SoundManager.h"

#include <vector>

namespace VelkorEngine {

using platform::audio::Activity;
using platform::audio::FileProcs;
using platform::audio::Handle;

namespace {

constexpr uint32_t StreamPreloadLimit = 0x200000;

// The stream's file callbacks over a FileBinary the stream owns.
FileProcs StreamProcs()
{
    FileProcs procs;
    // OpenStream releases its FileBinary into the stream's user pointer, so this callback is what
    // ends the file's life.
    procs.close = [](void* user) { delete static_cast<FileBinary*>(user); };
    procs.length = [](void* user) -> uint64_t {
        auto* file = static_cast<FileBinary*>(user);
        file->Flush();
        return file->GetSize();
    };
    procs.read = [](void* buffer, uint32_t length, void* user) -> uint32_t {
        // Starts at 0, so a Read that leaves it unset reports no bytes.
        uint32_t got = 0;
        static_cast<FileBinary*>(user)->Read(length, buffer, 1, &got);
        return got;
    };
    procs.seek = [](uint64_t offset, void* user) -> bool {
        auto* file = static_cast<FileBinary*>(user);
        // The size itself is a valid target: in a 1000-byte file offset 1000 passes and 1001 is
        // refused.
        if (offset > file->GetSize())
            return false;
        return file->Seek(0, int64_t(offset));
    };
    return procs;
}

// A missing file manager raises the same FileError that both callers catch, so a stream stays
// silent and a sample logs the message.
std::unique_ptr<FileBinary> OpenSoundFile(const std::string& fileName)
{
    if (FileManager::instance == nullptr)
        throw FileError(L"Failed to open '" + ToWide(fileName) + L"' file");
    return FileManager::instance->OpenFile(fileName, StreamPreloadLimit, false);
}

void LogBadData(const std::string& fileName)
{
    LogErrorW(L"Failed to load '" + ToWide(fileName) + L"' sound file - incorrect format");
}

} // namespace

// ------------------------------------------------------------ system

SoundSystem_BASS::SoundSystem_BASS(platform::audio::Output output)
    : mixer(std::make_unique<platform::audio::Mixer>())
{
    LogMessageW(L"\nInitialization of BASS Subsystem:", MessageNormal);
    LogMessageW(L"...Creating a BASS device...", MessageNormal);
    if (!mixer->Init(-1, 44100, output)) {
        LogWarningW(L"No sound: " + Utf8ToWide(mixer->LastError()) + L"; the game runs silent");
        LogMessageW(L"BASS Subsystem destroying:", MessageNormal);
        // Throwing from a constructor means the destructor will not run, so the mixer is shut down
        // here.
        mixer->Free();
        throw Error();
    }
    ResetListener();
}

SoundSystem_BASS::~SoundSystem_BASS()
{
    LogMessageW(L"BASS Subsystem destroying:", MessageNormal);
    mixer->Free();
}

void SoundSystem_BASS::Update() { mixer->Update(); }

Sound* SoundSystem_BASS::CreateSound(const std::string& fileName, bool loadAsSample, int32_t value)
{
    return new Sound_BASS(*mixer, fileName, bufferManager, loadAsSample, value);
}

Sound* SoundSystem_BASS::CreateSoundCopy(Sound* sound)
{
    auto* other = dynamic_cast<Sound_BASS*>(sound);
    if (other == nullptr)
        return nullptr;
    return new Sound_BASS(*other);
}

SoundBuffer* SoundSystem_BASS::CreateBuffer(const std::string& fileName, uint8_t* scratch, int32_t value)
{
    auto* buffer = new SoundBuffer_BASS(fileName, scratch, value);
    buffer->Prepare(false);
    return buffer;
}

// Builds a new buffer from the original's name and creation flag; Prepare(true) is what marks it
// as a copy.
SoundBuffer* SoundSystem_BASS::CreateBufferCopy(SoundBuffer* original, uint8_t* scratch)
{
    if (original == nullptr)
        return nullptr;
    auto* buffer = new SoundBuffer_BASS(original->fileName, scratch, original->creationFlag);
    buffer->Prepare(true);
    return buffer;
}

// ------------------------------------------------------------ sound

Sound_BASS::Sound_BASS(platform::audio::Mixer& m, const std::string& fileName, SoundBufferManager* manager,
                       bool isSample, int32_t val)
    : Sound(fileName, false, manager, val), sample(isSample ? 1 : 0), mixer(m)
{
}

Sound_BASS::Sound_BASS(const Sound_BASS& other) : Sound(other), sample(other.sample), mixer(other.mixer)
{
    // The copy gets no handle of the other's: each sound loads and frees its
    // own, so stopping one never frees what the other plays.
}

// Within a destructor this call always runs Sound_BASS::Stop, which frees the handle through the
// mixer.
Sound_BASS::~Sound_BASS() { Stop(); }

Handle Sound_BASS::OpenStream()
{
    std::unique_ptr<FileBinary> file;
    try {
        file = OpenSoundFile(fileName);
    } catch (const FileError&) {
        return 0; // a missing stream file stays silent
    }
    Handle stream = mixer.CreateStream(StreamProcs(), file.release(), 0);
    if (stream == 0)
        LogBadData(fileName);
    return stream;
}

// On failure handle is left at 0, which Play takes as the sign to give up.
void Sound_BASS::Load()
{
    if (!sample) {
        handle = OpenStream();
        return;
    }
    try {
        std::unique_ptr<FileBinary> file = OpenSoundFile(fileName);
        uint32_t size = file->GetSize();
        std::vector<uint8_t> bytes(size);
        if (size > 0)
            file->Read(size, bytes.data(), 1);
        file.reset();
        handle = mixer.LoadSample(bytes.data(), bytes.size(), SoundSystem_BASS::MaxSamplePlays,
                                  platform::audio::kFlagOverridePosition);
        if (handle == 0)
            LogBadData(fileName);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        handle = 0;
    }
}

// Resumes a paused channel where it stood. In other cases, a failed resume included, it clears
// what is left and starts from the beginning. When loading, getting a channel or starting fails,
// it returns false with the state Stopped.
bool Sound_BASS::Play()
{
    Sound::Play();
    if (state == Paused && channel != 0) {
        if (mixer.Play(channel, false)) {
            state = Playing;
            return true;
        }
    }
    if (state != Stopped)
        Stop();
    // The handle can still be set when an earlier Play loaded the file but could not start it;
    // that load is used again.
    if (handle == 0)
        Load();
    if (handle != 0) {
        // A stream is its own channel, while a sample gives out a channel separate from its
        // handle.
        channel = sample ? mixer.GetSampleChannel(handle) : handle;
        if (channel != 0) {
            // The loop and volume setters reach the mixer only while there is a channel, so the
            // stored values are sent now, before the sound starts.
            SetLoop(loop != 0);
            SetVolume(volume);
            SetSecondValue(secondValue);
            if (mixer.Play(channel, true)) {
                state = Playing;
                return true;
            }
        }
    }
    state = Stopped;
    return false;
}

void Sound_BASS::Pause()
{
    Sound::Pause();
    if (handle != 0 && channel != 0)
        mixer.Pause(channel);
    else
        LogMessageW(L"Sound_BASS::Pause() channel wrong", MessageNormal);
    // Set even when there was no channel; the next Play then finds channel 0 and starts afresh.
    state = Paused;
}

void Sound_BASS::Stop()
{
    Sound::Stop();
    if (handle != 0 && channel != 0) {
        mixer.Stop(channel);
        channel = 0;
    }
    // Tested apart from the channel, because a loaded file may have none and must still be freed.
    if (handle != 0) {
        if (sample)
            mixer.FreeSample(handle);
        else
            mixer.FreeStream(handle);
        handle = 0;
    }
    channel = 0;
    state = Stopped;
}

void Sound_BASS::SetLoop(bool on)
{
    Sound::SetLoop(on);
    // The last argument is a mask, so only the loop flag changes.
    if (channel != 0)
        mixer.SetFlags(channel, on ? platform::audio::kFlagLoop : 0, platform::audio::kFlagLoop);
}

void Sound_BASS::SetVolume(float v)
{
    Sound::SetVolume(v);
    if (channel != 0)
        mixer.SetVolume(channel, v);
}

void Sound_BASS::SetActive(bool makeActive)
{
    Sound::SetActive(makeActive);
    // A sound that ran to its end still has the state Playing; this is where that is noticed and
    // its handle freed, whichever way makeActive goes.
    if (handle != 0 && channel != 0 && state == Playing && mixer.IsActive(channel) == Activity::Stopped)
        Stop();
}

float Sound_BASS::GetCurrentTime()
{
    if (channel == 0) {
        LogMessageW(L"Sound_BASS::GetCurrentTime() channel wrong", MessageNormal);
        return 0.0f;
    }
    return float(mixer.BytesToSeconds(channel, mixer.GetPosition(channel)));
}

float Sound_BASS::GetLength()
{
    if (channel != 0)
        return float(mixer.BytesToSeconds(channel, mixer.GetLength(channel)));
    // Without a channel a temporary stream is opened just to measure the file, for samples too,
    // and handle is not touched.
    Handle stream = OpenStream();
    if (stream == 0)
        return 0.0f;
    float seconds = float(mixer.BytesToSeconds(stream, mixer.GetLength(stream)));
    mixer.FreeStream(stream);
    return seconds;
}

void Sound_BASS::ApplyStartTime()
{
    if (channel == 0)
        return;
    // All bits set is the mark of a failed conversion, not a position.
    uint64_t target = mixer.SecondsToBytes(channel, startTime);
    if (target == ~uint64_t(0))
        return;
    // Only skips forward: with a startTime of 5 seconds, a channel at 2 jumps to 5 and one at 7
    // stays.
    if (mixer.GetPosition(channel) < target)
        mixer.SetPosition(channel, target);
}

} // namespace VelkorEngine
