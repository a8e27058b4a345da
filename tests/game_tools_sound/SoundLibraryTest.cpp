// The sound catalogue over the real sound manager and a recording sound
// system: loading, the restart guard and copy rotation, fades, group volumes
// and the console variables that keep them.
#include "SoundFixture.h"

#include "engine/core/Errors.h"
#include "engine/core/Math.h"

#include <cmath>
#include <limits>

using namespace soundtest;
using GameTools::SoundLibrary;
using VelkorEngine::Sound;

namespace {

// Nested element names joined by slashes give the sound's name, without the root. An element with
// a file_name is a sound, and its children are not read, so "ignored" never appears. The track
// attribute picks the track and may name a new one, as "weather" does.
const char* const kCatalogue = R"(<audio>
  <sounds>
    <inventory>
      <pick_item file_name="sounds\pick_item.ogg" count="3" memory="1"/>
      <put_item file_name="sounds\put_item.ogg" save_state="1">
        <ignored file_name="sounds\ignored.ogg"/>
      </put_item>
    </inventory>
    <click file_name="sounds\click.ogg" count="2"/>
    <nothing file_name="sounds\nothing.ogg" count="0"/>
  </sounds>
  <music>
    <theme file_name="music\theme.ogg" track="music" loop="1"/>
  </music>
  <ambience file_name="environment\wind.ogg" track="weather" count="x"/>
</audio>)";

// The track must exist, because the group that is found is used without a check.
float TrackVolume(SoundLibrary& library, const char* name)
{
    return library.GetGroup(library.FindGroup(name))->volume;
}

// Adds nothing to the fixture. MakeLibrary loads at once, so a test has to write its catalogue,
// and any saved settings, before calling it.
class SoundLibraryTest : public SoundFixture {};

TEST_F(SoundLibraryTest, LoadsNamedCopiesInDocumentOrderAfterTheGuiSounds)
{
    // The library lists sounds that the manager already holds, under their file names and on the
    // GUI track, but does not own them.
    manager.CreateSound("data\\gui\\button.ogg", true, 0); // a GUI sound made earlier
    WriteCatalogue(kCatalogue);
    SoundLibrary& library = MakeLibrary();

    struct Row {
        const char* name;
        const char* file;
        const char* track;
        bool loop, sample;
        int32_t value;
    };
    // One GUI sound, three copies of pick_item, one of put_item for want of a count, two of click
    // and one theme make eight. memory sets sample, save_state sets value, and "nothing" with its
    // count of 0 leaves no row.
    const Row expected[] = {
        {"data\\gui\\button.ogg", "data\\gui\\button.ogg", "_GUI_SOUNDS", false, true, 0},
        {"sounds/inventory/pick_item", "data\\audio\\sounds\\pick_item.ogg", "sounds", false, true, 0},
        {"sounds/inventory/pick_item", "data\\audio\\sounds\\pick_item.ogg", "sounds", false, true, 0},
        {"sounds/inventory/pick_item", "data\\audio\\sounds\\pick_item.ogg", "sounds", false, true, 0},
        {"sounds/inventory/put_item", "data\\audio\\sounds\\put_item.ogg", "sounds", false, false, 1},
        {"sounds/click", "data\\audio\\sounds\\click.ogg", "sounds", false, false, 0},
        {"sounds/click", "data\\audio\\sounds\\click.ogg", "sounds", false, false, 0},
        {"music/theme", "data\\audio\\music\\theme.ogg", "music", true, false, 0},
    };
    ASSERT_EQ(library.instances.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& instance = *library.instances[i];
        // The cast holds because the fixture's recording system makes the sounds behind the
        // manager.
        auto* sound = static_cast<RecordingSound*>(instance.sound);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(instance.name, expected[i].name);
        EXPECT_EQ(sound->fileName, expected[i].file);
        EXPECT_EQ(library.tracks[instance.track]->name, expected[i].track);
        EXPECT_EQ(instance.loop, expected[i].loop);
        EXPECT_EQ(sound->loop, expected[i].loop);
        EXPECT_EQ(sound->sample, expected[i].sample);
        EXPECT_EQ(sound->value, expected[i].value);
        // No frame has run yet, so the volume is exact. Checks made after an Update need a
        // tolerance, since each Update adds a small random jitter.
        EXPECT_FLOAT_EQ(sound->volume, 0.7f);
    }
    // count "x" reads as 0: no copy, but its new track exists.
    EXPECT_EQ(library.FindSound("ambience"), nullptr);
    // The position in this list is the index that FindGroup returns. The catalogue's own track
    // comes after the five fixed ones, and names are matched by exact case.
    const char* tracks[] = {"_GUI_SOUNDS", "voices", "sounds", "music", "environment", "weather"};
    ASSERT_EQ(library.tracks.size(), std::size(tracks));
    for (std::size_t i = 0; i < std::size(tracks); ++i)
        EXPECT_EQ(library.FindGroup(tracks[i]), static_cast<int32_t>(i));
    EXPECT_EQ(library.FindGroup("Music"), -1);
    EXPECT_EQ(library.guiTrack, 0);

    // The catalogue gives back only its own sounds.
    this->library.reset();
    // The seven catalogue sounds are gone and the button, made before the library, is still alive.
    ASSERT_EQ(manager.liveIndices.size(), 1u);
    EXPECT_EQ(manager.slots[manager.liveIndices[0]]->fileName, "data\\gui\\button.ogg");
}

TEST_F(SoundLibraryTest, LongFileNamesAndHugeCountsAreSafe)
{
    // The full name has to come back below, so a cut anywhere along its 400 characters would show.
    const std::string longName(400, 'a');
    // A count of -1 is not taken as "none": it acts as a huge number and ends at the cap of
    // MaxSoundCopies.
    WriteCatalogue("<audio><long file_name=\"" + longName + ".ogg\"/><many file_name=\"m.ogg\" count=\"-1\"/></audio>");
    SoundLibrary& library = MakeLibrary();
    ASSERT_NE(First("long"), nullptr);
    EXPECT_EQ(First("long")->fileName, "data\\audio\\" + longName + ".ogg");
    EXPECT_EQ(Copies("many").size(), SoundLibrary::MaxSoundCopies);
    EXPECT_EQ(log.Texts(VelkorEngine::MessageWarning).size(), 1u) << "the capped count is reported";
    (void)library;
}

TEST_F(SoundLibraryTest, MissingOrMalformedCatalogueIsFatalWithTheFileErrorText)
{
    struct Case {
        const char* content; // null: no file
        const wchar_t* inMessage;
    };
    // The case without a file comes first, because the files written by the others stay in the
    // folder.
    const Case cases[] = {{nullptr, L"audio.xml"},
                          {"<audio><a file_name=\"x\"></audio>", L"XML format error"},
                          {"<?xml version=\"1.0\"?>\n", L"No document element"}};
    for (const Case& c : cases) {
        if (c.content != nullptr)
            WriteCatalogue(c.content);
        // Built by hand because MakeLibrary would also load. This way only Load runs inside the
        // try, and an error from the constructor cannot pass for the expected one.
        library = std::make_unique<SoundLibrary>(1.0f, 1.0f, 1.0f, 1.0f);
        try {
            library->Load();
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(c.inMessage), std::wstring::npos) << VelkorEngine::ToNarrow(error.message);
        }
        // Without this the next round would build its library while the old one was still alive,
        // since an assignment makes the new object before it drops the old.
        library.reset();
    }
}

TEST_F(SoundLibraryTest, RestartGuardAndCopyRotation)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    // Copies come in creation order, so the index is the number of the copy.
    auto picks = Copies("sounds/inventory/pick_item");
    auto clicks = Copies("sounds/click");

    // Right after the timers start, a copy that never played is not held
    // back by the guard.
    timers.frameTimer->SetTime(0.005);
    timers.lastFrameTime = 0.0;
    library->Play("sounds/inventory/put_item", false, 0.0f);
    Frame(1);
    EXPECT_EQ(First("sounds/inventory/put_item")->plays, 1);

    // Two plays within 0.02 s start one copy; 0.02 s after the first the
    // next copy starts, so both copies sound.
    library->Play("sounds/click", false, 0.0f);
    // The second play comes at 19 ms and is refused. The frame after it adds the last millisecond,
    // so the third play falls exactly on the 20 ms limit and is let through.
    clock.AdvanceMs(19);
    library->Play("sounds/click", false, 0.0f);
    Frame(1);
    EXPECT_EQ(clicks[0]->plays, 1);
    EXPECT_EQ(clicks[1]->plays, 0);
    library->Play("sounds/click", false, 0.0f); // 20 ms after the first
    Frame(1);
    EXPECT_EQ(clicks[1]->plays, 1);
    EXPECT_EQ(clicks[0]->state, Sound::Playing);
    EXPECT_EQ(clicks[1]->state, Sound::Playing);

    // Three copies: always the one started longest ago.
    const int order[] = {0, 1, 2, 0, 1, 2, 0};
    // Each round lasts 30 ms, longer than the guard, so no play is refused. After copies 0, 1 and
    // 2 the fourth play returns to copy 0, which by then was started longest ago.
    for (int expectedCopy : order) {
        int before = picks[expectedCopy]->plays;
        library->Play("sounds/inventory/pick_item", false, 0.0f);
        Frame(30);
        EXPECT_EQ(picks[expectedCopy]->plays, before + 1);
    }
}

TEST_F(SoundLibraryTest, UnknownNamesAndCountZero)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    // A count of 0 leaves no copy, so "sounds/nothing" is as unknown as a name in the wrong case.
    for (const char* name : {"sounds/nothing", "sounds/Click", "missing"}) {
        log.Clear();
        library->Play(name, true, 1.0f);
        // Checked right after Play, so only Play is held to exactly one error; the log is cleared
        // before the next name.
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], L"\nCan't find sound '" + VelkorEngine::ToWide(name) + L"'!!");
        library->Pause(name, false, 0.0f);
        library->Stop(name, true, 1.0f);
        library->SetSoundTime(name, 2.0f);
        EXPECT_EQ(library->GetSoundState(name), SoundLibrary::Stopped);
        EXPECT_EQ(library->GetSoundTime(name), 0.0f);
    }
    EXPECT_EQ(system.Calls(), "");
}

TEST_F(SoundLibraryTest, StateAndTimeComeFromTheFirstCopy)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    auto clicks = Copies("sounds/click");
    clicks[0]->playTime = 1.5f;
    clicks[1]->playTime = 9.0f;
    EXPECT_FLOAT_EQ(library->GetSoundTime("sounds/click"), 1.5f);
    library->SetSoundTime("sounds/click", 2.5f);
    EXPECT_FLOAT_EQ(clicks[0]->startTime, 2.5f);
    // Setting the time reaches the first copy only, just as reading it does.
    EXPECT_FLOAT_EQ(clicks[1]->startTime, 0.0f);
    // Pairs of a sound's own state and the library's number for it. The 7 matches no known state
    // and has to come out as stopped.
    const int32_t states[][2] = {{Sound::Playing, 0}, {Sound::Paused, 1}, {Sound::Stopped, 2}, {7, 2}};
    for (const auto& row : states) {
        clicks[0]->state = row[0];
        EXPECT_EQ(library->GetSoundState("sounds/click"), row[1]);
    }
}

TEST_F(SoundLibraryTest, FadeOutStopEndsStoppedAtFullVolume)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    RecordingSound* theme = First("music/theme");
    library->Play("music/theme", false, 0.0f);
    Frame();
    library->Stop("music/theme", true, 2.0f);
    // Ten frames of 100 ms are half of the 2 s fade, so the volume is 0.7 * 0.5 = 0.35 and the
    // sound still plays. The stop itself waits for the end of the fade.
    for (int i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_EQ(theme->state, Sound::Playing);
    EXPECT_NEAR(theme->volume, 0.7f * 0.5f, 0.002f);
    for (int i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_EQ(theme->state, Sound::Stopped);
    EXPECT_FALSE(library->FindSound("music/theme")->fading);
    // The fade ends at silence, so its factor has to go back to 1; otherwise the next play without
    // a fade would not be heard.
    EXPECT_FLOAT_EQ(library->FindSound("music/theme")->fadeVolume, 1.0f);

    library->Play("music/theme", false, 0.0f);
    Frame();
    EXPECT_EQ(theme->state, Sound::Playing);
    EXPECT_NEAR(theme->volume, 0.7f, 0.001f);
}

TEST_F(SoundLibraryTest, FadeInAndFadeOutPause)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    RecordingSound* theme = First("music/theme");
    library->Play("music/theme", true, 1.0f);
    // Play sets the volume at once, before any frame has run, so the sound cannot start with a
    // moment at full volume.
    EXPECT_NEAR(theme->volume, 0.0f, 0.001f) << "a fade-in starts silent";
    Frame(500);
    EXPECT_NEAR(theme->volume, 0.35f, 0.002f);
    Frame(500);
    EXPECT_NEAR(theme->volume, 0.7f, 0.001f);
    EXPECT_FALSE(library->FindSound("music/theme")->fading);

    // Reading the calls also clears them, so the check below sees only what the pause causes.
    system.Calls();
    library->Pause("music/theme", true, 1.0f);
    Frame(500);
    EXPECT_EQ(theme->state, Sound::Playing);
    Frame(500);
    // The library ends the fade early in the frame and the manager updates last, so the pause
    // reaches the sound system in that same frame, and only once.
    EXPECT_EQ(system.Calls(), "pause data\\audio\\music\\theme.ogg");
    EXPECT_EQ(theme->state, Sound::Paused);
    EXPECT_FLOAT_EQ(library->FindSound("music/theme")->fadeVolume, 1.0f);

    // Without a fade the pause waits for the sound manager's next update.
    library->Play("music/theme", false, 0.0f);
    Frame();
    library->Pause("music/theme", false, 0.0f);
    EXPECT_EQ(theme->state, Sound::Playing);
    manager.Update(true);
    EXPECT_EQ(theme->state, Sound::Paused);
}

TEST_F(SoundLibraryTest, FadesNeverTurnStoppedSoundsIntoPausedOnes)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    RecordingSound* theme = First("music/theme");
    library->Play("music/theme", false, 0.0f);
    Frame();

    // The sound ends by itself while it fades out towards a pause.
    library->Pause("music/theme", true, 1.0f);
    Frame(500);
    // Set directly, as when a sound reaches its end. The next frame brings the fade to 1.1 s, past
    // its end, where the pause it was heading for must be dropped.
    theme->state = Sound::Stopped;
    Frame(600);
    EXPECT_EQ(theme->state, Sound::Stopped);

    // A plain stop ends a running fade: nothing is paused later and the next
    // play is at full volume.
    library->Play("music/theme", false, 0.0f);
    Frame();
    library->Pause("music/theme", true, 1.0f);
    Frame(500);
    library->Stop("music/theme", false, 0.0f);
    // The fade had 0.5 s left when the stop came. One more second gives a leftover pause ample
    // time to show itself.
    for (int i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_EQ(theme->state, Sound::Stopped);
    library->Play("music/theme", false, 0.0f);
    Frame();
    EXPECT_NEAR(theme->volume, 0.7f, 0.001f);
}

TEST_F(SoundLibraryTest, FadeTimeZeroCompletesAtTheNextUpdateWithoutNaN)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    RecordingSound* theme = First("music/theme");
    library->Play("music/theme", true, 0.0f);
    library->FadeGroupVolume("music", 0.5f, 0.0f);
    // No time passed and the fade has no length, so elapsed time divided by duration would be 0 /
    // 0, which is not a number. Both fades have to jump to their targets instead: 0.7 * 0.5 =
    // 0.35.
    timers.frameTime = 0.0f; // a frame in which time stood still
    library->Update();
    EXPECT_FALSE(library->FindSound("music/theme")->fading);
    EXPECT_FLOAT_EQ(library->GetGroup(library->FindGroup("music"))->fadeMultiplier, 0.5f);
    EXPECT_NEAR(theme->volume, 0.35f, 0.001f);
}

TEST_F(SoundLibraryTest, GroupFadeScalesEveryCopyOfTheTrack)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary(1.0f);
    RecordingSound* theme = First("music/theme");
    RecordingSound* click = First("sounds/click");
    // Halfway from 1.0 to 0.2 the factor is 0.6. The second frame brings the time to 1.1 s, where
    // a fade that ran on past its end would give 0.12, so the 0.2 shows that it stops at the
    // target.
    library->FadeGroupVolume("music", 0.2f, 1.0f);
    library->FadeGroupVolume("nowhere", 0.2f, 1.0f);
    Frame(500);
    EXPECT_NEAR(theme->volume, 0.6f, 0.002f);
    Frame(600);
    EXPECT_NEAR(theme->volume, 0.2f, 0.001f);
    EXPECT_NEAR(click->volume, 1.0f, 0.001f);
    EXPECT_FLOAT_EQ(TrackVolume(*library, "music"), 1.0f) << "the fade leaves the player's volume alone";

    // Each sound also has a multiplier of its own, which scales its volume on top of the group's.
    library->FindSound("sounds/click")->groupMultiplier = 0.5f;
    Frame();
    EXPECT_NEAR(click->volume, 0.5f, 0.001f);
}

TEST_F(SoundLibraryTest, ApplyVolumeDrawsOneJitterPerCopyAndFrame)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary(0.5f);
    const std::size_t copies = library->instances.size();
    // Only the clock and the timers move here. A whole frame would update the library too, and its
    // draws would come before the seed is set.
    clock.AdvanceMs(100);
    timers.Update();
    VelkorEngine::SetRandomSeed(VelkorEngine::kRandomEngineSeed);
    library->Update();
    // The first draw after seeding with 1235 is 14070.
    float jitter = (14070.0f / 32767.0f * 2.0f - 1.0f) * 0.0005f;
    // In numbers: 14070 / 32767 is about 0.4294, doubled and less 1 it is -0.1412, and times
    // 0.0005 about -0.00007, so the volume is near 0.49993. The first copy gets the first draw.
    EXPECT_FLOAT_EQ(library->instances[0]->sound->volume, 0.5f + jitter);
    VelkorEngine::SetRandomSeed(VelkorEngine::kRandomEngineSeed);
    // Draws once for each of the seven copies and keeps the seed that results. If the Update below
    // ends on the same seed, it made just as many draws.
    for (std::size_t i = 0; i < copies; ++i)
        VelkorEngine::RandomDraw();
    uint32_t expectedSeed = VelkorEngine::GetRandomSeed();
    VelkorEngine::SetRandomSeed(VelkorEngine::kRandomEngineSeed);
    library->Update();
    EXPECT_EQ(VelkorEngine::GetRandomSeed(), expectedSeed);
}

TEST_F(SoundLibraryTest, GroupVolumesAreClamped)
{
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with everything, so a clamp made only of comparisons could let it
    // through; it has to become 0.
    const float cases[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {nan, 0.0f}};
    for (const auto& row : cases) {
        library->SetGroupVolume("music", row[0]);
        EXPECT_FLOAT_EQ(TrackVolume(*library, "music"), row[1]) << row[0];
    }
    library->SetGroupVolume("nowhere", 0.5f);
    // Setting an unknown group must not create it.
    EXPECT_EQ(library->FindGroup("nowhere"), -1);
}

TEST_F(SoundLibraryTest, ConsoleVariablesFollowTheGroups)
{
    // A value saved in the configuration file replaces the default.
    WriteFile("Game.ini", "g_music_volume 0.500000\r\ng_voice_volume 3.0\r\ng_environment_volume nan\r\n");
    // The saved values have to be known before the library is made, because its groups take them
    // as their starting volumes.
    config->Load();
    WriteCatalogue(kCatalogue);
    // Cleared so that the warnings searched below come only from making the library.
    log.Clear();
    MakeLibrary();
    EXPECT_FLOAT_EQ(TrackVolume(*library, "music"), 0.5f);
    EXPECT_FLOAT_EQ(TrackVolume(*library, "voices"), 1.0f) << "a file value is held within range";
    EXPECT_FLOAT_EQ(TrackVolume(*library, "environment"), 0.7f) << "not a number: the default";
    // Each correction is logged under its setting's name.
    for (const wchar_t* corrected : {L"'g_voice_volume'", L"'g_environment_volume'"}) {
        // The order of the warnings does not matter: the flag stays set once a text contains the
        // quoted name.
        bool logged = false;
        for (const std::wstring& text : log.Texts(VelkorEngine::MessageWarning))
            logged = logged || text.find(corrected) != std::wstring::npos;
        EXPECT_TRUE(logged) << VelkorEngine::WideToUtf8(corrected);
    }
    // And so is a value set later, from the console.
    log.Clear();
    config->SetValueText("g_music_volume", "1e30");
    // The correction is written back to the setting, so the console shows the volume in use and
    // not the number typed.
    EXPECT_EQ(config->GetValueText("g_music_volume"), "1.000000");
    EXPECT_EQ(log.Texts(VelkorEngine::MessageWarning).size(), 1u);
    config->SetValueText("g_music_volume", "0.5");
    EXPECT_FLOAT_EQ(TrackVolume(*library, "sounds"), 0.7f);
    EXPECT_FLOAT_EQ(library->GetGroup(library->guiTrack)->volume, 0.7f) << "GUI sounds follow the sound volume";
    for (const char* name : {"g_music_volume", "g_environment_volume", "g_sound_volume", "g_voice_volume"}) {
        const VelkorEngine::ConfigVariable* variable = config->Find(name);
        ASSERT_NE(variable, nullptr) << name;
        EXPECT_EQ(variable->type, VelkorEngine::ConfigFloat);
        EXPECT_TRUE(variable->saved);
        EXPECT_FALSE(variable->watch);
        // The default is the volume given to the constructor, even for music, which stands at 0.5
        // by now.
        EXPECT_EQ(variable->defaultText, "0.700000");
    }

    library->SetGroupVolume("sounds", 0.3f);
    Frame();
    EXPECT_EQ(config->GetValueText("g_sound_volume"), "0.300000");
    // The voice setting holds the corrected 1.0 and not the 3.0 from the file.
    EXPECT_EQ(config->GetValueText("g_voice_volume"), "1.000000");
    // The sounds group is at 0.3 by now, so the getters must not be used to read the current
    // volume.
    EXPECT_FLOAT_EQ(library->GetSoundVolume(), 0.7f) << "the getters give the defaults";
    EXPECT_FLOAT_EQ(library->GetMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(library->GetEnvironmentVolume(), 0.7f);
    EXPECT_FLOAT_EQ(library->GetVoiceVolume(), 0.7f);

    // Gone with the catalogue, the values stay for the configuration file.
    library.reset();
    // The variables outlive the library: it lets go of them when it is destroyed, and the
    // configuration still holds their last text to save.
    EXPECT_TRUE(config->Find("g_sound_volume")->detached);
    config->Save();
    const std::string text = folder.Read("Game.ini");
    EXPECT_NE(text.find("g_sound_volume 0.300000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("g_music_volume 0.500000\r\n"), std::string::npos) << text;
}

TEST_F(SoundLibraryTest, WithoutASoundManagerEverythingIsSilent)
{
    // Takes the sound manager away until the end of the test. The library is declared after it and
    // so is destroyed first, while the manager is still away.
    testsupport::Withdrawn<VelkorEngine::SoundManager> noManager;
    WriteFile("Game.ini", "g_voice_volume 0.250000\r\n");
    config->Load();
    log.Clear();
    // Not even a missing catalogue is noticed.
    SoundLibrary library(0.7f, 0.6f, 0.7f, 0.7f);
    // No catalogue was written, which is fatal when a manager exists; here Load has to return
    // without looking for it.
    library.Load();
    library.AddSound(2, "sounds", "a", "data\\audio\\a.ogg", false, false, false);
    library.Play("a", true, 1.0f);
    library.Pause("a", true, 1.0f);
    library.Stop("a", false, 0.0f);
    library.SetGroupVolume("music", 0.2f);
    library.Update();
    EXPECT_TRUE(library.instances.empty());
    EXPECT_EQ(library.GetSoundState("a"), SoundLibrary::Stopped);
    EXPECT_EQ(library.GetSoundTime("a"), 0.0f);
    EXPECT_FLOAT_EQ(library.GetMusicVolume(), 0.7f);
    // No message of any kind is allowed, so even a play of an unknown name, an error elsewhere,
    // has to stay quiet.
    for (const auto* message : log.log.newMessages)
        ADD_FAILURE() << VelkorEngine::ToNarrow(message->text);
    EXPECT_TRUE(system.sounds.empty());

    // The volumes are settings all the same: the groups start at the saved
    // and given values, a set volume holds and reaches the configuration file.
    EXPECT_FLOAT_EQ(TrackVolume(library, "voices"), 0.25f);
    EXPECT_FLOAT_EQ(TrackVolume(library, "sounds"), 0.6f);
    EXPECT_FLOAT_EQ(TrackVolume(library, "music"), 0.2f);
    // The range is enforced here as well: 1.5 is held at 1.0, in the group and in the setting.
    library.SetGroupVolume("environment", 1.5f);
    library.Update();
    EXPECT_FLOAT_EQ(TrackVolume(library, "environment"), 1.0f);
    EXPECT_EQ(config->GetValueText("g_music_volume"), "0.200000");
    EXPECT_EQ(config->GetValueText("g_environment_volume"), "1.000000");
    config->Save();
    const std::string text = folder.Read("Game.ini");
    // The file must hold the volume set in this test as well as the voice volume that was loaded
    // and never changed.
    EXPECT_NE(text.find("g_music_volume 0.200000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("g_voice_volume 0.250000\r\n"), std::string::npos) << text;
}

} // namespace
