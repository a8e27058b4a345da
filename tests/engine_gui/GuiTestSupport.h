#pragma once
// The services the widgets need, made for one test: a log that keeps its
// messages, a window with a chosen client and desktop size, timers, input,
// a render system over the recording device, cameras, shaders, models, a
// file manager over a temporary data folder, and the GUI manager with a
// scripted pointer. Everything is published while it lives.
#include "engine/core/Helpers.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUITextLabelGroupManager.h"
#include "engine/input/Controls.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/ScriptedPointer.h"
#include "support/RecordingRenderSystem.h"
#include "support/TempFolder.h"
#include "tools/fonts/FontFiles.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace guitest {

using namespace VelkorEngine;

class FakeWindow : public Window {
public:
    FakeWindow(int32_t w, int32_t h, int32_t dw, int32_t dh) : desktop(dw, dh)
    {
        modeWidth = uint32_t(w);
        modeHeight = uint32_t(h);
        width = w;
        height = h;
    }
    void SetCursor(uint32_t id) override { shownCursors.push_back(id); }
    std::pair<int32_t, int32_t> GetDesktopSize() const override { return desktop; }
    std::pair<int32_t, int32_t> desktop;
    // The program cursor resources shown, in order.
    std::vector<uint32_t> shownCursors;
};

// The fake window published as the window service while it lives.
using PublishedFakeWindow = testsupport::PublishedValue<FakeWindow, Window>;

using testsupport::ScriptedPointer;

// A glyph file: every code of `codes` a glyph of aspect 0.5 and advance 4,
// laid in a row across the texture.
inline std::string MakeFontFile(uint32_t version, const std::wstring& codes,
                                const std::vector<VelkorTools::FntKerningPair>& kerning = {})
{
    VelkorTools::FntFile font;
    font.version = version;
    float u = 0.0f;
    for (wchar_t code : codes) {
        VelkorTools::FntGlyph glyph;
        glyph.code = uint16_t(code);
        glyph.u = u;
        glyph.uvWidth = 0.01f;
        glyph.uvHeight = 0.1f;
        glyph.aspect = 0.5f;
        glyph.advance = 4;
        font.glyphs.push_back(glyph);
        u += 0.01f;
    }
    font.kerning = kerning;
    return VelkorTools::WriteFnt(font);
}

struct Services {
    explicit Services(int32_t clientWidth = 800, int32_t clientHeight = 600, int32_t desktopWidth = 800,
                      int32_t desktopHeight = 600)
        : window(clientWidth, clientHeight, desktopWidth, desktopHeight),
          files(Utf8ToWide(folder.Path()), false)
    {
        // The render system sizes the window to its video mode; the tests
        // want the client size they asked for.
        window.modeWidth = uint32_t(clientWidth);
        window.modeHeight = uint32_t(clientHeight);
        window.width = clientWidth;
        window.height = clientHeight;
        auto scripted = std::make_unique<ScriptedPointer>();
        pointer = scripted.get();
        gui.Make(std::move(scripted));
        gui->SetVirtualSize(float(clientWidth), float(clientHeight));
    }
    // Every service goes in the reverse order of the members, the GUI first.

    // Writes a data file and adds a font of it under `name` (size 10).
    GUIFont* AddFont(const std::string& name, const std::string& bytes, const ShaderDescriptor& material = {})
    {
        const std::string path = "fonts\\" + name + ".fnt";
        VelkorTools::WriteWholeFile(folder.Path() + "/fonts/" + name + ".fnt", bytes);
        GUIFont* font = gui->GetFontManager()->AddFont(false, name, path, material);
        if (font != nullptr)
            font->size = 10.0f;
        return font;
    }

    // One input pass with the pointer at a GUI point and MOUSE1 as given.
    void Pass(Vector2 point, bool down, bool pressedNow)
    {
        pointer->clientX = point.x;
        pointer->clientY = float(window.height) - 1.0f - point.y;
        controls.held["MOUSE1"] = down;
        controls.pressed["MOUSE1"] = pressedNow;
        gui->Update();
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    PublishedFakeWindow window;
    testsupport::PublishedValue<TimerManager> timers;
    testsupport::PublishedValue<FileManager> files;
    testsupport::PublishedValue<Controls> controls;
    testsupport::RecordingRenderSystem render;
    testsupport::PublishedValue<CameraManager> cameras;
    testsupport::PublishedValue<ShaderManager> shaders;
    testsupport::PublishedValue<ModelManager> models;
    ScriptedPointer* pointer = nullptr;
    Published<GUIManager> gui;
};

} // namespace guitest
