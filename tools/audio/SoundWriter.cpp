/*
 * Builds sound data in memory: WAV and Ogg Vorbis byte strings, test signals, synthesized sounds,
 * and notes read from score text. Signals travel as interleaved 16-bit samples, so the output of a
 * generator can go straight to MakeWav16 or EncodeOggVorbis with the same channel count and rate.
 * The musical generators compute one mono signal in doubles and share ToPcm for limiting and
 * copying to the channels, while MakeTone and MakeRamp write their samples directly. ParseScore
 * turns text into timed notes and a total length, which RenderNotes then takes to mix the piece.
 */
#include "tools/audio/SoundWriter.h"
#include "tools/bytes/ByteWriter.h"
#include "tools/bytes/DescriptionLines.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tools::audio {

using VelkorTools::PutU16;
using VelkorTools::PutU32;

WavBuilder& WavBuilder::Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes)
{
    std::string body;
    // Bytes per frame, with the sample size rounded up to whole bytes: 12 bits take 2 bytes, so
    // stereo gives 4. The byte rate below follows from it, for example 44100 * 4 = 176400.
    uint16_t align = uint16_t(channels * ((bits + 7) / 8));
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * align);
    PutU16(body, align);
    PutU16(body, bits);
    body.append(extraBytes, '\0');
    return Chunk("fmt ", body);
}

// Appends one chunk to the running body; the calls can be chained, and their order is the order in
// the file.
WavBuilder& WavBuilder::Chunk(const std::string& id, const std::string& body)
{
    std::string name = id;
    // A chunk id takes exactly four bytes: a shorter one is filled with spaces and a longer one is
    // cut.
    name.resize(4, ' ');
    chunks += name;
    // The size field leaves out the pad byte. A 3-byte body stores 3 but adds 4 + 4 + 3 + 1 = 12
    // bytes, and a reader has to skip the pad to find the next chunk.
    PutU32(chunks, uint32_t(body.size()));
    chunks += body;
    if (body.size() & 1)
        chunks.push_back('\0');
    return *this;
}

WavBuilder& WavBuilder::Data16(const std::vector<int16_t>& values)
{
    std::string body;
    body.reserve(values.size() * 2);
    for (int16_t v : values)
        PutU16(body, uint16_t(v));
    return Data(body);
}

std::string WavBuilder::Build() const
{
    std::string out = "RIFF";
    // The RIFF size covers "WAVE" and the chunks with their padding, but not the 8 bytes of "RIFF"
    // and the size itself. With 40 bytes of chunks it is 44, and the file is 52 bytes long.
    PutU32(out, uint32_t(4 + chunks.size()));
    out += "WAVE";
    out += chunks;
    return out;
}

std::string MakeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate)
{
    // Tag 1 marks plain PCM. Format comes before the data because readers need the layout before
    // they reach the samples.
    return WavBuilder().Format(1, channels, rate, 16).Data16(interleaved).Build();
}

std::string EncodeOggVorbis(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t rate,
                            float quality)
{
    std::string out;
    // Besides limiting the encoder to mono and stereo, this keeps the division by channels below
    // from being a division by zero.
    if (channels < 1 || channels > 2)
        return out;
    vorbis_info info;
    vorbis_info_init(&info);
    // On refusal only info has been set up, so it is all that needs clearing before the empty
    // result goes back.
    if (vorbis_encode_init_vbr(&info, channels, long(rate), quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5EED);

    ogg_page page;
    ogg_packet packet;
    // A page points into memory owned by the stream, which later stream calls may reuse, so its
    // bytes are copied out at once.
    auto writePage = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), std::size_t(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), std::size_t(p.body_len));
    };

    ogg_packet header, headerComment, headerCode;
    // A Vorbis stream opens with three header packets in this order, and a decoder can't start
    // without them.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out even though their pages aren't full, so that the first audio
    // packet begins on a fresh page, as the format demands.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);

    // Values that don't fill a last frame are dropped: 5 values in stereo make 2 frames.
    const std::size_t frames = interleaved.size() / channels;
    const std::size_t blockFrames = 4096;
    std::size_t done = 0;
    bool endOfStream = false;
    // Runs until the page marked as end of stream is written, not just until the input is used up,
    // because the encoder still holds back audio at that point. Empty input takes the n == 0
    // branch on the first pass and yields a valid stream end.
    while (!endOfStream) {
        std::size_t n = std::min(blockFrames, frames - done);
        if (n == 0) {
            // Writing zero frames tells the encoder that the input is over; without it the final
            // block and the end mark would not come out, and the outer loop would not finish.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The encoder wants one float array per channel, so the interleaved values are split
            // here. Dividing by 32768 maps them to -1.0 up to just below 1.0.
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (std::size_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = float(interleaved[(done + i) * channels + c]) / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        // One batch of input may complete no block or several, so each stage is drained before
        // more is fed in. Packets are taken from the bitrate stage, which is why vorbis_analysis
        // gets no packet of its own.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        endOfStream = true;
                }
            }
        }
    }
    // Torn down in reverse order of setup, since the block depends on the dsp state and that state
    // on info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Scales the sine directly to 16 bits without the limiter in ToPcm, so the amplitude has to stay
// within -1 to 1 and seconds must not be negative.
std::vector<int16_t> MakeTone(double frequency, double seconds, uint32_t rate, uint16_t channels, double amplitude)
{
    const std::size_t frames = std::size_t(std::llround(seconds * rate));
    std::vector<int16_t> out(frames * channels);
    const double twoPi = 6.283185307179586;
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = int16_t(std::lrint(std::sin(twoPi * frequency * double(i) / rate) * amplitude * 32767.0));
        for (uint16_t c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return out;
}

std::vector<int16_t> MakeRamp(uint32_t frames, uint16_t channels, int32_t start)
{
    std::vector<int16_t> out(std::size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            out[std::size_t(i) * channels + c] = int16_t(uint16_t(uint32_t(start) + i));
    return out;
}

} // namespace tools::audio

namespace tools::audio {

namespace {

constexpr double TwoPi = 6.283185307179586;

// One sine of a note: its frequency as a multiple of the note's, and its share of the loudness
// relative to the other partials.
struct Partial {
    double ratio;
    double weight;
};

struct Voicing {
    double attack; // seconds of the linear rise
    double decay;  // time constant of the exponential fall; 0 holds
    std::vector<Partial> partials;
};

// The tables are static, so the returned reference stays valid after the call. A value outside the
// listed cases sounds as a bell.
const Voicing& VoicingOf(Timbre timbre)
{
    static const Voicing bell{0.004, 0.9, {{1.0, 1.0}, {2.0, 0.4}, {3.0, 0.18}, {4.16, 0.07}}};
    static const Voicing pluck{0.002, 0.22, {{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.3}, {4.0, 0.15}, {5.0, 0.08}}};
    static const Voicing pad{0.12, 0.0, {{1.0, 1.0}, {2.0, 0.25}, {3.0, 0.06}}};
    switch (timbre) {
    case Timbre::Pluck: return pluck;
    case Timbre::Pad: return pad;
    default: return bell;
    }
}

std::size_t FrameCount(double seconds, uint32_t rate)
{
    // Written as a negated comparison so that NaN also gives 0. With no frames the generators'
    // loops don't run, which keeps their divisions by rate and seconds from being reached with
    // zero.
    if (!(seconds > 0.0) || rate == 0)
        return 0;
    return std::size_t(std::llround(seconds * rate));
}

// Soft limiter and conversion of a mono signal to interleaved 16-bit frames.
std::vector<int16_t> ToPcm(const std::vector<double>& mono, uint16_t channels)
{
    std::vector<int16_t> out(mono.size() * channels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // tanh stays within -1 to 1, so the product fits 16 bits however loud the mix is. Quiet
        // signals pass nearly unchanged (0.25 becomes about 0.245), while 0.75 is pressed down to
        // about 0.635.
        const auto v = int16_t(std::lrint(std::tanh(mono[i]) * 32767.0));
        for (uint16_t c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return out;
}

// A whole-text decimal in [low, high]; false otherwise.
bool ReadNumber(const std::string& text, double low, double high, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end check rejects trailing text such as "12x", and isfinite rejects "inf" and "nan". The
    // output is overwritten even when the result is false.
    return end == text.c_str() + text.size() && std::isfinite(value) && value >= low && value <= high;
}

} // namespace

// Used both by RenderNotes to fade a note and by ParseScore to work out the length of the piece;
// if the two differed, the last fade could be cut off.
double ReleaseSeconds(Timbre timbre)
{
    switch (timbre) {
    case Timbre::Pluck: return 0.08;
    case Timbre::Pad: return 0.3;
    default: return 0.25;
    }
}

std::vector<int16_t> RenderNotes(const std::vector<Note>& notes, double seconds, uint32_t rate, uint16_t channels)
{
    std::vector<double> mix(FrameCount(seconds, rate), 0.0);
    const double nyquist = rate / 2.0;
    for (const Note& note : notes) {
        // Notes with no length, a negative start or NaN in either are skipped without an error.
        if (!(note.length > 0.0) || !(note.start >= 0.0))
            continue;
        const Voicing& voicing = VoicingOf(note.timbre);
        // Dividing by the sum of the weights keeps each frequency of the note within the note's
        // amplitude, whatever the number of partials. A chord can still add up to more, which
        // ToPcm absorbs.
        double weights = 0.0;
        for (const Partial& p : voicing.partials)
            weights += p.weight;
        const double release = ReleaseSeconds(note.timbre);
        const std::size_t first = std::size_t(std::llround(note.start * rate));
        const std::size_t count = FrameCount(note.length + release, rate);
        // A note that runs past the end of the mix is cut there, and one that starts after it adds
        // nothing.
        for (std::size_t k = 0; k < count && first + k < mix.size(); ++k) {
            const double t = double(k) / rate;
            double envelope = note.amplitude / weights;
            if (t < voicing.attack)
                envelope *= t / voicing.attack;
            if (voicing.decay > 0.0)
                envelope *= std::exp(-t / voicing.decay);
            // The release is a linear fade on top of the decay: halfway through it the factor is
            // 0.5. The max guards against a last frame that rounding puts just after the end.
            if (t > note.length)
                envelope *= std::max(0.0, 1.0 - (t - note.length) / release);
            double value = 0.0;
            for (double frequency : note.frequencies)
                for (const Partial& p : voicing.partials)
                    if (frequency * p.ratio < nyquist)
                        value += p.weight * std::sin(TwoPi * frequency * p.ratio * t);
            mix[first + k] += envelope * value;
        }
    }
    return ToPcm(mix, channels);
}

std::vector<int16_t> MakeSweep(double from, double to, double seconds, uint32_t rate, uint16_t channels,
                               double amplitude)
{
    std::vector<double> mono(FrameCount(seconds, rate), 0.0);
    // The pitch ratio needs two positive frequencies; otherwise the result is silence of the full
    // length.
    if (!(from > 0.0) || !(to > 0.0))
        return ToPcm(mono, channels);
    const double attack = 0.005;
    double phase = 0.0;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const double t = double(i) / rate;
        const double progress = t / seconds;
        // Equal times give equal pitch steps: from 200 to 800 Hz the halfway point is 400 Hz, not
        // 500.
        const double frequency = from * std::pow(to / from, progress);
        double envelope = amplitude * (1.0 - progress) * (1.0 - progress);
        if (t < attack)
            envelope *= t / attack;
        mono[i] = envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) / 1.3;
        // The phase is summed step by step because the frequency changes; sin(2 * pi * frequency *
        // t) would give the wrong pitch. Wrapping at a whole number of turns leaves both sines
        // unchanged and keeps the value small and precise.
        phase = std::fmod(phase + TwoPi * frequency / rate, TwoPi * 2.0);
    }
    return ToPcm(mono, channels);
}

std::vector<int16_t> MakeNoiseBurst(double seconds, double brightness, uint32_t rate, uint16_t channels,
                                    double amplitude, uint32_t seed)
{
    std::vector<double> mono(FrameCount(seconds, rate), 0.0);
    // Clamping keeps k between 0.02 and 0.92, so the filter is stable and the division by k below
    // is valid.
    brightness = std::clamp(brightness, 0.0, 1.0);
    const double k = 0.02 + 0.9 * brightness * brightness; // one-pole low-pass coefficient
    // The low-pass lowers the noise power to k / (2 - k) of white noise;
    // this brings the burst back to about the asked level.
    const double gain = amplitude * 0.35 * std::sqrt((2.0 - k) / k) * std::sqrt(3.0);
    const double attack = 0.003;
    uint32_t state = seed;
    double filtered = 0.0;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state, divided by 2^23 and shifted down by 1, give values from -1
        // up to just below 1.
        const double white = double(state >> 8) / double(1u << 23) - 1.0;
        filtered += k * (white - filtered);
        const double t = double(i) / rate;
        const double progress = t / seconds;
        // The exponential alone would end at about 0.0067 of the level; the linear factor takes it
        // on towards zero.
        double envelope = gain * std::exp(-5.0 * progress) * (1.0 - progress);
        if (t < attack)
            envelope *= t / attack;
        mono[i] = envelope * filtered;
    }
    return ToPcm(mono, channels);
}

std::vector<int16_t> MakeLoopTone(double frequency, double seconds, uint32_t rate, uint16_t channels,
                                  double amplitude)
{
    const std::size_t frames = FrameCount(seconds, rate);
    std::vector<double> mono(frames, 0.0);
    if (frames == 0 || !(frequency > 0.0))
        return ToPcm(mono, channels);
    // Whole periods in the whole sound, so the last frame runs on into the first.
    const double cycles = std::max(1.0, std::round(frequency * double(frames) / rate));
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = TwoPi * cycles * double(i) / double(frames);
        mono[i] = amplitude * (std::sin(phase) + 0.2 * std::sin(2.0 * phase)) / 1.2;
    }
    return ToPcm(mono, channels);
}

double NoteFrequency(const std::string& name)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G')
        return 0.0;
    int semitone = semitones[name[0] - 'A'];
    std::size_t at = 1;
    // Only a lowercase "b" is a flat, so it can't be confused with the note B. The octave stays
    // that of the letter: "Cb4" gives semitone -1 and the same pitch as "B3".
    if (name[at] == '#' || name[at] == 'b') {
        semitone += name[at] == '#' ? 1 : -1;
        ++at;
    }
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '9')
        return 0.0;
    const int octave = name[at] - '0';
    // Semitones from A4, where A is 9 above C. For "C#5" this is 12 + 1 - 9 = 4, or about 554.4
    // Hz.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

bool ParseScore(const std::string& text, Score& score, std::string& error)
{
    // The result is cleared first, but after a failure it may hold the notes read before the bad
    // line, so callers should use it only when true is returned.
    score = Score();
    double tempo = 100.0;
    bool haveVoice = false;
    Timbre timbre = Timbre::Bell;
    double amplitude = 0.25;
    double cursor = 0.0;
    try {
        VelkorTools::ForEachDescriptionLine(text, [&](VelkorTools::DescriptionLine& line) {
            auto fail = [&](const std::string& why) { return line.Error(why); };

            std::vector<std::string> tokens;
            for (std::string token; line.words >> token;) {
                // Only a "#" that begins a word starts a comment, so the sharp in "C#5" survives.
                if (token[0] == '#')
                    break; // a comment runs to the line end
                tokens.push_back(token);
            }
            if (tokens.empty())
                return;

            if (tokens[0] == "tempo") {
                if (tokens.size() != 2 || !ReadNumber(tokens[1], 20.0, 400.0, tempo))
                    throw fail("tempo wants one number from 20 to 400");
                return;
            }
            if (tokens[0] == "voice") {
                if (tokens.size() != 3)
                    throw fail("voice wants a timbre and an amplitude");
                if (tokens[1] == "bell")
                    timbre = Timbre::Bell;
                else if (tokens[1] == "pluck")
                    timbre = Timbre::Pluck;
                else if (tokens[1] == "pad")
                    timbre = Timbre::Pad;
                else
                    throw fail("unknown timbre '" + tokens[1] + "'");
                if (!ReadNumber(tokens[2], 0.0, 1.0, amplitude) || amplitude <= 0.0)
                    throw fail("amplitude must lie in (0, 1]");
                haveVoice = true;
                // Each voice line starts again at time 0, which lets voices sound together. The
                // tempo isn't reset and carries over from the voice before.
                cursor = 0.0;
                return;
            }
            if (!haveVoice)
                throw fail("notes before the first voice line");
            for (const std::string& token : tokens) {
                const std::size_t slash = token.find('/');
                double beats = 0.0;
                if (slash == std::string::npos || !ReadNumber(token.substr(slash + 1), 0.0, 64.0, beats) ||
                    beats <= 0.0)
                    throw fail("'" + token + "' is not NOTE/BEATS with beats in (0, 64]");
                // The tempo is applied as each note is read, so a later tempo line doesn't alter
                // earlier notes. At 120 beats per minute, 2 beats last 1 second.
                const double length = beats * 60.0 / tempo;
                const std::string pitches = token.substr(0, slash);
                if (pitches != "-") {
                    Note note;
                    note.start = cursor;
                    note.length = length;
                    note.amplitude = amplitude;
                    note.timbre = timbre;
                    std::size_t from = 0;
                    while (true) {
                        // Without a further "+" the name runs to the end of the text. A trailing
                        // one, as in "A4+", leaves an empty name, which NoteFrequency turns into 0
                        // and so into an error.
                        const std::size_t plus = std::min(pitches.find('+', from), pitches.size());
                        const double frequency = NoteFrequency(pitches.substr(from, plus - from));
                        if (frequency <= 0.0)
                            throw fail("'" + pitches.substr(from, plus - from) + "' is not a note name");
                        note.frequencies.push_back(frequency);
                        if (note.frequencies.size() > MaxChordNotes)
                            throw fail("a chord has at most " + std::to_string(MaxChordNotes) + " notes");
                        if (plus == pitches.size())
                            break;
                        from = plus + 1;
                    }
                    // The maximum is kept because an earlier voice may end later than this one.
                    // Rests don't come here, so a rest at the end adds no time to the piece.
                    score.seconds = std::max(score.seconds, cursor + length + ReleaseSeconds(timbre));
                    score.notes.push_back(std::move(note));
                }
                cursor += length;
                // The cursor is checked as well, since rests move it without changing
                // score.seconds.
                if (cursor > MaxScoreSeconds || score.seconds > MaxScoreSeconds)
                    throw fail("the piece is longer than " + std::to_string(int(MaxScoreSeconds)) + " seconds");
            }
        });
    } catch (const std::invalid_argument& bad) {
        error = bad.what();
        return false;
    }
    // A text with only rests, comments or settings is an error too.
    if (score.notes.empty()) {
        error = "the piece has no notes";
        return false;
    }
    return true;
}

} // namespace tools::audio
