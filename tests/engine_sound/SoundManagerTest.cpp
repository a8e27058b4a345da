// The sound manager over a recording sound system whose sounds share a fixed
// number of voices.
#include "engine/sound/SoundManager.h"
#include "support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelkorEngine;

namespace {

using FakeSound = testsupport::RecordingSound;

// Sixteen voices unless a test says otherwise.
struct FakeSystem : testsupport::RecordingSoundSystem {
    FakeSystem() { voices = 16; }
};

class SoundManagerTest : public ::testing::Test {
protected:
    // The downcast holds because the manager creates its sounds through the published system,
    // which here is the recording one.
    FakeSound* Make(const std::string& name) { return static_cast<FakeSound*>(manager.CreateSound(name, false, 0)); }

    // Declared before the manager, so it is published when the manager is constructed and outlives
    // it on the way down.
    testsupport::PublishedValue<FakeSystem, VelkorEngine::SoundSystem> system;
    SoundManager manager;
};

TEST_F(SoundManagerTest, HandsTheBufferManagerToTheSystem)
{
    EXPECT_EQ(system.bufferManager, manager.bufferManager.get());
}

TEST_F(SoundManagerTest, SlotIndicesAreReusedLastFreedFirst)
{
    // a, b and c take slots 0, 1 and 2. Freeing b and then a leaves 0 on top of 1, so d gets 0 and
    // e gets 1; f finds no free slot and opens 3.
    FakeSound* a = Make("a");
    FakeSound* b = Make("b");
    FakeSound* c = Make("c");
    EXPECT_EQ(manager.IndexOf(c), 2);
    manager.DestroySound(b);
    manager.DestroySound(a);
    // Destroying null must change nothing: a stray free slot here would shift the indices that
    // follow.
    manager.DestroySound(nullptr);
    EXPECT_EQ(manager.IndexOf(Make("d")), 0);
    EXPECT_EQ(manager.IndexOf(Make("e")), 1);
    EXPECT_EQ(manager.IndexOf(Make("f")), 3);
    EXPECT_EQ(manager.slots.size(), 4u);
    // c stayed alive at the front with index 2, and the later sounds were appended in the order
    // they were made.
    EXPECT_EQ(manager.liveIndices, (std::vector<uint32_t>{2, 0, 1, 3}));
}

TEST_F(SoundManagerTest, RequestsWhileInactiveCarryOutOnlyTheLastOne)
{
    FakeSound* s = Make("s");
    manager.Update(false);
    // Reading the calls also empties the record, so this drops what came before the part under
    // test.
    system.Calls();
    manager.Play(s, true); // inactive: queued even when asked for now
    manager.Stop(s);
    EXPECT_EQ(system.Calls(), "");
    manager.Update(true);
    // The stop replaced the queued play, because a sound has one pending request and the last one
    // wins.
    EXPECT_EQ(system.Calls(), "stop s");
    manager.Update(true);
    EXPECT_EQ(system.Calls(), "") << "the request map is emptied";

    // Pause always waits for the next active update.
    manager.Play(s, true);
    manager.Pause(s);
    EXPECT_EQ(system.Calls(), "play s");
    manager.Update(true);
    EXPECT_EQ(system.Calls(), "pause s");
}

TEST_F(SoundManagerTest, FocusLossPausesOnlyWhatPlaysAndResumesOnlyThat)
{
    FakeSound* playing = Make("playing");
    FakeSound* pausedEarlier = Make("paused");
    manager.Play(playing, true);
    manager.Play(pausedEarlier, true);
    manager.Pause(pausedEarlier);
    manager.Update(true);
    system.Calls();

    manager.Update(false);
    EXPECT_EQ(system.Calls(), "pause playing");
    manager.Update(false);
    EXPECT_EQ(system.Calls(), "");
    manager.Update(true);
    EXPECT_EQ(system.Calls(), "play playing");
    EXPECT_EQ(playing->state, Sound::Playing);
    EXPECT_EQ(pausedEarlier->state, Sound::Paused);
}

TEST_F(SoundManagerTest, OutOfVoicesStopsTheFirstOneShotThatSounds)
{
    system.voices = 3;
    // Never played, so it holds no voice and must be passed over although it comes first in the
    // slots.
    FakeSound* stopped = Make("stopped");
    FakeSound* music = Make("music");
    FakeSound* shot1 = Make("shot1");
    FakeSound* shot2 = Make("shot2");
    FakeSound* extra = Make("extra");
    music->SetLoop(true);
    manager.Play(music, true);
    manager.Play(shot1, true);
    manager.Play(shot2, true);
    system.Calls();

    manager.Play(extra, true);
    // The first try finds all three voices taken. The manager then skips the looping music, stops
    // shot1 and tries once more.
    EXPECT_EQ(system.Calls(), "play extra, stop shot1, play extra");
    EXPECT_EQ(extra->state, Sound::Playing);
    EXPECT_EQ(music->state, Sound::Playing);
    EXPECT_EQ(stopped->state, Sound::Stopped);

    // Only looping sounds left to stop: the play fails and nothing else stops.
    shot2->Stop();
    extra->SetLoop(true);
    // The looping music and extra now fill both voices, so there is no one-shot left to give way.
    system.voices = 2;
    FakeSound* late = Make("late");
    system.Calls();
    manager.Play(late, true);
    EXPECT_EQ(system.Calls(), "play late");
    EXPECT_EQ(late->state, Sound::Stopped);
}

TEST_F(SoundManagerTest, DestroyingASoundDropsItsQueuedRequest)
{
    FakeSound* s = Make("s");
    manager.Update(false);
    manager.Play(s, false);
    manager.DestroySound(s);
    system.Calls();
    manager.Update(true); // would reach the deleted sound otherwise
    EXPECT_EQ(system.Calls(), "");
    EXPECT_TRUE(manager.requests.empty());
}

} // namespace
