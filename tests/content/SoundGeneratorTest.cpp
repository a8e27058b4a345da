// The generators behind the sample game's sounds: note names, the score text
// and the shapes of the synthetic sounds.
#include "tools/audio/SoundWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace tools::audio;

// B#4 and Cb4 check that an accidental may cross the octave line while the digit stays: B#4 sounds
// as C5 (523.2511 Hz), Cb4 as B3 (246.9417 Hz). Zero is the answer for a name that is refused: an
// unknown or lower-case letter, no octave, two octave digits, or an empty name.
TEST(NoteNames, GiveEqualTemperamentFrequenciesOrZero)
{
    // clang-format off
    const struct {
        const char* name;
        double frequency;
    } cases[] = {
        {"A4", 440.0}, {"A3", 220.0},     {"C4", 261.6256}, {"C#5", 554.3653}, {"Bb3", 233.0819},
        {"B#4", 523.2511}, {"Cb4", 246.9417}, {"A0", 27.5}, {"H4", 0.0},       {"a4", 0.0},
        {"A", 0.0},    {"A#", 0.0},       {"A10", 0.0},     {"C#x", 0.0},      {"", 0.0},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_NEAR(NoteFrequency(c.name), c.frequency, 1e-3) << c.name;
}

TEST(ScoreText, PlacesNotesOfEachVoiceFromTheStart)
{
    Score score;
    std::string error;
    // At tempo 120 a beat lasts 60/120 = 0.5 s, so C4/1 fills 0 to 0.5 s, the rest -/1 moves on to
    // 1.0 s, and the two-beat chord ends at 2.0 s. A new voice line goes back to time 0. The \r\n
    // ending checks that a carriage return does not spoil the last field.
    ASSERT_TRUE(ParseScore("# a comment line\n"
                           "tempo 120\n"
                           "voice bell 0.5\n"
                           "C4/1 -/1 C4+E4/2   # C#5/1 is commented out\n"
                           "voice pad 0.1\r\n"
                           "A3/0.5\n",
                           score, error))
        << error;
    // The loop below indexes expected by the note's number, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(score.notes.size(), 3u);
    const struct {
        double start, length, amplitude;
        Timbre timbre;
        std::vector<double> frequencies;
    } expected[] = {
        {0.0, 0.5, 0.5, Timbre::Bell, {261.6256}},
        {1.0, 1.0, 0.5, Timbre::Bell, {261.6256, 329.6276}},
        {0.0, 0.25, 0.1, Timbre::Pad, {220.0}},
    };
    for (std::size_t i = 0; i < score.notes.size(); ++i) {
        const Note& note = score.notes[i];
        EXPECT_DOUBLE_EQ(note.start, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(note.length, expected[i].length) << i;
        EXPECT_DOUBLE_EQ(note.amplitude, expected[i].amplitude) << i;
        EXPECT_EQ(note.timbre, expected[i].timbre) << i;
        ASSERT_EQ(note.frequencies.size(), expected[i].frequencies.size()) << i;
        for (std::size_t f = 0; f < note.frequencies.size(); ++f)
            EXPECT_NEAR(note.frequencies[f], expected[i].frequencies[f], 1e-3) << i;
    }
    // The last note ends at 2.0 s, and the score also leaves room for the bell to die away.
    EXPECT_DOUBLE_EQ(score.seconds, 2.0 + ReleaseSeconds(Timbre::Bell));
}

TEST(ScoreText, RefusesBadLinesNamingThem)
{
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"C4/1\n", "line 1"},
        {"voice bell 0.5\ntempo 10\n", "line 2"},
        {"voice organ 0.5\n", "line 1"},
        {"voice bell 0\n", "line 1"},
        {"voice bell 1.5\n", "line 1"},
        {"voice bell\n", "line 1"},
        {"voice bell 0.5\nC4\n", "line 2"},
        {"voice bell 0.5\nC4/0\n", "line 2"},
        {"voice bell 0.5\nC4/65\n", "line 2"},
        {"voice bell 0.5\nC4/1x\n", "line 2"},
        {"voice bell 0.5\nX4/1\n", "line 2"},
        {"voice bell 0.5\nC4+/1\n", "line 2"},
        {"voice bell 0.5\nC4+D4+E4+F4+G4+A4+B4+C5+D5/1\n", "line 2"},
        {"tempo 20\nvoice pad 0.5\nC4/64 C4/64 C4/64\n-/64 C4/64\n", "line 4"},
    };
    for (const auto& c : cases) {
        Score score;
        std::string error;
        EXPECT_FALSE(ParseScore(c.text, score, error)) << c.text;
        EXPECT_EQ(error.rfind(std::string(c.line) + ":", 0), 0u) << c.text << " gave: " << error;
    }
    // A score of rests alone is refused too, although each of its lines is valid.
    Score empty;
    std::string error;
    EXPECT_FALSE(ParseScore("tempo 90\nvoice bell 0.3\n-/4\n", empty, error));
}

// Sign changes from one value to the next over a range of mono values.
int Crossings(const std::vector<int16_t>& v, std::size_t from, std::size_t to)
{
    int count = 0;
    // Zero counts as positive, so a value that only touches zero from above adds nothing. A range
    // of fewer than two values gives 0.
    for (std::size_t i = from + 1; i < to; ++i)
        count += (v[i - 1] < 0) != (v[i] < 0);
    return count;
}

int Peak(const std::vector<int16_t>& v)
{
    int peak = 0;
    for (int16_t x : v)
        peak = std::max(peak, std::abs(int(x)));
    return peak;
}

TEST(SyntheticSounds, StartAndEndSilentStayInRangeAndCopyEveryChannel)
{
    const uint32_t rate = 22050;
    Note loud;
    loud.length = 0.3;
    loud.amplitude = 1.0;
    loud.frequencies = {220, 277, 330, 440, 554, 660, 880, 1100};
    const std::vector<std::vector<int16_t>> sounds = {
        RenderNotes({loud}, 0.3 + ReleaseSeconds(Timbre::Bell), rate, 2),
        MakeSweep(300, 150, 0.25, rate, 2),
        MakeNoiseBurst(0.3, 0.5, rate, 2),
    };
    for (const auto& sound : sounds) {
        // 2 * 22050 / 5 = 8820 values are 0.2 s of stereo, less than the shortest sound here (0.25
        // s), and enough to make the first and last index valid.
        ASSERT_GE(sound.size(), 2u * rate / 5);
        EXPECT_EQ(sound[0], 0);
        EXPECT_LE(std::abs(int(sound[sound.size() - 1])), 64);
        for (std::size_t i = 0; i < sound.size(); i += 2)
            ASSERT_EQ(sound[i], sound[i + 1]);
        EXPECT_GT(Peak(sound), 2000);
    }
    // A chord far above full scale is limited, never wrapped round: every
    // value keeps the sign of the same chord played softly.
    Note soft = loud;
    soft.amplitude = 0.01;
    const std::vector<int16_t> quiet = RenderNotes({soft}, 0.3 + ReleaseSeconds(Timbre::Bell), rate, 2);
    ASSERT_EQ(quiet.size(), sounds[0].size());
    // Without a peak near full scale the chord would not have reached the limiter, and the sign
    // comparison would prove nothing.
    EXPECT_GT(Peak(sounds[0]), 30000);
    for (std::size_t i = 0; i < quiet.size(); ++i) {
        // Values this close to zero may change sign by rounding alone, so they are not compared.
        if (std::abs(int(quiet[i])) > 4) {
            ASSERT_EQ(quiet[i] < 0, sounds[0][i] < 0) << "at " << i;
        }
    }
}

TEST(SyntheticSounds, FollowTheirPitchAndBrightness)
{
    const uint32_t rate = 44100;
    const std::vector<int16_t> rising = MakeSweep(200, 800, 1.0, rate, 1);
    // A tone crosses zero twice per period, so the count over equal spans of time compares the
    // average pitch of the last and first quarter second.
    EXPECT_GT(Crossings(rising, rate * 3 / 4, rate), 2 * Crossings(rising, 0, rate / 4));

    const std::vector<int16_t> dull = MakeNoiseBurst(0.5, 0.05, rate, 1);
    const std::vector<int16_t> bright = MakeNoiseBurst(0.5, 0.9, rate, 1);
    EXPECT_GT(Crossings(bright, 0, bright.size()), 3 * Crossings(dull, 0, dull.size()));
    // The last argument picks the noise: equal arguments must repeat the sound exactly, another
    // number must change it.
    EXPECT_EQ(MakeNoiseBurst(0.1, 0.5, rate, 1, 0.4, 7), MakeNoiseBurst(0.1, 0.5, rate, 1, 0.4, 7));
    EXPECT_NE(MakeNoiseBurst(0.1, 0.5, rate, 1, 0.4, 7), MakeNoiseBurst(0.1, 0.5, rate, 1, 0.4, 8));
}

TEST(SyntheticSounds, ALoopToneRunsOnFromItsLastFrameIntoItsFirst)
{
    const uint32_t rate = 22050;
    // 0.5 s holds 330.35 periods of 660.7 Hz; the tone is moved to 330
    // whole periods (660 Hz), each with two sign changes, the last of them
    // across the seam.
    const std::vector<int16_t> tone = MakeLoopTone(660.7, 0.5, rate, 1);
    ASSERT_EQ(tone.size(), rate / 2);
    // Crossings sees only the 659 sign changes inside the buffer, and the one across the seam
    // makes 660.
    EXPECT_EQ(Crossings(tone, 0, tone.size()) + 1, 2 * 330);
    int largestStep = 0;
    for (std::size_t i = 1; i < tone.size(); ++i)
        largestStep = std::max(largestStep, std::abs(int(tone[i]) - int(tone[i - 1])));
    // The jump from the last value back to the first may be no larger than the steps within the
    // tone, or the loop would click at each turn.
    EXPECT_LE(std::abs(int(tone.front()) - int(tone.back())), largestStep);
    EXPECT_GT(Peak(tone), 5000);
}

} // namespace
