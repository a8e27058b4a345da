#pragma once
// Requests and states that the scene scripts exchange with the game logic
// through scene variables, in the parts that need no location objects.
#include <string>
#include <vector>

namespace SceneTools {
class SceneVariableManager;
}

namespace TheGame {

// The variables a location sets when its game logic is made: "_gameplay_type"
// ("ce" for the bonus play, else "se"), the move of an old completion mark
// ("_hidden_completed-" + place = "1" while "_all_items_collected_on-" +
// place is empty becomes the latter), "_is_collectors_edition" (empty),
// "_vorrel_build" ("1") and "_current_place".
void ApplyConstructionVariables(SceneTools::SceneVariableManager& variables, const std::string& place,
                                bool bonusGameplay);

// "_ho_available-" + scene + "-" + group, lower-cased as a whole.
std::string HoAvailableVariableName(const std::string& sceneName, const std::string& groupName);
// Empty becomes "0"; afterwards "0" while the group's title waits for room
// in the item list, "1" otherwise.
std::string NextHoAvailableValue(const std::string& current, bool groupWaiting);

// Lowering the music and environment while a screen is open.
struct DuckingStep {
    bool fade = false;
    float target = 1.0f; // track volume to reach
    float seconds = 1.0f;
    bool ducked = false; // the flag after this frame
};
DuckingStep DecideMusicDucking(bool screenOpen, bool ducked);

// A request in "_fullscreen_video_state" and the values that go with it.
struct VideoRequest {
    enum class Kind {
        None,
        Start,
        Stop
    } kind = Kind::None;
    bool fade = false;
    bool loop = false;
    float size = 528.0f;     // height of the band
    float position = 160.0f; // its top edge
};
// "start" plays (size and position default to 528 and 160 when empty or not
// a number); "stop" stops unless the state already is "stopped".
VideoRequest ParseVideoRequest(const std::string& state, const std::string& size, const std::string& position);

// The place the map's choice names: a 1-based index as decimal text into
// the map's places. An index outside the list, or text that is no number,
// names no place (empty) and is logged instead of read past the list.
std::string MapChoiceToPlace(const std::string& choice, const std::vector<std::string>& places);

} // namespace TheGame
