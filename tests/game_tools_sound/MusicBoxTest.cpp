// Music playlists over the sound catalogue: play orders, silences, the
// seeded shuffle and the cross-fades of the music box.
#include "SoundFixture.h"

#include "engine/core/Errors.h"
#include "engine/core/Math.h"
#include "game_tools/sound/MusicBox.h"

#include <cstdlib>

using namespace soundtest;
using GameTools::MusicBox;
using GameTools::PlaylistPlayer;
using VelkorEngine::Sound;

namespace {

// The element path gives each sound its name, so these load as music/a, music/b and music/c, the
// keys that the playlists and the helpers below use. None has a count and each gets one copy, so
// First and Instance speak of the same sound.
const char* const kCatalogue = R"(<audio><music>
  <a file_name="a.ogg" track="music"/><b file_name="b.ogg" track="music"/><c file_name="c.ogg" track="music"/>
</music></audio>)";

// Each playlist sets up one case. "once" has no play_mode and so falls back to playing its first
// entry only, "empty" holds nothing but an element that is no entry, and "missing" starts with a
// track that the catalogue lacks.
const char* const kPlaylists = R"(<playlists>
  <playlist name="loop" play_mode="loop"><track music="music/a"/><track music="music/b"/><track music="music/c"/></playlist>
  <playlist name="once"><track music="music/a"/><track music="music/b"/></playlist>
  <playlist name="shuffle" play_mode="shuffle"><track music="music/a"/><track music="music/b"/><track music="music/c"/></playlist>
  <playlist name="single" play_mode="shuffle"><track music="music/b"/></playlist>
  <playlist name="lead_in" play_mode="loop" insert_silence="2.5"><track music="music/a"/><track music="music/b"/></playlist>
  <playlist name="gap" play_mode="loop"><silence duration="4"/><track music="music/c"/></playlist>
  <playlist name="empty" play_mode="loop"><comment text="not an entry"/></playlist>
  <playlist name="missing" play_mode="loop"><track music="music/none"/><track music="music/a"/></playlist>
</playlists>)";

// Drives a music box through whole frames. In a Step the playlist is updated after the library and
// before the sound manager, so a track it starts is playing by the end of that frame, while a fade
// it begins first moves on in the next one.
class MusicBoxTest : public SoundFixture {
protected:
    // The order matters: the catalogue must be on disk before MakeLibrary loads it, and the
    // library must exist before its pointer goes to the box. Full volume 1.0 keeps the group
    // volumes from scaling anything.
    MusicBox& MakeBox(const std::string& playlists = kPlaylists)
    {
        WriteCatalogue(kCatalogue);
        MakeLibrary(1.0f);
        WriteFile("data/audio/playlists.xml", playlists);
        box = std::make_unique<MusicBox>(library.get());
        box->Load();
        return *box;
    }
    // A frame in which the current playlist moves on.
    void Step(uint64_t ms = 100)
    {
        Frame(ms, [this] {
            // No playlist is current until one has been chosen, so a frame without one must still
            // run.
            if (PlaylistPlayer* current = box->GetCurrentPlaylist())
                current->Update();
        });
    }
    // Which of a, b, c sound now ("" when none).
    std::string Sounding()
    {
        // The names are tried in a fixed order, so two tracks that overlap read "ab" whichever
        // began first. Only the state counts: a track at the silent start of its fade-in is
        // listed, a paused one is not.
        std::string out;
        for (const char* name : {"a", "b", "c"})
            if (First(std::string("music/") + name)->state == Sound::Playing)
                out += name;
        return out;
    }
    // The music box is driven by a screen in the middle of a frame; the
    // sound manager carries the requests out later in the same frame.
    void Switch(const std::string& name, bool pauseOld, bool immediate)
    {
        // The clock stands still here, so fades that two switches in a row begin start at the same
        // moment.
        box->PlayPlaylist(name, pauseOld, immediate);
        manager.Update(true);
    }
    // Sets the state directly, as if the track had run out by itself. No stop request passes
    // through the library, so no fade begins, and the playlist learns of the end only in its next
    // Update.
    void End(const char* name) { First(std::string("music/") + name)->state = Sound::Stopped; }
    GameTools::SoundInstance& Instance(const char* name) { return *library->FindSound(std::string("music/") + name); }

    // Members of the derived class are destroyed before those of the base, so the box is gone
    // before the library whose raw pointer it was given.
    std::unique_ptr<MusicBox> box;
};

TEST_F(MusicBoxTest, ReadsModesSilencesAndEntries)
{
    // The modes are matched by exact case, so "Loop" falls back to the first entry only, and a
    // silence of 0 seconds counts as no lead-in.
    MakeBox(R"(<playlists>
      <p name="l" play_mode="loop" insert_silence="1.5"><track music="x"/><silence duration="2"/><other/></p>
      <p name="s" play_mode="shuffle" insert_silence="0"/>
      <p name="o" play_mode="once"/>
      <p name="L" play_mode="Loop"><track/><silence/><track music="y"/></p>
      <p name="n"/>
    </playlists>)");
    struct Row {
        const char* name;
        int32_t mode;
        bool leadIn;
        std::size_t entries;
    };
    // Entries count only what could be used: "l" keeps its track and its silence but not the
    // unknown element, and "L" keeps one of three, the track y.
    const Row rows[] = {{"l", PlaylistPlayer::Loop, true, 2},
                        {"s", PlaylistPlayer::Shuffle, false, 0},
                        {"o", PlaylistPlayer::FirstEntryOnly, false, 0},
                        {"L", PlaylistPlayer::FirstEntryOnly, false, 1},
                        {"n", PlaylistPlayer::FirstEntryOnly, false, 0}};
    for (const Row& row : rows) {
        PlaylistPlayer* player = box->FindPlaylist(row.name);
        ASSERT_NE(player, nullptr) << row.name;
        EXPECT_EQ(player->name, row.name);
        EXPECT_EQ(player->playMode, row.mode) << row.name;
        EXPECT_EQ(player->hasLeadIn, row.leadIn) << row.name;
        EXPECT_EQ(player->entries.size(), row.entries) << row.name;
        EXPECT_EQ(player->empty, row.entries == 0) << row.name;
        EXPECT_EQ(player->playState, PlaylistPlayer::Stopped);
    }
    const PlaylistPlayer& l = *box->FindPlaylist("l");
    EXPECT_FLOAT_EQ(l.leadInDuration, 1.5f);
    EXPECT_FALSE(l.entries[0].isSilence);
    EXPECT_EQ(l.entries[0].soundName, "x");
    EXPECT_TRUE(l.entries[1].isSilence);
    EXPECT_FLOAT_EQ(l.entries[1].duration, 2.0f);
    EXPECT_EQ(box->FindPlaylist("L")->entries[0].soundName, "y");
    // The exact count also shows that the unknown element and the unmatched mode "Loop" pass
    // without a warning.
    EXPECT_EQ(log.Texts(VelkorEngine::MessageWarning).size(), 2u) << "the entry without music and the silence without duration";
}

TEST_F(MusicBoxTest, FileErrorsAreFatal)
{
    struct Case {
        const char* playlists; // null: no file
        const wchar_t* message;
    };
    // The case without a file has to come first, since a file written by a later case stays in the
    // folder. Where no message is given, the error only has to name playlists.xml.
    const Case cases[] = {
        {nullptr, nullptr},
        {"<playlists><p name=\"x\"></playlists>", nullptr},
        {"<!-- no playlists -->", nullptr},
        {"<playlists><p name=\"x\"/><p name=\"x\"/></playlists>", L"MusicBox: Playlist with name 'x' is already exist!"},
    };
    WriteCatalogue(kCatalogue);
    MakeLibrary();
    for (const Case& c : cases) {
        if (c.playlists != nullptr)
            WriteFile("data/audio/playlists.xml", c.playlists);
        // A new box for each case, so that no playlist read earlier can clash with a name in the
        // next file.
        MusicBox musicBox(library.get());
        try {
            musicBox.Load();
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& error) {
            if (c.message != nullptr)
                EXPECT_EQ(error.message, c.message);
            else
                EXPECT_NE(error.message.find(L"playlists.xml"), std::wstring::npos);
        }
    }
}

TEST_F(MusicBoxTest, LoopPlaysInOrderWithChangeFades)
{
    MakeBox();
    Switch("loop", false, true);
    Step();
    EXPECT_EQ(Sounding(), "a");
    // Starting from a, the fourth entry shows the wrap: b, c, then a again, then b.
    const char* order[] = {"b", "c", "a", "b"};
    const char* previous = "a";
    for (const char* next : order) {
        End(previous);
        Step(); // the playlist sees the end and starts the next entry
        EXPECT_EQ(Sounding(), next);
        // The new entry fades in over 3 s from silence even though the track before it has already
        // ended and there is nothing to cross.
        EXPECT_TRUE(Instance(next).fading);
        EXPECT_FLOAT_EQ(Instance(next).fadeDuration, 3.0f);
        EXPECT_FLOAT_EQ(Instance(next).fadeFrom, 0.0f);
        previous = next;
    }
}

TEST_F(MusicBoxTest, NextFadesOutATrackThatStillPlays)
{
    MakeBox();
    Switch("loop", false, true);
    Step();
    // Next is called outside a frame, so the manager has to be updated by hand to carry out its
    // requests.
    box->GetCurrentPlaylist()->Next();
    manager.Update(true);
    EXPECT_TRUE(Instance("a").stopAtFadeEnd);
    EXPECT_FLOAT_EQ(Instance("a").fadeDuration, 3.0f);
    // 31 frames of 100 ms make 3.1 s, one frame more than the 3 s fade needs. By then a has
    // stopped and b is left alone; before that both would be listed.
    for (int i = 0; i < 31; ++i)
        Step();
    EXPECT_EQ(Sounding(), "b");
}

TEST_F(MusicBoxTest, FirstEntryOnlyStopsAfterItsEntry)
{
    MakeBox();
    Switch("once", false, true);
    Step();
    EXPECT_EQ(Sounding(), "a");
    End("a");
    // The first frame lets the playlist see that a has ended. The second shows that b, the next
    // entry in the list, does not start late.
    Step();
    Step();
    EXPECT_EQ(Sounding(), "");
    EXPECT_EQ(box->GetCurrentPlaylist()->playState, PlaylistPlayer::Stopped);
    EXPECT_EQ(box->GetCurrentPlaylist()->currentIndex, 0u);
}

TEST_F(MusicBoxTest, ShuffleDrawsFromTheSharedGenerator)
{
    MakeBox();
    Switch("shuffle", false, true);
    Step();
    PlaylistPlayer& player = *box->GetCurrentPlaylist();
    // The seed is set right before Next, so the choice rests on the first draw. For seed 1235 the
    // sum is 3069592598; shifted right by 16 it is 46838, masked 14070, and 14070 % 3 = 0, so the
    // track is a. With the largest seed the product wraps at 32 bits, which unsigned arithmetic
    // allows.
    for (uint32_t seed : {1u, 1235u, 77u, 4000000000u}) {
        uint32_t next = seed * 1664525u + 1013904223u;
        uint32_t expected = ((next >> 16) & 0x7FFF) % 3;
        VelkorEngine::SetRandomSeed(seed);
        player.Next();
        EXPECT_EQ(player.currentIndex, expected) << seed;
    }

    // One entry: the same track comes again.
    Switch("single", false, true);
    Step();
    RecordingSound* b = First("music/b");
    EXPECT_EQ(b->state, Sound::Playing);
    // Read after the first start, so that the check below counts the restart alone.
    int plays = b->plays;
    End("b");
    Step();
    EXPECT_EQ(b->state, Sound::Playing);
    EXPECT_EQ(b->plays, plays + 1);
}

TEST_F(MusicBoxTest, LeadInSilenceThenTheFirstEntry)
{
    MakeBox();
    Switch("lead_in", false, true);
    // The lead-in runs from the switch: four frames reach 2.0 s and stay silent, and the fifth
    // reaches 2.5 s and starts the track in that same frame.
    for (int i = 0; i < 4; ++i) {
        Step(500);
        EXPECT_EQ(Sounding(), "") << "frame " << i;
    }
    Step(500); // 2.5 s
    EXPECT_EQ(Sounding(), "a");
    End("a");
    Step();
    EXPECT_EQ(Sounding(), "b");

    // From paused no silence is inserted: the current entry resumes.
    PlaylistPlayer& player = *box->GetCurrentPlaylist();
    // A fade time of 0 still needs a frame before the sound itself is paused. The index stays on
    // the second entry, so playing again brings back b and not a.
    player.Pause(0.0f);
    Step();
    EXPECT_EQ(First("music/b")->state, Sound::Paused);
    player.Play(0.0f);
    Step();
    EXPECT_EQ(Sounding(), "b");
    EXPECT_FALSE(player.leadInRunning);
}

TEST_F(MusicBoxTest, SilenceEntryDelaysTheNextTrack)
{
    MakeBox();
    Switch("gap", false, true);
    // Unlike the lead-in, this silence still holds in the frame that reaches its full length; c
    // starts in the ninth frame, at 4.5 s.
    for (int i = 0; i < 8; ++i)
        Step(500); // 4.0 s after the silence began
    EXPECT_EQ(Sounding(), "");
    Step(500);
    EXPECT_EQ(Sounding(), "c");
}

TEST_F(MusicBoxTest, MissingTrackCountsAsFinished)
{
    MakeBox();
    Switch("missing", false, true);
    // The first frame tries the missing track and logs the error, the second goes on to the next
    // entry. A bad name thus costs a frame but does not hold up the playlist.
    Step();
    EXPECT_EQ(Errors().front(), L"\nCan't find sound 'music/none'!!");
    Step();
    EXPECT_EQ(Sounding(), "a");
}

TEST_F(MusicBoxTest, SwitchingPlaylistsCrossFades)
{
    MakeBox();
    Switch("once", false, true);
    Step();
    EXPECT_EQ(Sounding(), "a");

    // With fades: the old track fades out over 5 s while the new fades in over 10 s.
    Switch("gap", false, false); // starts with its silence
    Switch("single", true, false);
    EXPECT_EQ(box->FindPlaylist("gap")->playState, PlaylistPlayer::Paused);
    EXPECT_TRUE(Instance("b").fading);
    EXPECT_FLOAT_EQ(Instance("b").fadeDuration, 10.0f);
    // One frame of both fades: a is on its way out and b on its way in, so both are playing.
    Step();
    EXPECT_EQ(Sounding(), "ab");
    // With the frame above this makes 50 frames, or 5.0 s. That ends the fade of a, while b is
    // only halfway through its 10 s.
    for (int i = 0; i < 49; ++i)
        Step();
    EXPECT_EQ(Sounding(), "b") << "the old track stopped after 5 s";
    EXPECT_EQ(box->FindPlaylist("once")->playState, PlaylistPlayer::Stopped);

    // Pausing the old one instead, without fades: both take effect at once.
    Switch("loop", true, true);
    // b was still in its 10 s fade-in, and the immediate switch replaces that with a fade of
    // length 0, which completes in the next frame.
    EXPECT_FLOAT_EQ(Instance("b").fadeDuration, 0.0f);
    EXPECT_FLOAT_EQ(Instance("a").fadeDuration, 0.0f);
    Step();
    EXPECT_EQ(Sounding(), "a");
    EXPECT_EQ(First("music/b")->state, Sound::Paused);
    EXPECT_EQ(box->FindPlaylist("single")->playState, PlaylistPlayer::Paused);

    // The current playlist again, even paused: nothing.
    box->GetCurrentPlaylist()->Pause(0.0f);
    Switch("loop", false, false);
    EXPECT_EQ(box->GetCurrentPlaylist()->playState, PlaylistPlayer::Paused);

    // An unknown name is logged; the current playlist stays.
    PlaylistPlayer* current = box->GetCurrentPlaylist();
    Switch("nowhere", false, false);
    EXPECT_EQ(Errors().back(), L"\nMusicBox: Cannot find playlist 'nowhere'!");
    EXPECT_EQ(box->GetCurrentPlaylist(), current);
}

TEST_F(MusicBoxTest, EmptyPlaylistDoesNothing)
{
    MakeBox();
    Switch("empty", false, true);
    // With no entries no index is valid, so each of these calls has to return without reaching for
    // an entry. The empty call list shows that nothing got as far as the sound system.
    PlaylistPlayer& player = *box->GetCurrentPlaylist();
    player.Play(1.0f);
    player.Next();
    player.Update();
    player.Resume(1.0f);
    player.Stop(1.0f);
    Step();
    EXPECT_EQ(Sounding(), "");
    EXPECT_EQ(system.Calls(), "");
}

} // namespace

namespace {

// The sample game's own catalogue and playlists load cleanly, and every
// playlist track is a sound of the music group.
TEST_F(MusicBoxTest, SampleContentIsConsistent)
{
    const char* source = std::getenv("VELKOR_TEST_SOURCE");
    if (source == nullptr)
        GTEST_SKIP() << "VELKOR_TEST_SOURCE is not set";
    const std::string audio = std::string(source) + "/content/data/audio/";
    // The file manager reads from the temporary folder only, so the sample files are copied there
    // before anything is loaded.
    WriteFile("data/audio/audio.xml", testsupport::TempFolder::ReadFile(audio + "audio.xml"));
    WriteFile("data/audio/playlists.xml", testsupport::TempFolder::ReadFile(audio + "playlists.xml"));
    MakeLibrary();
    MusicBox musicBox(library.get());
    musicBox.Load();
    for (const char* name : {"main_menu_playlist", "game_playlist_default", "credits_playlist"}) {
        PlaylistPlayer* player = musicBox.FindPlaylist(name);
        ASSERT_NE(player, nullptr) << name;
        EXPECT_FALSE(player->empty) << name;
        for (const GameTools::PlaylistEntry& entry : player->entries) {
            // A silence names no sound, so there is nothing to look up.
            if (entry.isSilence)
                continue;
            GameTools::SoundInstance* sound = library->FindSound(entry.soundName);
            ASSERT_NE(sound, nullptr) << entry.soundName;
            EXPECT_EQ(library->tracks[sound->track]->name, "music") << entry.soundName;
        }
    }
    EXPECT_NE(library->FindSound("sounds/inventory/pick_item"), nullptr);
    // A bad entry is dropped with a message and does not stop the load, so the log has to be
    // searched for complaints as well.
    for (const auto* message : log.log.newMessages)
        EXPECT_LT(message->kind, 2) << VelkorEngine::ToNarrow(message->text);
}

} // namespace
