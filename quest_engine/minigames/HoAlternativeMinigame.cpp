/*
 * Stores what the game is given and logs its creation and its end. The pointers are kept as passed
 * and the destructor frees none of them, so their owners must keep them valid while the game uses
 * them.
 */
#include "quest_engine/minigames/HoAlternativeMinigame.h"

#include "engine/core/MessageManager.h"

namespace QuestEngine {

HoAlternativeMinigame::HoAlternativeMinigame(const GUITools::GUITextTool* texts,
                                             SceneTools::SceneVariableManager* variables,
                                             const GameTools::DataKeeper* resources, GameTools::SoundLibrary* sounds,
                                             VelkorEngine::GUIWindow* parentWindow)
    : texts(texts), variables(variables), resources(resources), sounds(sounds), parentWindow(parentWindow)
{
    VelkorEngine::LogMessageW(L"HoAlternativeMinigame", VelkorEngine::MessageNormal);
}

HoAlternativeMinigame::~HoAlternativeMinigame()
{
    VelkorEngine::LogMessageW(L"~HoAlternativeMinigame", VelkorEngine::MessageNormal);
}

} // namespace QuestEngine
