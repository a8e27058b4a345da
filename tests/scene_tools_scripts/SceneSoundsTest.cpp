// Scene sounds over the catalogue on a recording sound system: what pausing
// and muting allow, the one-frame "complete", stops with a fade, groups, and
// the saved state.
#include "SceneFixture.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "scene_tools/player/SceneSoundManager.h"

using namespace scenetest;
using SceneTools::SceneSoundManager;
using SceneTools::SceneSoundManagerState;
using VelkorEngine::Sound;

namespace {

// The sound manager of a scene is driven directly here, without a scene or script, and plays
// through the library onto the recording system. State tells what the sound itself does and Flags
// what the manager would answer a script; the two can differ, as for a sound paused by a mute that
// still counts as playing. Time moves only through Step, 100 ms a frame, so fades are counted in
// frames, and a test ends a sound by setting its state by hand. Step updates the manager before
// the script's calls, so Update first meets their effect in the next frame.
class SceneSounds : public SceneFixture {
protected:
    // One frame in the game's order: the catalogue, then the scene (its
    // sounds first, then what its scripts do), then the sound manager.
    template <class F>
    void Step(F scripts)
    {
        Frame(100, [&] {
            sounds.Update();
            scripts();
        });
    }
    void Step()
    {
        Step([] {});
    }
    int32_t State(const std::string& name) { return First(name)->state; }
    // The two answers are shown side by side because both can hold at once, as "playing,complete"
    // during a stop with a fade.
    std::string Flags(const std::string& name)
    {
        return std::string(sounds.IsPlayingSound(name) ? "playing" : "-") + "," +
               (sounds.IsSoundComplete(name) ? "complete" : "-");
    }

    // Built after the fixture's base, which makes the library, and destroyed before it, so the
    // pointer stays valid for the manager's whole life.
    SceneSoundManager sounds{library.get()};
};

TEST_F(SceneSounds, NothingStartsOrIsRecordedWhilePausedOrMuted)
{
    // A Play that comes while paused is dropped, not kept for later: the resume starts nothing,
    // and the same holds for the Play into muted group 1.
    sounds.Pause(true);
    sounds.Play("sfx/ding", 0);
    sounds.Pause(false);
    sounds.MuteSoundsGroup(1, true);
    sounds.Play("sfx/ding", 1);
    Step();
    EXPECT_TRUE(sounds.sounds.empty());
    EXPECT_EQ(system.Calls(), "");
    // Group 0 is not muted, so the same sound now starts, and the single recorded call shows that
    // the two earlier requests left nothing behind.
    Step([&] { sounds.Play("sfx/ding", 0); });
    Step();
    EXPECT_EQ(system.Calls(), "play data\\audio\\ding.ogg");
    EXPECT_EQ(Flags("sfx/ding"), "playing,-");
}

TEST_F(SceneSounds, WithoutALibraryEverythingIsQuietAndFalse)
{
    SceneSoundManager none(nullptr);
    none.Play("sfx/ding", 0);
    // Without a library even the mute is not noted, so the group list stays empty.
    none.MuteSoundsGroup(2, true);
    none.Update();
    EXPECT_TRUE(none.sounds.empty());
    EXPECT_TRUE(none.groups.empty());
    EXPECT_FALSE(none.IsPlayingSound("sfx/ding"));
}

TEST_F(SceneSounds, OneShotIsCompleteForExactlyOneFrame)
{
    Step([&] { sounds.Play("sfx/ding", 0); });
    Step();
    EXPECT_EQ(Flags("sfx/ding"), "playing,-");
    First("sfx/ding")->state = Sound::Stopped; // the sound ends by itself
    Step();
    EXPECT_EQ(Flags("sfx/ding"), "-,complete");
    // The flag lasts from one Update to the next; the frame after this one shows that it does not
    // come back.
    Step();
    EXPECT_EQ(Flags("sfx/ding"), "-,-");
    Step();
    EXPECT_EQ(Flags("sfx/ding"), "-,-");
}

TEST_F(SceneSounds, StopWithFadeReportsPlayingWhileTheFadeRunsAndCompleteAfter)
{
    Step([&] { sounds.Play("sfx/hum", 0); });
    // A fade of 0.3 s takes three frames of 100 ms. The sound is still heard in the first two, so
    // they read "playing,complete"; the third ends the fade and leaves "-,complete"; the fourth
    // clears the flag.
    Step([&] { sounds.Stop("sfx/hum", 0.3f); });
    EXPECT_EQ(Flags("sfx/hum"), "-,complete");
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        Step();
        seen.push_back(Flags("sfx/hum"));
    }
    // Playing again while the catalogue fades it, then stopped, then no
    // longer complete one frame later.
    const std::vector<std::string> expected = {"playing,complete", "playing,complete", "-,complete", "-,-",
                                               "-,-", "-,-", "-,-", "-,-"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(State("sfx/hum"), Sound::Stopped);
}

TEST_F(SceneSounds, MutingAGroupFadesItIntoPauseAndLeavesOtherGroupsAlone)
{
    Step([&] {
        sounds.Play("sfx/hum", 2);
        sounds.Play("sfx/tape", 3);
    });
    Step([&] { sounds.MuteSoundsGroup(2, true); });
    EXPECT_TRUE(library->FindSound("sfx/hum")->pauseAtFadeEnd);
    EXPECT_FLOAT_EQ(library->FindSound("sfx/hum")->fadeDuration, 0.5f);
    // Six frames make 0.6 s, enough for the 0.5 s fade to end and pause the sound.
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_EQ(State("sfx/hum"), Sound::Paused);
    EXPECT_EQ(State("sfx/tape"), Sound::Playing);
    EXPECT_EQ(Flags("sfx/hum"), "playing,-"); // paused by the mute, still the scene's playing sound
    Step([&] { sounds.MuteSoundsGroup(2, false); });
    // Unmuting starts the sound again within the same frame, with no wait for a later Update.
    EXPECT_EQ(State("sfx/hum"), Sound::Playing);
    EXPECT_EQ(State("sfx/tape"), Sound::Playing);
}

TEST_F(SceneSounds, PauseAndResumeSkipTheSoundsOfMutedGroups)
{
    Step([&] {
        sounds.Play("sfx/hum", 2);
        sounds.Play("sfx/tape", 3);
    });
    Step([&] { sounds.MuteSoundsGroup(2, true); });
    for (int i = 0; i < 6; ++i)
        Step();
    // Reading the calls also empties the record. Without this the starts of both sounds and the
    // pause from the mute would show up in the next check.
    system.Calls();
    Step([&] { sounds.Pause(true); });
    EXPECT_EQ(system.Calls(), "pause data\\audio\\tape.ogg"); // at once, no fade
    EXPECT_EQ(State("sfx/tape"), Sound::Paused);
    Step([&] { sounds.Pause(false); });
    EXPECT_EQ(State("sfx/tape"), Sound::Playing);
    EXPECT_EQ(State("sfx/hum"), Sound::Paused); // the muted group stays silent
    sounds.Pause(false);                        // no change: nothing happens
    Step();
    // Holds one play only, from the resume: the hum was left alone and the repeated Pause(false)
    // added nothing.
    EXPECT_EQ(system.Calls(), "play data\\audio\\tape.ogg");
}

TEST_F(SceneSounds, GroupMultiplierSetBeforeAnySoundReachesEveryCopyPlayedLater)
{
    // The group has no sounds yet, so the manager must remember the multiplier and apply it at
    // Play. The loop below then finds 0.5 on both copies of the bell, while the ding in group 0
    // keeps 1.0.
    sounds.SetSoundsGroupVolumeMultiplier(4, 0.5f);
    sounds.Play("sfx/bell", 4);
    sounds.Play("sfx/ding", 0);
    for (const auto& instance : library->instances)
        EXPECT_FLOAT_EQ(instance->groupMultiplier, instance->name == "sfx/bell" ? 0.5f : 1.0f) << instance->name;
    // A later change reaches a sound already started, at once and without a frame in between.
    sounds.SetSoundsGroupVolumeMultiplier(4, 0.75f);
    EXPECT_FLOAT_EQ(library->FindSound("sfx/bell")->groupMultiplier, 0.75f);
}

TEST_F(SceneSounds, SavedStateKeepsLoopsAndResumesSaveStateSoundsAtTheirPosition)
{
    Step([&] {
        sounds.Play("sfx/hum", 1);
        sounds.Play("sfx/tape", 2);
        sounds.Play("sfx/ding", 0);
    });
    Step([&] { sounds.MuteSoundsGroup(5, true); });
    // Both loops get a position, but only the tape has save_state in the catalogue: it is saved
    // with 2.5, while the 7.0 of the hum is saved as 0.
    First("sfx/tape")->playTime = 2.5f;
    First("sfx/hum")->playTime = 7.0f;

    SceneSoundManagerState saved;
    sounds.SaveState(saved);
    ASSERT_EQ(saved.sounds.size(), 2u); // the one-shot is not kept
    EXPECT_EQ(saved.sounds[0].name, "sfx/hum");
    EXPECT_EQ(saved.sounds[0].group, 1);
    EXPECT_FLOAT_EQ(saved.sounds[0].position, 0.0f);
    EXPECT_EQ(saved.sounds[1].name, "sfx/tape");
    EXPECT_FLOAT_EQ(saved.sounds[1].position, 2.5f);
    EXPECT_EQ(saved.mutedGroups, std::vector<int32_t>{5});

    // Through the file form and back.
    const std::string path = folder.File("sounds.bin");
    {
        VelkorEngine::FileBinary file(VelkorEngine::ToWide(path), true, 0, false);
        saved.Write(file);
        file.Commit();
    }
    // The block above has closed the file by now, so its whole content can be read back.
    const std::string bytes = testsupport::TempFolder::ReadFile(path);
    // count, "sfx/hum" and "sfx/tape" with count byte, zero, group and position,
    // one muted group, the flag
    EXPECT_EQ(bytes.size(), 4u + (1 + 8 + 8) + (1 + 9 + 8) + 4 + 4 + 1);
    auto file = VelkorEngine::FileBinary::FromMemory(L"sounds.bin", bytes.data(), bytes.size());
    SceneSoundManagerState read;
    read.Read(*file);
    ASSERT_EQ(read.sounds.size(), 2u);
    EXPECT_EQ(read.sounds[1].name, "sfx/tape");
    EXPECT_EQ(read.sounds[1].group, 2);
    EXPECT_EQ(read.mutedGroups, std::vector<int32_t>{5});

    // Everything is stopped first, so a sound found playing below can only have been started by
    // LoadState.
    for (soundtest::RecordingSound* sound : system.sounds)
        sound->state = Sound::Stopped;
    SceneSoundManager restored(library.get());
    Step([&] { restored.LoadState(read); });
    EXPECT_EQ(State("sfx/hum"), Sound::Playing);
    EXPECT_EQ(State("sfx/tape"), Sound::Playing);
    EXPECT_FLOAT_EQ(First("sfx/tape")->startTime, 2.5f);
    EXPECT_FLOAT_EQ(First("sfx/hum")->startTime, 0.0f); // from the start
    EXPECT_TRUE(restored.groups.at(5).muted);
    EXPECT_EQ(restored.sounds.count("sfx/ding"), 0u);
}

TEST_F(SceneSounds, DamagedStateRecordIsAFileErrorAndChangesNothing)
{
    SceneSoundManagerState state;
    // An entry from before the reads. It has to outlive all four records, which a Read that filled
    // the state as it went along would not allow.
    state.sounds.push_back({"kept", 1, 0.0f});
    // clang-format off
    const std::vector<std::string> records = {
        std::string("\xff\xff\xff\x7f", 4),                          // a count no file can hold
        std::string("\x01\0\0\0\x03" "ab", 7),                          // a name cut short
        std::string("\x00\0\0\0\xff\xff\xff\xff\0", 9),              // too many muted groups
        std::string("\x00\0\0\0\x01\0\0\0\x02\0\0\0", 12),           // the flag missing
    };
    // clang-format on
    for (const std::string& bytes : records) {
        // The size is passed along because the records contain zero bytes, at which a plain C
        // string would end.
        auto file = VelkorEngine::FileBinary::FromMemory(L"bad.bin", bytes.data(), bytes.size());
        EXPECT_THROW(state.Read(*file), VelkorEngine::FileError);
        ASSERT_EQ(state.sounds.size(), 1u);
        EXPECT_EQ(state.sounds[0].name, "kept");
    }
}

TEST_F(SceneSounds, DestructionFadesOutEverySoundTheSceneStarted)
{
    {
        // The inner block ends the manager's life before the checks, while the library lives on to
        // carry out the fades.
        SceneSoundManager scene(library.get());
        Step([&] {
            scene.Play("sfx/hum", 0);
            scene.Play("sfx/tape", 3);
        });
    }
    // The sounds are in groups 0 and 3, so the fade-out of 1.2 s is not limited to one group.
    for (const char* name : {"sfx/hum", "sfx/tape"}) {
        EXPECT_TRUE(library->FindSound(name)->stopAtFadeEnd) << name;
        EXPECT_FLOAT_EQ(library->FindSound(name)->fadeDuration, 1.2f) << name;
    }
}

} // namespace
