// Sounds of the back end played through the real mixer, pulled directly.
#include "engine/core/Published.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundSystem_BASS.h"
#include "SoundTestSupport.h"
#include "support/PublishedValue.h"
#include "tools/audio/SoundWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace VelkorEngine;
using platform::audio::Activity;

namespace {

// Plays sounds through the real system and mixer with no output device, so a test decides how many
// frames pass and can compare exact sample values. The members are declared in order of need: the
// services, then the published system, then the manager, which is made in the constructor body
// once the other two stand.
class SoundBackEndTest : public ::testing::Test {
protected:
    SoundBackEndTest() : system(platform::audio::Output::None)
    {
        // Made only now because the manager hands its buffer manager to the published system.
        manager.Make();
        // Three seconds of a ramp (value = frame index + 1, wrapping).
        services.folder.Write("data/ramp.wav", tools::audio::MakeWav16(tools::audio::MakeRamp(3 * 44100, 1, 1), 1, 44100));
        services.folder.Write("data/short.wav", tools::audio::MakeWav16(tools::audio::MakeRamp(300, 1, 1), 1, 44100));
        services.folder.Write("data/bad.wav", "RIFF....WAVEjunk");
    }
    // The manager goes while the system and its mixer still exist, since its sounds may hold
    // channels there.
    ~SoundBackEndTest() override { manager.Reset(); }

    Sound_BASS* Make(const char* name, bool sample = false)
    {
        return static_cast<Sound_BASS*>(manager->CreateSound(name, sample, 0));
    }
    // The next `frames` left values heard.
    std::vector<int> Hear(uint32_t frames)
    {
        system.Update();
        // The mixer writes interleaved stereo, two values a frame, and the loop keeps the even
        // ones. The ramp files are mono, so the left side is enough to tell the position.
        std::vector<int16_t> out(std::size_t(frames) * 2);
        system.GetMixer().Render(out.data(), frames);
        std::vector<int> left;
        for (std::size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
        return left;
    }

    soundtest::Services services;
    testsupport::PublishedValue<SoundSystem_BASS, SoundSystem> system;
    Published<SoundManager> manager;
};

TEST_F(SoundBackEndTest, PlayAgainRestartsAndPauseThenPlayResumes)
{
    // Streamed and fully loaded sounds take different paths in the back end but must behave alike.
    for (bool sample : {false, true}) {
        SCOPED_TRACE(sample ? "sample" : "stream");
        Sound_BASS* sound = Make("data\\ramp.wav", sample);
        EXPECT_EQ(sound->handle, 0u) << "nothing loads before the first play";
        manager->Play(sound, true);
        EXPECT_EQ(sound->GetState(), Sound::Playing);
        // The ramp starts at 1, so the hundredth frame holds 100 and a heard value tells the
        // position directly.
        EXPECT_EQ(Hear(100).back(), 100);
        platform::audio::Handle first = sound->handle;

        manager->Play(sound, true); // again, without a stop: reloaded, from the start
        EXPECT_NE(sound->handle, first);
        EXPECT_EQ(Hear(3), (std::vector<int>{1, 2, 3}));

        sound->Pause();
        EXPECT_EQ(Hear(3), (std::vector<int>{0, 0, 0}));
        platform::audio::Handle loaded = sound->handle;
        manager->Play(sound, true);
        EXPECT_EQ(sound->handle, loaded) << "a resume keeps the loaded file";
        // Frames 1 to 3 were heard before the pause, and the silent frames must not have moved the
        // position. After these two it stands at five frames.
        EXPECT_EQ(Hear(2), (std::vector<int>{4, 5}));
        EXPECT_NEAR(sound->GetCurrentTime(), 5.0f / 44100.0f, 1e-6f);
        manager->DestroySound(sound);
    }
    EXPECT_EQ(system.GetMixer().ChannelCount(), 0u);
}

TEST_F(SoundBackEndTest, AOneShotThatEndsReadsAsStoppedNextFrameAndIsReleased)
{
    Sound_BASS* sound = Make("data\\short.wav");
    manager->Play(sound, true);
    // The file has 300 frames, so one is still to come and the sound must read as playing.
    Hear(299);
    manager->Update(true);
    EXPECT_EQ(sound->GetState(), Sound::Playing);
    Hear(10);
    // Running out is noticed in the manager's update. That update also gives the handle and the
    // mixer channel back without anyone calling stop.
    manager->Update(true);
    EXPECT_EQ(sound->GetState(), Sound::Stopped);
    EXPECT_EQ(sound->handle, 0u);
    EXPECT_EQ(system.GetMixer().ChannelCount(), 0u);

    // Looping, the same sound keeps playing past its end.
    sound->SetLoop(true);
    manager->Play(sound, true);
    Hear(700);
    manager->Update(true);
    EXPECT_EQ(sound->GetState(), Sound::Playing);
    // 700 frames are two passes of 300 and 100 more, so the next value is 101.
    EXPECT_EQ(Hear(1)[0], 101);
}

TEST_F(SoundBackEndTest, StartTimeAndLength)
{
    Sound_BASS* sound = Make("data\\ramp.wav");
    EXPECT_FLOAT_EQ(sound->GetLength(), 3.0f) << "measured through a temporary stream";
    // The temporary stream must be gone again, and asking for the length must not load the sound
    // itself.
    EXPECT_EQ(system.GetMixer().ChannelCount(), 0u);

    sound->SetStartTime(2.5f);
    manager->Play(sound, true);
    EXPECT_GE(sound->GetCurrentTime(), 2.5f);
    // 2.5 seconds are 110250 frames, so the next ramp value is 110251, which wraps to -20821 in 16
    // bits.
    EXPECT_EQ(Hear(1)[0], int16_t(uint16_t(110250 + 1)));
    // The start time only moves forward.
    sound->SetStartTime(0.5f);
    // Applying 0.5 to a sound already past 2.5 seconds must leave its position alone.
    sound->ApplyStartTime();
    EXPECT_GE(sound->GetCurrentTime(), 2.5f);
    EXPECT_FLOAT_EQ(sound->GetPlayTime(), sound->GetCurrentTime());
}

TEST_F(SoundBackEndTest, CopiesLoadTheirOwnFile)
{
    Sound_BASS* original = Make("data\\ramp.wav", true);
    original->SetVolume(0.5f);
    original->SetLoop(true);
    manager->Play(original, true);
    // Made by the system and not by the manager, so the test owns the copy and has to delete it.
    std::unique_ptr<Sound> copy(system.CreateSoundCopy(original));
    auto* copyBass = static_cast<Sound_BASS*>(copy.get());
    // The settings are copied but the loaded file is not: the copy has no handle although the
    // original is playing.
    EXPECT_EQ(copyBass->handle, 0u);
    EXPECT_EQ(copyBass->sample, 1);
    EXPECT_FLOAT_EQ(copy->volume, 0.5f);
    EXPECT_EQ(copy->loop, 1);
    EXPECT_EQ(copy->GetState(), Sound::Stopped);

    ASSERT_TRUE(copy->Play());
    EXPECT_NE(copyBass->handle, original->handle);
    // With a shared handle, stopping the original would silence the copy as well.
    original->Stop();
    EXPECT_EQ(system.GetMixer().IsActive(copyBass->channel), Activity::Playing);
    copy.reset(); // frees only its own handle
    EXPECT_EQ(system.GetMixer().ChannelCount(), 0u);
}

TEST_F(SoundBackEndTest, BadOrMissingFilesStaySilentAndTheGameGoesOn)
{
    struct Case {
        const char* name;
        bool sample;
        const char* logged;
    };
    // A missing file logs nothing when it is streamed but logs a failed open when it is loaded as
    // a sample. A file that is there but damaged logs the same line both ways.
    const Case cases[] = {
        {"data\\missing.wav", false, ""},
        {"data\\missing.wav", true, "Failed to open '"},
        {"data\\bad.wav", false, "Failed to load 'data\\bad.wav' sound file - incorrect format"},
        {"data\\bad.wav", true, "Failed to load 'data\\bad.wav' sound file - incorrect format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.sample ? " sample" : " stream"));
        services.log.ClearNewMessages();
        Sound_BASS* sound = Make(c.name, c.sample);
        EXPECT_FALSE(sound->Play());
        EXPECT_EQ(sound->GetState(), Sound::Stopped);
        if (*c.logged != '\0')
            EXPECT_NE(services.Log().find(c.logged), std::string::npos) << services.Log();
        else
            EXPECT_EQ(services.Log(), "");
        // A sound that failed to play must leave nothing in the mixer that could be heard.
        EXPECT_EQ(Hear(4), (std::vector<int>{0, 0, 0, 0}));
        manager->DestroySound(sound);
    }
}

TEST_F(SoundBackEndTest, FocusLossPausesAndReturnResumesThroughTheMixer)
{
    Sound_BASS* sound = Make("data\\ramp.wav");
    manager->Play(sound, true);
    Hear(10);
    manager->Update(false);
    EXPECT_EQ(system.GetMixer().IsActive(sound->channel), Activity::Paused);
    EXPECT_EQ(Hear(2), (std::vector<int>{0, 0}));
    manager->Update(true);
    // Ten frames were heard before the focus went, so the ramp goes on at 11 and the two silent
    // frames cost nothing.
    EXPECT_EQ(Hear(2), (std::vector<int>{11, 12}));
}

} // namespace

TEST(SoundBackEnd, ADeviceThatCannotBeOpenedIsLoggedWithItsCause)
{
    soundtest::Services services;
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string kept = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    EXPECT_THROW(SoundSystem_BASS system(platform::audio::Output::Device), Error);
    // Puts the variable back as it was, and removes it if it was not set, so later tests in the
    // process see the same environment.
    if (before)
        setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    bool warned = false;
    for (const LogMessage* message : MessageManager::instance->newMessages)
        if (message->kind == VelkorEngine::MessageWarning && message->text.find(L"No sound: the audio system could not start") != std::wstring::npos)
            warned = true;
    EXPECT_TRUE(warned) << "the reason stands between the creation and the shut-down lines";
}
