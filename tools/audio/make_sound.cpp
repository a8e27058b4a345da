// Writes a generated sound file for the sample content or for manual checks:
//   make_sound OUTPUT.wav|OUTPUT.ogg [frequency] [seconds] [rate] [channels]
// A tone of the given frequency (440 Hz, 1 s, 44100 Hz, 2 channels by
// default); the extension chooses the format.
#include "tools/audio/SoundWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sound OUTPUT.wav|OUTPUT.ogg [frequency] [seconds] [rate] [channels]\n");
        return 2;
    }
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
    std::string bytes;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0)
        bytes = tools::audio::EncodeOggVorbis(values, uint16_t(channels), uint32_t(rate));
    else
        bytes = tools::audio::MakeWav16(values, uint16_t(channels), uint32_t(rate));
    if (bytes.empty()) {
        std::fprintf(stderr, "make_sound: encoding failed\n");
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_sound: cannot write '%s'\n", path.c_str());
        return 1;
    }
    return 0;
}
