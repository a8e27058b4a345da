// Writes a generated sound file for the sample content or for manual checks.
// The extension of OUTPUT chooses the format (".ogg" Ogg Vorbis, else WAV).
//
//   make_sound OUTPUT [frequency] [seconds] [rate] [channels]
//       a plain sine tone (440 Hz, 1 s, 44100 Hz, 2 channels by default)
//   make_sound OUTPUT chord SECONDS NOTE... [options]
//       a struck chord; NOTE is a note name ("E5", "C#6") or a frequency in Hz
//   make_sound OUTPUT sweep SECONDS FROM TO [options]
//       a glide between two frequencies (or note names) that fades out
//   make_sound OUTPUT noise SECONDS BRIGHTNESS [options]
//       a decaying burst of filtered noise, brightness 0 to 1
//   make_sound OUTPUT loop SECONDS FREQUENCY [options]
//       a soft tone that repeats without a seam
//   make_sound OUTPUT score FILE [options]
//       a piece written as text (see tools::audio::ParseScore)
// Options of the named modes: --rate N (44100), --channels 1|2 (2),
// --amplitude A (0 to 1), --timbre bell|pluck|pad and --strum SECONDS (chord:
// each further note starts that much later).
#include "tools/audio/SoundWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tools::audio::Timbre;

constexpr double MaxSeconds = 600.0;

struct Options {
    long rate = 44100;
    long channels = 2;
    double amplitude = -1.0; // the generator's own default
    Timbre timbre = Timbre::Bell;
    double strum = 0.0;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: make_sound OUTPUT.wav|OUTPUT.ogg [frequency] [seconds] [rate] [channels]\n"
                 "       make_sound OUTPUT chord SECONDS NOTE... [options]\n"
                 "       make_sound OUTPUT sweep SECONDS FROM TO [options]\n"
                 "       make_sound OUTPUT noise SECONDS BRIGHTNESS [options]\n"
                 "       make_sound OUTPUT loop SECONDS FREQUENCY [options]\n"
                 "       make_sound OUTPUT score FILE [options]\n"
                 "options: --rate N --channels 1|2 --amplitude A --timbre bell|pluck|pad --strum SECONDS\n");
    return 2;
}

bool Number(const std::string& text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && value >= low && value <= high;
}

// A note name or a frequency in Hz.
bool Pitch(const std::string& text, double& frequency)
{
    frequency = tools::audio::NoteFrequency(text);
    return frequency > 0.0 || Number(text, 1.0, 96000.0, frequency);
}

bool WriteSound(const std::string& path, const std::vector<int16_t>& values, uint16_t channels, uint32_t rate)
{
    std::string bytes;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0)
        bytes = tools::audio::EncodeOggVorbis(values, channels, rate);
    else
        bytes = tools::audio::MakeWav16(values, channels, rate);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_sound: encoding failed\n");
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_sound: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

int PlainTone(int argc, char** argv)
{
    const std::string path = argv[1];
    const double frequency = argc > 2 ? std::atof(argv[2]) : 440.0;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 1.0;
    const long rate = argc > 4 ? std::atol(argv[4]) : 44100;
    const long channels = argc > 5 ? std::atol(argv[5]) : 2;
    if (!(seconds > 0.0 && seconds <= 3600.0) || rate < 8000 || rate > 192000 || channels < 1 || channels > 2) {
        std::fprintf(stderr, "make_sound: bad arguments\n");
        return 2;
    }
    auto values = tools::audio::MakeTone(frequency, seconds, uint32_t(rate), uint16_t(channels));
    return WriteSound(path, values, uint16_t(channels), uint32_t(rate)) ? 0 : 1;
}

// Splits the words after the mode into positional values and options.
bool ReadOptions(const std::vector<std::string>& words, std::vector<std::string>& positional, Options& options)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind("--", 0) != 0) {
            positional.push_back(word);
            continue;
        }
        if (i + 1 >= words.size())
            return false;
        const std::string& value = words[++i];
        double number = 0.0;
        if (word == "--rate" && Number(value, 8000, 192000, number))
            options.rate = long(number);
        else if (word == "--channels" && Number(value, 1, 2, number))
            options.channels = long(number);
        else if (word == "--amplitude" && Number(value, 0.0, 1.0, number))
            options.amplitude = number;
        else if (word == "--strum" && Number(value, 0.0, 10.0, number))
            options.strum = number;
        else if (word == "--timbre" && (value == "bell" || value == "pluck" || value == "pad"))
            options.timbre = value == "bell"    ? Timbre::Bell
                             : value == "pluck" ? Timbre::Pluck
                                                : Timbre::Pad;
        else
            return false;
    }
    return true;
}

double AmplitudeOr(const Options& options, double fallback)
{
    return options.amplitude >= 0.0 ? options.amplitude : fallback;
}

int NamedMode(const std::string& path, const std::string& mode, const std::vector<std::string>& words)
{
    std::vector<std::string> args;
    Options options;
    if (!ReadOptions(words, args, options))
        return Usage();
    const auto rate = uint32_t(options.rate);
    const auto channels = uint16_t(options.channels);
    double seconds = 0.0;
    std::vector<int16_t> values;

    if (mode == "score") {
        if (args.size() != 1)
            return Usage();
        std::ifstream in(args[0], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "make_sound: cannot read '%s'\n", args[0].c_str());
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tools::audio::Score score;
        std::string error;
        if (!tools::audio::ParseScore(text, score, error)) {
            std::fprintf(stderr, "make_sound: %s: %s\n", args[0].c_str(), error.c_str());
            return 1;
        }
        values = tools::audio::RenderNotes(score.notes, score.seconds, rate, channels);
        return WriteSound(path, values, channels, rate) ? 0 : 1;
    }

    if (args.empty() || !Number(args[0], 0.001, MaxSeconds, seconds))
        return Usage();
    if (mode == "chord") {
        if (args.size() < 2 || args.size() - 1 > tools::audio::MaxChordNotes)
            return Usage();
        std::vector<tools::audio::Note> notes;
        for (std::size_t i = 1; i < args.size(); ++i) {
            tools::audio::Note note;
            if (!Pitch(args[i], note.frequencies.emplace_back()))
                return Usage();
            note.start = options.strum * double(i - 1);
            note.length = seconds - note.start - tools::audio::ReleaseSeconds(options.timbre);
            note.amplitude = AmplitudeOr(options, 0.25);
            note.timbre = options.timbre;
            if (!(note.length > 0.0)) {
                std::fprintf(stderr, "make_sound: the strum leaves no time for the last notes\n");
                return 2;
            }
            notes.push_back(note);
        }
        values = tools::audio::RenderNotes(notes, seconds, rate, channels);
    } else if (mode == "sweep") {
        double from = 0.0, to = 0.0;
        if (args.size() != 3 || !Pitch(args[1], from) || !Pitch(args[2], to))
            return Usage();
        values = tools::audio::MakeSweep(from, to, seconds, rate, channels, AmplitudeOr(options, 0.4));
    } else if (mode == "noise") {
        double brightness = 0.0;
        if (args.size() != 2 || !Number(args[1], 0.0, 1.0, brightness))
            return Usage();
        values = tools::audio::MakeNoiseBurst(seconds, brightness, rate, channels, AmplitudeOr(options, 0.4));
    } else if (mode == "loop") {
        double frequency = 0.0;
        if (args.size() != 2 || !Pitch(args[1], frequency))
            return Usage();
        values = tools::audio::MakeLoopTone(frequency, seconds, rate, channels, AmplitudeOr(options, 0.3));
    } else {
        return Usage();
    }
    return WriteSound(path, values, channels, rate) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (argc >= 3) {
        const std::string mode = argv[2];
        if (mode == "chord" || mode == "sweep" || mode == "noise" || mode == "loop" || mode == "score")
            return NamedMode(argv[1], mode, std::vector<std::string>(argv + 3, argv + argc));
    }
    return PlainTone(argc, argv);
}
