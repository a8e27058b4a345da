// The audio layer's decoders (WAV and Ogg Vorbis) on arbitrary bytes, loaded
// as a sample and mixed for a moment.
#include "platform/audio/Audio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::audio::Mixer* mixer = [] {
        auto* m = new platform::audio::Mixer();
        m->Init(-1, 44100, platform::audio::Output::None);
        return m;
    }();
    platform::audio::Handle sample = mixer->LoadSample(data, size, 2, platform::audio::kFlagLoop);
    if (sample != 0) {
        platform::audio::Handle channel = mixer->GetSampleChannel(sample);
        mixer->Play(channel, true);
        std::vector<int16_t> out(2 * 2048);
        mixer->Render(out.data(), 2048);
        mixer->FreeSample(sample);
    }
    return 0;
}
