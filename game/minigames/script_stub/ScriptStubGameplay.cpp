/*
 * Completes a mini-game as soon as a named script variable holds any text. The constructor binds
 * the variable and raises a fatal error if the attribute naming it is missing or empty, Refresh
 * polls it, and Complete also writes it, so a skip leaves it set too.
 */
#include "game/minigames/script_stub/ScriptStubGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::ScriptStubMiniGame {

namespace {

// The "place" of the level whose "mini_games" element holds the node.
std::wstring LevelOf(const QuestEngine::XMLNodeA* node)
{
    // A missing link on the way up gives "(unknown)", so the error text can be built even for a
    // null node.
    const QuestEngine::XMLNodeA* list = node ? node->GetParent() : nullptr;
    const QuestEngine::XMLNodeA* level = list ? list->GetParent() : nullptr;
    const char* place = level ? level->GetAttribute("place") : nullptr;
    return place ? VelkorEngine::CStrToWide(place) : std::wstring(L"(unknown)");
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    VelkorEngine::LogMessageW(L"SCRIPT STUB TEST", VelkorEngine::MessageNormal);
    const char* variable = element ? element->GetAttribute(kVariableAttribute) : nullptr;
    if (!variable || !*variable || !variables)
        VelkorEngine::RaiseFatal(L"Mini game '" + VelkorEngine::ToWide(name) + L"' of level '" + LevelOf(element) +
                                 L"' has no attribute '" + VelkorEngine::CStrToWide(kVariableAttribute) +
                                 L"' in levels.xml!");
    completion = variables->BindVariable(variable);
    interactive = false;
}

void Gameplay::Refresh(bool paused)
{
    if (!paused)
        elapsed += VelkorEngine::CurrentFrameTime();
    // Pausing stops only the clock, not this poll. The variable stays non-empty afterwards, so the
    // IsCompleted test is what prevents a second completion.
    if (!IsCompleted() && completion && !completion->empty())
        Complete(false);
}

void Gameplay::Complete(bool bySkip)
{
    MiniGameBase::Complete(bySkip);
    SetActive(false);
    if (completion)
        *completion = "1";
}

} // namespace TheGame::ScriptStubMiniGame
