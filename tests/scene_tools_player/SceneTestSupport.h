#pragma once
#include "scene_tools/binding/ScenePlayerBinding.h"
// The services scene players need for one test (the sprite services with a
// texture-less "quad" material), scene files written into the test's data
// folder, a recording sub-animation kind and a fixed frame step.
#include "game_tools_sprites/SpriteTestSupport.h"
#include "scene_tools/player/ScenePlayer.h"

#include <memory>
#include <string>
#include <vector>

namespace scenetest {

using namespace SceneTools;
using VelkorEngine::Vector2;

// What the recording kind saw: one entry per Change.
struct ChangeRecord {
    std::string layer;
    std::string element;
    float clock = 0.0f;
    float offset = 0.0f;
    float delay = 0.0f;
};

inline std::vector<ChangeRecord>& Changes()
{
    static std::vector<ChangeRecord> changes;
    return changes;
}

// Stands in for the fade kind: records each Change (and logs "change <layer>"
// so that its place among script calls shows) and plays until the element's
// "stop" attribute is reached by the layer clock.
class RecordingKind : public SceneSubAnimation {
public:
    using SceneSubAnimation::SceneSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool) override
    {
        BeginChange();
        Changes().push_back({layer->GetPath(), element->GetName(), clock, offset, delay});
        VelkorEngine::LogMessageW(L"change " + VelkorEngine::ToWide(layer->GetPath()), VelkorEngine::MessageNormal);
        stopAt = clock + 1000.0f;
        if (const char* stop = element->GetAttribute("stop"))
            stopAt = clock + float(std::atof(stop));
    }
    void Update(float clock) override
    {
        if (playing && clock >= stopAt)
            playing = false;
        SceneSubAnimation::Update(clock);
    }
    static SceneSubAnimation* Make(const SceneAnimationContext& context, int32_t kind)
    {
        return new RecordingKind(context, kind);
    }
    float stopAt = 0.0f;
};

struct SceneServices : spritetest::SpriteServices {
    SceneServices()
    {
        SceneTools::RegisterScriptBinding();
        Changes().clear();
        // The core is tested with the stand-in and the child-scene kind
        // only; the other kinds have tests of their own.
        for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind) {
            savedFactories[kind] = GetSubAnimationFactory(kind);
            if (kind != 7)
                SetSubAnimationFactory(kind, nullptr);
        }
        SetSubAnimationFactory(0, &RecordingKind::Make);
        timers.frameTime = 0.5f;
        SceneHoverList::Instance().Clear();
    }
    ~SceneServices()
    {
        for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind)
            SetSubAnimationFactory(kind, savedFactories[kind]);
        SceneHoverList::Instance().Clear();
    }

    SubAnimationFactory savedFactories[kSubAnimationKindCount] = {};

    // Writes a data file ("scenes\\room.xml" lands in scenes/room.xml).
    void WriteData(const std::string& path, const std::string& text)
    {
        std::string os = path;
        for (char& c : os)
            if (c == '\\')
                c = '/';
        VelkorTools::WriteWholeFile(folder.Path() + "/" + os, text);
    }

    std::unique_ptr<ScenePlayer> Player(const std::string& path, SceneVariableManager* store = nullptr,
                                        SceneEventManager* events = nullptr)
    {
        return std::make_unique<ScenePlayer>(nullptr, path, keeper.get(), gui->GetRootWindow(), nullptr, store,
                                             events, nullptr, false);
    }

    // The normal log lines, oldest first, and a fresh start.
    std::vector<std::wstring> TakeLines()
    {
        std::vector<std::wstring> lines = log.Texts(VelkorEngine::MessageNormal);
        log.Clear();
        return lines;
    }
};

// A layer element of the test material at a place and size.
inline std::string Box(const std::string& name, float x, float y, float w, float h, const std::string& extra = "",
                       const std::string& inner = "")
{
    return "<" + name + " shader='quad' position='" + std::to_string(x) + " " + std::to_string(y) + "' size='" +
           std::to_string(w) + " " + std::to_string(h) + "' " + extra + ">" + inner + "</" + name + ">";
}

} // namespace scenetest
