/*
 * Translates between the text held in scene variables and the values the game logic works with.
 * Apart from the construction step, which writes to the variable store, the functions compute
 * their result from their arguments, so the caller keeps state such as the ducking flag and passes
 * it in again.
 */
#include "game/play/logic/ScriptRequests.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace TheGame {

void ApplyConstructionVariables(SceneTools::SceneVariableManager& variables, const std::string& place,
                                bool bonusGameplay)
{
    variables.SetVariable("_gameplay_type", bonusGameplay ? "ce" : "se");
    const std::string completed = "_hidden_completed-" + place;
    const std::string allCollected = "_all_items_collected_on-" + place;
    // An existing value in the new mark is left alone, and the old mark then stays too.
    if (variables.GetVariable(completed) == "1" && variables.GetVariable(allCollected).empty()) {
        variables.SetVariable(allCollected, "1");
        variables.SetVariable(completed, "");
    }
    variables.SetVariable("_is_collectors_edition", "");
    variables.SetVariable("_vorrel_build", "1");
    variables.SetVariable("_current_place", place);
}

std::string HoAvailableVariableName(const std::string& sceneName, const std::string& groupName)
{
    return VelkorEngine::ToLowerCopy("_ho_available-" + sceneName + "-" + groupName);
}

std::string NextHoAvailableValue(const std::string& current, bool groupWaiting)
{
    // The first call gives "0" even if the group is not waiting; the next one can give "1".
    if (current.empty())
        return "0";
    return groupWaiting ? "0" : "1";
}

DuckingStep DecideMusicDucking(bool screenOpen, bool ducked)
{
    DuckingStep step;
    step.ducked = ducked;
    // A fade starts only when the screen and the flag disagree. The caller must keep the returned
    // flag, or the fade would start again each frame.
    if (screenOpen && !ducked) {
        step.fade = true;
        step.target = 0.3f;
        step.ducked = true;
    } else if (!screenOpen && ducked) {
        step.fade = true;
        step.target = 1.0f;
        step.ducked = false;
    }
    return step;
}

namespace {

float NumberOr(const std::string& text, float fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Leading digits are enough, so "200px" gives 200. Text without a number, "nan" and an
    // overflow such as "1e99" give the fallback.
    if (end == text.c_str() || !std::isfinite(value))
        return fallback;
    return value;
}

bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

} // namespace

VideoRequest ParseVideoRequest(const std::string& state, const std::string& size, const std::string& position)
{
    VideoRequest request;
    request.fade = Contains(state, "fade");
    request.loop = Contains(state, "loop");
    // Words are found anywhere in the text, so "start_loop" starts a looping video. Start wins if
    // both words occur, and "stopped" needs its own test because it contains "stop".
    if (Contains(state, "start")) {
        request.kind = VideoRequest::Kind::Start;
        request.size = NumberOr(size, 528.0f);
        request.position = NumberOr(position, 160.0f);
    } else if (Contains(state, "stop") && state != "stopped") {
        request.kind = VideoRequest::Kind::Stop;
    }
    return request;
}

std::string MapChoiceToPlace(const std::string& choice, const std::vector<std::string>& places)
{
    int64_t index = 0;
    const char* end = choice.data() + choice.size();
    const auto [ptr, error] = std::from_chars(choice.data(), end, index);
    // The whole text must be a number in range: with three places, "3" gives the last one, while
    // "0", "4", "2x" and empty text are refused.
    if (error != std::errc() || ptr != end || index < 1 || index > static_cast<int64_t>(places.size())) {
        VelkorEngine::LogErrorW(L"Map: the chosen location '" + VelkorEngine::ToWide(choice) +
                                L"' is no location of the map");
        return {};
    }
    return places[static_cast<std::size_t>(index - 1)];
}

} // namespace TheGame
