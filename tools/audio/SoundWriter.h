#pragma once
// Writers of sound files for fixtures, benchmarks and the sample content:
// RIFF/WAVE files chunk by chunk (including deliberately odd layouts) and
// Ogg Vorbis through the reference encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace tools::audio {

// Builds a RIFF/WAVE file from chunks in the order they are added. Every
// chunk whose size is odd is followed by a zero pad byte, as RIFF requires.
class WavBuilder {
public:
    // A "fmt " chunk: the 16 standard bytes, then `extraBytes` zero bytes.
    WavBuilder& Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes = 0);
    WavBuilder& Chunk(const std::string& id, const std::string& body);
    WavBuilder& Data(const std::string& body) { return Chunk("data", body); }
    WavBuilder& Data16(const std::vector<int16_t>& values);
    std::string Build() const;

private:
    std::string chunks;
};

// A 16-bit PCM WAV file of interleaved values.
std::string MakeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate);

// Ogg Vorbis (variable bit rate at `quality`, -0.1 to 1.0) of interleaved
// 16-bit values; empty when the encoder refuses the format.
std::string EncodeOggVorbis(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate,
                            float quality = 0.4f);

// Signals. A tone is a sine of `frequency` Hz; a ramp holds in every frame
// the value (start + frame index) wrapped to 16 bits, the same on each
// channel, so a position can be read back from a mixed value.
std::vector<int16_t> MakeTone(double frequency, double seconds, uint32_t rate, uint16_t channels,
                              double amplitude = 0.5);
std::vector<int16_t> MakeRamp(uint32_t frames, uint16_t channels, int32_t start = 0);

// Synthetic sounds for the sample content. Every generator below writes the
// same value to each channel and never leaves the 16-bit range; all but the
// loop tone start and end at silence (no click).

// The colour of a note: Bell rings out slowly with a few bright partials,
// Pluck dies away quickly, Pad swells in and holds until released.
enum class Timbre {
    Bell,
    Pluck,
    Pad
};

// One note or chord: frequencies sounding together from `start` for
// `length` seconds (plus a short release), at peak `amplitude` each.
struct Note {
    double start = 0.0;
    double length = 0.0;
    std::vector<double> frequencies;
    double amplitude = 0.25;
    Timbre timbre = Timbre::Bell;
};

// Release after a note's length in which it fades to silence.
double ReleaseSeconds(Timbre timbre);

// Mixes the notes into `seconds` of sound; the sum goes through a soft
// limiter so that chords never clip.
std::vector<int16_t> RenderNotes(const std::vector<Note>& notes, double seconds, uint32_t rate, uint16_t channels);

// A glide from `from` to `to` Hz (exponential in pitch) that fades out by
// its end.
std::vector<int16_t> MakeSweep(double from, double to, double seconds, uint32_t rate, uint16_t channels,
                               double amplitude = 0.4);

// A decaying burst of low-passed white noise; `brightness` (0 to 1) opens the
// filter. The same seed gives the same burst.
std::vector<int16_t> MakeNoiseBurst(double seconds, double brightness, uint32_t rate, uint16_t channels,
                                    double amplitude = 0.4, uint32_t seed = 1);

// A soft tone that repeats without a seam: the frequency is moved to the
// nearest whole number of periods in `seconds`, and the sound is a whole
// number of those periods long.
std::vector<int16_t> MakeLoopTone(double frequency, double seconds, uint32_t rate, uint16_t channels,
                                  double amplitude = 0.3);

// The frequency of a note name, "A4" = 440 Hz in equal temperament: a letter
// A to G, an optional "#" or "b", an octave 0 to 9 ("C#5", "Bb3"). 0 when the
// text is not a note name.
double NoteFrequency(const std::string& name);

// A piece written as text, one instruction per line, "#" to the line end a
// comment:
//   tempo BPM              beats per minute for the notes that follow (20 to 400)
//   voice TIMBRE AMPLITUDE a new voice from time 0 (bell, pluck or pad; 0 to 1)
//   NOTE/BEATS ...         notes of the current voice one after another; NOTE
//                          is a note name, several joined by "+" for a chord,
//                          or "-" for a rest; BEATS is a decimal (0 to 64)
// `seconds` receives the end of the last note's release. False with a
// message naming the line for anything else (also for pieces longer than
// MaxScoreSeconds, chords of more than MaxChordNotes notes and notes before
// the first voice line).
struct Score {
    std::vector<Note> notes;
    double seconds = 0.0;
};
constexpr double MaxScoreSeconds = 600.0;
constexpr std::size_t MaxChordNotes = 8;
bool ParseScore(const std::string& text, Score& score, std::string& error);

} // namespace tools::audio
