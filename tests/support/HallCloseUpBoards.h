#pragma once
// The boards of the sample's puzzle hall close-ups: for each game, the layer
// of its close-up that fills the screen beside the dimming (its ground), the
// layers whose rectangles hold every picture the game draws (its board), and
// whether its ground fills the sides of a wide screen. Rectangles are read
// from the built close-up scene files.
//
// A header: a program that uses it links the XML reader itself.
#include "engine/xml/XMLParser.h"
#include "support/HallGames.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace hallgames {

// A rectangle of the play area in GUI units, y up.
struct Area {
    std::string name;
    float left = 0, bottom = 0, right = 0, top = 0;
};

struct CloseUpBoard {
    // The game's name in the hall's level (its subscreen and host layer).
    const char* name;
    // The close-up's own layer that fills the screen and may run under the
    // bar and the buttons (a ground or a picture under the whole game),
    // beside the dimming that every close-up lays over the hall; null when
    // it has none.
    const char* ground;
    // The close-up's layers (names separated by blanks) whose rectangles
    // hold every picture the game draws; null where the game's board is a
    // picture of the whole play area.
    const char* board = nullptr;
    // Whether the ground fills the sides of a wide screen too.
    bool fillsWidth = false;
};

inline constexpr CloseUpBoard kCloseUpBoards[] = {
    {"lighthouse_jigsaw", "table"},
    {"lighthouse_colour_map", nullptr, "board lamp_shelf"},
    {"lighthouse_alchemist_ritual", "sky"},
    {"lighthouse_bonfire", "ground"},
    {"lighthouse_circuit", "back"},
    {"lighthouse_ants", "ground", nullptr, true},
    {"lighthouse_barrier", "wall"},
    {"treasury_minigame", nullptr, "backdrop"},
    {"weapon_cabinet_minigame", nullptr, "backdrop"},
    {"doors_minigame", nullptr, "backdrop"},
    {"hall_spiders", nullptr, "backdrop"},
    {"toms_office_drawer_minigame", nullptr, "backdrop"},
    {"tree_trunk", nullptr, "backdrop"},
    {"lighthouse_lamp", nullptr, "backdrop"},
    {"lighthouse_galley", "sea", "chip_place", true},
    {"lighthouse_base_door", nullptr, "door"},
    {"lighthouse_platform_switcher", "back"},
    {"lighthouse_portal_emitter", nullptr, "board"},
    {"lighthouse_pump_lid", nullptr, "housing"},
    {"lighthouse_runes", "ground", nullptr, true},
    {"lighthouse_temple_gate", nullptr, "gate"},
    {"clock_lock", nullptr, "lock_plate"},
};

inline void PrintTo(const CloseUpBoard& board, std::ostream* out)
{
    *out << board.name;
}

// The entry of `name`, or null.
inline const CloseUpBoard* FindBoard(const std::string& name)
{
    for (const CloseUpBoard& board : kCloseUpBoards)
        if (name == board.name)
            return &board;
    return nullptr;
}

// The element `name` below `parent` (depth first) and the sum of the
// positions on the way to it, the element's own included.
inline const XMLNodeA* FindPlaced(const XMLNodeA& parent, const std::string& name, float& x, float& y)
{
    for (const XMLNodeA* child : parent.GetChildren()) {
        float cx = 0, cy = 0;
        if (const char* position = child->GetAttribute("position"))
            std::sscanf(position, "%f %f", &cx, &cy);
        if (child->GetName() != nullptr && name == child->GetName()) {
            x += cx;
            y += cy;
            return child;
        }
        float dx = x + cx, dy = y + cy;
        if (const XMLNodeA* found = FindPlaced(*child, name, dx, dy)) {
            x = dx;
            y = dy;
            return found;
        }
    }
    return nullptr;
}

// The rectangle of the layer `name` of the scene file `file` (below the
// built data folder), moved by (dx, dy).
inline Area LayerArea(const std::string& file, const std::string& name, float dx = 0, float dy = 0)
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser().LoadFile(file, root);
    Area area{name};
    float x = dx, y = dy, width = 0, height = 0;
    const XMLNodeA* layers = root ? root->GetChild("layers") : nullptr;
    const XMLNodeA* layer = layers ? FindPlaced(*layers, name, x, y) : nullptr;
    if (layer == nullptr || layer->GetAttribute("size") == nullptr)
        return area;
    std::sscanf(layer->GetAttribute("size"), "%f %f", &width, &height);
    area.left = x;
    area.bottom = y;
    area.right = x + width;
    area.top = y + height;
    return area;
}

// The rectangles the game's pictures stand in, in the scene file `file`:
// its board layers and the close button; empty when the whole play area is
// its board.
inline std::vector<Area> BoardAreas(const std::string& file, const CloseUpBoard& board)
{
    std::vector<Area> areas;
    if (board.board == nullptr)
        return areas;
    std::istringstream names(board.board);
    std::string name;
    while (names >> name)
        areas.push_back(LayerArea(file, name));
    areas.push_back(LayerArea(file, "close_button"));
    return areas;
}

} // namespace hallgames
