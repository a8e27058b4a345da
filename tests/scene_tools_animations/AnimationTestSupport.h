#pragma once
// One scene for animation tests: the widget and sprite services, a text
// catalogue, a variable store, the layers and the animation catalogue read
// from one scene text, and frames of a chosen length.
#include "game_tools_sprites/SpriteTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/player/SceneAnimation.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace animtest {

using namespace SceneTools;
using GameTools::XMLParser;
using VelkorEngine::GUIFont;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

struct Scene : spritetest::SpriteServices {
    Scene()
    {
        font = AddFont("f", guitest::MakeFontFile(300, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 #'"));
    }
    ~Scene()
    {
        animations.reset();
        layers.reset();
    }

    // Reads a scene from its text: "<scene><layers>...</layers><animations>...</animations></scene>".
    void Load(const std::string& text)
    {
        XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"scene.xml", root);
        ASSERT_NE(root, nullptr);
        layers = std::make_unique<SceneLayerContainer>(&texts, root.get(), keeper.get(), &variables, nullptr);
        ASSERT_TRUE(layers->FinishLoading());
        animations = std::make_unique<SceneAnimationContainer>(root.get());
    }

    SceneLayer& Layer(const std::string& path)
    {
        SceneLayer* layer = layers->FindLayer("", path);
        EXPECT_NE(layer, nullptr) << path;
        return *layer;
    }
    GUIWindow* Window(const std::string& path) { return Layer(path).GetWindow(); }
    Vector2 Position(const std::string& path) { return Layer(path).GetSprite()->GetPosition(); }

    // Applies a catalogue animation to a layer at its clock.
    void Play(const std::string& animation, const std::string& path, float offset = 0.0f, float delay = 0.0f,
              bool instant = false)
    {
        const SceneAnimationDescription* description = animations->FindAnimation(animation);
        ASSERT_NE(description, nullptr) << animation;
        SceneLayer& layer = Layer(path);
        layer.GetAnimation()->Change(*description, layer.GetClock(), offset, delay, instant);
    }

    // One frame of the layer pass.
    void Frame(float seconds)
    {
        timers.frameTime = seconds;
        layers->Advance();
    }

    SceneSubAnimation& Slot(const std::string& path, int32_t kind) { return *Layer(path).GetAnimation()->GetSlots()[kind]; }
    bool Playing(const std::string& path, int32_t kind) { return Layer(path).GetAnimation()->IsPlayingSubAnimation(kind); }
    bool Complete(const std::string& path, int32_t kind) { return Layer(path).GetAnimation()->IsSubAnimationComplete(kind); }

    GUIFont* font = nullptr;
    GUITools::GUITextTool texts;
    SceneVariableManager variables;
    std::unique_ptr<XMLNodeA> root;
    std::unique_ptr<SceneLayerContainer> layers;
    std::unique_ptr<SceneAnimationContainer> animations;
};

// The message of the fatal error `action` raises; empty when none.
template <class Action>
std::wstring FatalMessage(Action action)
{
    try {
        action();
    } catch (const VelkorEngine::FatalError& error) {
        return error.message;
    }
    return std::wstring();
}

enum Kind : int32_t {
    Fade = 0,
    Model = 1,
    Shader = 2,
    Movement = 3,
    Rotate = 4,
    Video = 5,
    FollowMouse = 6,
    ScenePlayerKind = 7,
    Scale = 8,
    WindowKind = 9,
    Button = 10,
    CheckBox = 11,
    Slider = 12,
    ScrollArea = 13,
    TextLabel = 14,
    EditBox = 15,
};

} // namespace animtest
