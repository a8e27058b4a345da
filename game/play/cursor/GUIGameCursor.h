#pragma once
// The game's pointer: named cursor kinds read from "data\cursors\cursors.xml",
// each a sprite with its own material and hotspot, or the program's cursor
// resource when custom cursors are off (the base switches between them).
#include "engine/core/Math.h"
#include "engine/gui_text/GUIGameCursorBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace GameTools {
class DataKeeper;
}

namespace TheGame {

class GUIGameCursor : public GUITools::GUIGameCursorBase {
public:
    static constexpr const char* kFileName = "data\\cursors\\cursors.xml";
    static constexpr int32_t kDefaultResourceId = 109;
    // The layer of the cursor's own holder window: in front of every window
    // a location shows under the same parent (the HUD, close-ups, the
    // inventory's pop-up at 15000 and its dragged item at 16000).
    static constexpr int32_t kGuiLayer = 25000;

    struct CursorInfo {
        int32_t kind = 0;
        int32_t resourceId = kDefaultResourceId;
        VelkorEngine::Vector2 size;
        VelkorEngine::Vector2 offset;
    };

    // Reads the cursor set (a file error is fatal) and shows "default". The
    // cursor windows live in a holder window of their own (`parentWindow`,
    // layer kGuiLayer) made under `parent`.
    GUIGameCursor(const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parent);
    ~GUIGameCursor() override;

    // Moves the holder of the cursor windows under `window`, keeping its
    // layer, so the pointer is drawn in front of what `window` holds.
    void PlaceUnder(VelkorEngine::GUIWindow* window);
    // Moves the holder back under the window it was made under.
    void PlaceAtHome() { PlaceUnder(home); }

    // Makes the window of every key but "default", in key order.
    void LoadTextures();
    void AddCursor(const std::string& key);
    // Null and a logged error for an unknown key.
    const CursorInfo* GetCursorInfo(const std::string& key) const;
    // An empty key means "default"; the key is kept even when unknown.
    void SetCursor(const std::string& key);
    std::string GetCursorName() const { return currentKey; }
    // "default" turns into "click" while MOUSE1 is held and back on release.
    bool Update() override;

    std::map<std::string, std::unique_ptr<CursorInfo>> infos;
    std::string currentKey = "default";
    const GameTools::DataKeeper* resources = nullptr;
    // The holder made by the constructor (owned; also `parentWindow`).
    VelkorEngine::GUIWindow* holder = nullptr;
    // The window the holder was made under.
    VelkorEngine::GUIWindow* home = nullptr;
};

} // namespace TheGame
