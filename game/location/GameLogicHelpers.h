#pragma once
// Small helpers the sources of the level logic share, and the names they
// all use: attributes and numbers read from the level's elements, the keys
// of this frame, the lists of layers and the screens' windows.
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/xml/XMLNode.h"
#include "game/play/logic/GameLogicVariableManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace SceneTools {
class SceneLayer;
}

namespace TheGame::GameLogicHelpers {

using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;
using Slot = GameLogicVariableManager::Slot;

inline bool ParseInt(const std::string& text, int32_t& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ')
        ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr != begin;
}

inline std::string Attribute(const GameTools::XMLNode<char>* element, const char* name)
{
    const char* value = element != nullptr ? element->GetAttribute(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

inline bool Contains(const std::vector<SceneTools::SceneLayer*>& list, const SceneTools::SceneLayer* layer)
{
    return layer != nullptr && std::find(list.begin(), list.end(), layer) != list.end();
}

inline VelkorEngine::Controls* Input() { return VelkorEngine::Controls::instance; }

inline bool Pressed(const char* key) { return Input() != nullptr && Input()->IsPressed(key); }

inline bool Down(const char* key) { return Input() != nullptr && Input()->IsDown(key); }

// A closed screen's scene is neither drawn nor takes the pointer from the
// scenes below it.
inline void ShowScreenWindow(GUIWindow* window, bool open)
{
    if (window == nullptr || window->visible == open)
        return;
    window->visible = open;
    window->UpdateVisible();
}

} // namespace TheGame::GameLogicHelpers
