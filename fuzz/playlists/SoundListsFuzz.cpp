// Feeds arbitrary bytes as a sound catalogue and as a playlist file, then
// plays every playlist for a few frames over a sound system that only
// records. Broken content may end in the fatal error; nothing else may go wrong.
#include "engine/core/Errors.h"
#include "engine/core/MessageManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "game_tools/sound/MusicBox.h"
#include "game_tools/sound/SoundLibrary.h"
#include "engine/xml/XMLParser.h"
#include "support/PublishedValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class SilentSound : public VelkorEngine::Sound {
public:
    explicit SilentSound(const std::string& name) : Sound(name, false, nullptr, 0) {}
    bool Play() override
    {
        state = Playing;
        return true;
    }
    void Pause() override { state = Paused; }
    void Stop() override { state = Stopped; }
    int32_t GetState() override { return state; }
    int32_t state = Stopped;
};

class SilentSystem : public VelkorEngine::SoundSystem {
public:
    VelkorEngine::Sound* CreateSound(const std::string& name, bool, int32_t) override { return new SilentSound(name); }
    VelkorEngine::Sound* CreateSoundCopy(VelkorEngine::Sound*) override { return nullptr; }
    VelkorEngine::SoundBuffer* CreateBuffer(const std::string&, uint8_t*, int32_t) override { return nullptr; }
    VelkorEngine::SoundBuffer* CreateBufferCopy(VelkorEngine::SoundBuffer*, uint8_t*) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testsupport::PublishedValue<VelkorEngine::MessageManager> log(L"Fuzz", L"", false, false, L"");
    // Made once: the manager's scratch block is large. The catalogue gives
    // its sounds back when it goes.
    static testsupport::PublishedValue<SilentSystem, VelkorEngine::SoundSystem> system;
    static testsupport::PublishedValue<VelkorEngine::SoundManager> manager;

    std::unique_ptr<GameTools::XMLNodeA> root;
    try {
        GameTools::XMLParser().ParseBuffer(data, size, L"fuzz.xml", root);
    } catch (const VelkorEngine::FileError&) {
        return 0;
    }
    if (root) {
        GameTools::SoundLibrary library(0.7f, 0.7f, 0.7f, 0.7f);
        GameTools::MusicBox box(&library);
        try {
            library.AddSounds(*root);
            box.LoadPlaylists(*root);
        } catch (const VelkorEngine::FatalError&) {
        }
        for (auto& [name, player] : box.playlists) {
            box.PlayPlaylist(name, true, false);
            for (int frame = 0; frame < 4; ++frame) {
                library.Update();
                player->Update();
                manager.Update(true);
            }
            player->Next();
        }
    }
    log.ClearNewMessages();
    manager.requests.clear();
    return 0;
}
