#pragma once
// The recording stack with what loads GUI and scene resources: the controls
// and the GUI manager (without a pointer, its virtual size the window's),
// made after the graphics services, and the sprite manager, made last.
// Everything goes in reverse order.
#include "support/NoPointer.h"
#include "support/RecordingStack.h"

#include "engine/gui/GUIManager.h"
#include "engine/input/Controls.h"
#include "game_tools/sprites/SpriteManager.h"

#include <memory>

namespace testsupport {

class RecordingGuiStack : public RecordingStack {
public:
    ~RecordingGuiStack() override { RecordingGuiStack::Stop(); }

    void Start(const RecordingStackOptions& options)
    {
        RecordingStack::Start(options);
        controls.Make();
        gui.Make(std::make_unique<NoPointer>());
        gui->SetVirtualSize(float(options.width), float(options.height));
        sprites.Make();
    }

    void Stop() override
    {
        sprites.Reset();
        gui.Reset();
        controls.Reset();
        RecordingStack::Stop();
    }

    VelkorEngine::Published<VelkorEngine::Controls> controls;
    VelkorEngine::Published<VelkorEngine::GUIManager> gui;
    VelkorEngine::Published<GameTools::SpriteManager> sprites;
};

} // namespace testsupport
