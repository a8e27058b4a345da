/*
 * Reads the cursor set into a map by key, builds one sprite window per cursor and tells the base
 * which kind to show. The constructor loads the set, then makes and shows "default"; LoadTextures
 * makes the rest, so a cursor such as "click" has its window only after that call. The windows
 * hang under one holder, which PlaceUnder moves as a whole. Update swaps "default" and "click" by
 * the button's state before it hands the frame to the base.
 */
#include "game/play/cursor/GUIGameCursor.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/resources/DataKeeper.h"

#include <cstdlib>

namespace TheGame {

using VelkorEngine::Vector2;

GUIGameCursor::GUIGameCursor(const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parent)
    : GUIGameCursorBase(parent), resources(resources), home(parent)
{
    if (VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance) {
        holder = gui->CreateEmptyWindow(parent);
        holder->SetLayer(kGuiLayer);
        // AddCursor creates its windows under parentWindow, so this must be set before the first
        // AddCursor below.
        parentWindow = holder;
    }
    std::unique_ptr<GameTools::XMLNodeA> root;
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(kFileName, root);
    } catch (const VelkorEngine::FatalError&) {
        // This handler stands first so that a fatal error passes on unchanged, while other load
        // errors are turned into fatal ones below.
        throw;
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    if (root) {
        int32_t kind = 0;
        for (const GameTools::XMLNodeA* element : root->GetChildren()) {
            auto info = std::make_unique<CursorInfo>();
            // The number is used up even when the key is a duplicate and its info is dropped: for
            // default, click, default, hand the kinds kept are 0, 1 and 3.
            info->kind = kind++;
            if (const char* id = element->GetAttribute("resource_id"))
                info->resourceId = int32_t(std::strtoul(id, nullptr, 10));
            // A cursor without a size gets a zero-sized sprite.
            float size[2] = {0.0f, 0.0f};
            float offset[2] = {0.0f, 0.0f};
            GameTools::XMLNodeA::ReadFloat2Attribute(element, "size", size);
            GameTools::XMLNodeA::ReadFloat2Attribute(element, "offset", offset);
            info->size = Vector2{size[0], size[1]};
            info->offset = Vector2{offset[0], offset[1]};
            // The first element of a key wins, as its kind is the one shown.
            infos.emplace(element->GetName(), std::move(info));
        }
    }
    // The window must exist before its kind is selected; LoadTextures later skips this key so that
    // it isn't made twice.
    AddCursor("default");
    SetCursor("default");
}

GUIGameCursor::~GUIGameCursor()
{
    // The cursor windows become roots and are deleted by the base.
    VelkorEngine::DestroyGUIWindow(holder);
    // The base destructor runs after this one and must not find a pointer to the holder just
    // destroyed.
    parentWindow = nullptr;
}

void GUIGameCursor::PlaceUnder(VelkorEngine::GUIWindow* window)
{
    if (parentWindow == nullptr || window == nullptr)
        return;
    parentWindow->SetParent(window);
    parentWindow->SetLayer(kGuiLayer);
}

void GUIGameCursor::LoadTextures()
{
    for (const auto& [key, info] : infos)
        if (key != "default")
            AddCursor(key);
}

// An unknown key is logged by GetCursorInfo and adds nothing. Without resources the window is
// still made, with a null shader. The info's kind is handed to the base, which is how SetCursor
// finds this window again.
void GUIGameCursor::AddCursor(const std::string& key)
{
    const CursorInfo* info = GetCursorInfo(key);
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    if (info == nullptr || gui == nullptr)
        return;
    const VelkorEngine::Shader* shader = resources ? resources->GetShader("ui/cursors/" + key) : nullptr;
    VelkorEngine::GUIWindow* window = gui->CreateWindow(Vector2{0.0f, 0.0f}, info->size, nullptr, shader, parentWindow);
    // The picture follows the pointer: it must never take the clicks meant
    // for what lies under it.
    window->enabled = false;
    window->UpdateEnabled();
    GUIGameCursorBase::AddCursor(info->offset, window, info->kind, info->resourceId);
}

const GUIGameCursor::CursorInfo* GUIGameCursor::GetCursorInfo(const std::string& key) const
{
    auto found = infos.find(key);
    if (found == infos.end()) {
        VelkorEngine::LogErrorW(L"(GUIGameCursor::GetCursorInfo): Failed to find '" + VelkorEngine::ToWide(key) +
                                L"' cursor");
        return nullptr;
    }
    return found->second.get();
}

void GUIGameCursor::SetCursor(const std::string& key)
{
    // For an unknown key only currentKey changes and the base keeps its former kind; Update then
    // leaves the cursor alone, as the key is neither "default" nor "click".
    currentKey = key.empty() ? std::string("default") : key;
    if (const CursorInfo* info = GetCursorInfo(currentKey))
        GUIGameCursorBase::SetCursor(info->kind);
}

bool GUIGameCursor::Update()
{
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    const bool held = controls != nullptr && controls->IsDown("MOUSE1");
    // Only these two keys swap, so a cursor such as "hand" stays as it is while the button is
    // held.
    if (currentKey == "default" && held)
        SetCursor("click");
    else if (currentKey == "click" && !held)
        SetCursor("default");
    return GUIGameCursorBase::Update();
}

} // namespace TheGame
