#pragma once
// The content check: reads the sample game's data the way the game reads it
// (the level list, every location's scene through the scene loader, its
// scripts, item, hint and glint files, its close-ups, the inventory
// description, the texts, the in-game interface's and the map's scenes, the
// resource lists, the quest and navigation graphs, mini-game configuration
// files and the sound catalogue) and lists every missing layer, attribute,
// text key, file, material, sound or mini-game type that would stop the
// game, leave a picture blank, a hint pointing at nothing or a sound silent,
// while a location is played, without starting the game.
#include <set>
#include <string>
#include <vector>

namespace VelkorTools {

// One problem: the data file it was found in, the element or layer there
// (may be empty) and what is wrong.
struct ContentProblem {
    std::string file;
    std::string where;
    std::string message;

    bool operator==(const ContentProblem&) const = default;
};

// "file: where: message", or "file: message" without a place.
std::string FormatProblem(const ContentProblem& problem);

// Checks the game data below `gameFolder` (the folder that holds "data\",
// loose files and packs alike). File access goes through a file manager of
// its own, published for the time of the call.
std::vector<ContentProblem> CheckContent(const std::string& gameFolder);

// The names of the sound catalogue below `gameFolder` ("sounds/ui/book_open").
std::set<std::string> CatalogueSounds(const std::string& gameFolder);

} // namespace VelkorTools
