#pragma once
// The mouse cursor as the player sees it, in two modes chosen by the saved
// setting ui_custom_cursors: in custom mode a GUI window (one per cursor
// kind) follows the mouse and the system pointer stays hidden; in system mode
// the window shows the system cursor of the current kind. The game's cursor
// class derives from this base, registers its kinds and selects them by
// kind; the base owns the kinds, the switching, the visibility and the
// per-frame placement.
#include "engine/core/Math.h"

#include <cstdint>
#include <map>
#include <memory>

namespace VelkorEngine {
class GUIWindow;
}

namespace GUITools {

class GUIGameCursorBase {
public:
    struct CursorRecord {
        VelkorEngine::GUIWindow* window = nullptr; // owned
        VelkorEngine::Vector2 hotspot;
    };
    struct CursorEntry {
        int32_t resourceId = 0;
        std::unique_ptr<CursorRecord> record;
    };

    // Needs the configuration; hides the system pointer while no kind is
    // current.
    explicit GUIGameCursorBase(VelkorEngine::GUIWindow* parent);
    // Deletes the cursor windows still held by the GUI manager and detaches
    // ui_custom_cursors.
    virtual ~GUIGameCursorBase();
    GUIGameCursorBase(const GUIGameCursorBase&) = delete;
    GUIGameCursorBase& operator=(const GUIGameCursorBase&) = delete;

    // Once per frame; false when the cursor is hidden and nothing was done.
    virtual bool Update();
    virtual void SetVisible(bool visible);

    // Hides `window` and takes it over as the picture of `kind`; a kind that
    // is registered already keeps its first entry (the window then stays
    // with the caller).
    void AddCursor(VelkorEngine::Vector2 hotspot, VelkorEngine::GUIWindow* window, int32_t kind, int32_t resourceId);
    void SetCursor(int32_t kind);
    bool IsVisible() const;

    VelkorEngine::GUIWindow* parentWindow = nullptr;
    bool customCursorsSetting = true;
    bool customMode = true;
    std::map<int32_t, CursorEntry> cursors;
    int32_t requestedKind = -1;
    int32_t appliedKind = -1;
    CursorEntry* current = nullptr;
};

} // namespace GUITools
