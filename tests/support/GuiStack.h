#pragma once
// The engine stack with what GUI tests add on top of the drawing services:
// the controls and the GUI manager, made after the engine stack's services
// and let go before them. A derived stack may make services of its own in
// between (a scene's sprite groups and particle systems).
#include "support/EngineStack.h"
#include "support/NoPointer.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"

#include <memory>

namespace testsupport {

struct GuiStackOptions : EngineStackOptions {
    float virtualWidth = 0.0f; // the GUI's virtual size; 0 takes the back buffer's
    float virtualHeight = 0.0f;
    bool pointer = false; // the window's own pointer instead of NoPointer
};

class GuiStack : public EngineStack {
public:
    ~GuiStack() override { GuiStack::Stop(); }

    bool Start(const GuiStackOptions& options)
    {
        if (!EngineStack::Start(options))
            return false;
        MakeServicesBeforeGui();
        controls.Make();
        gui.Make(options.pointer ? nullptr : std::make_unique<NoPointer>());
        gui->SetVirtualSize(options.virtualWidth > 0.0f ? options.virtualWidth : float(options.width),
                            options.virtualHeight > 0.0f ? options.virtualHeight : float(options.height));
        return true;
    }

    void Stop() override
    {
        gui.Reset();
        controls.Reset();
        ReleaseServicesBeforeGui();
        EngineStack::Stop();
    }

    // The GUI refresh, the sort and draw of every model, and the frame read
    // back top-down.
    goldenimage::Picture DrawFrame()
    {
        gui->Refresh();
        return DrawModels();
    }

#ifndef VELKOR_SUPPORT_NO_GTEST
    // The same, with a test failure for every error logged while drawing.
    goldenimage::Picture DrawCheckedFrame()
    {
        log->ClearNewMessages();
        goldenimage::Picture picture = DrawFrame();
        EXPECT_TRUE(NothingWorseThanWarnings());
        return picture;
    }
#endif

    VelkorEngine::Published<VelkorEngine::Controls> controls;
    VelkorEngine::Published<VelkorEngine::GUIManager> gui;

protected:
    // A derived stack's own services, made after the drawing services and
    // before the controls, and let go after the GUI. A stack that overrides
    // them calls `Stop` in its own destructor, while its members still live.
    virtual void MakeServicesBeforeGui() {}
    virtual void ReleaseServicesBeforeGui() {}
};

} // namespace testsupport
