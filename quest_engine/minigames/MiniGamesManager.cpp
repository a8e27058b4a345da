#include "quest_engine/minigames/MiniGamesManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIWindow.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <filesystem>
#include <utility>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

constexpr float kUnderMinuteSeconds = 60.0f;

VelkorEngine::GUIWindow* WindowOf(const SceneTools::SceneLayer* layer)
{
    return layer ? layer->GetWindow() : nullptr;
}

// The folder as a reader should see it now: the holder's folder is a data
// path ("\" separated, or an OS path), and a folder that a committed save
// removes but could not yet holds another run's states.
bool FolderExists(const std::wstring& path)
{
    const std::string osPath = VelkorEngine::SaveTransaction::ReadPath(VelkorEngine::ToOsPath(path));
    std::error_code error;
    return !osPath.empty() && std::filesystem::is_directory(std::filesystem::path(osPath), error);
}

} // namespace

bool IsWindowEffectivelyEnabled(const VelkorEngine::GUIWindow* window)
{
    if (!window)
        return false;
    for (const VelkorEngine::GUIWindow* w = window; w; w = w->parent)
        if (!w->enabled)
            return false;
    return true;
}

void MiniGameStateHolder::SaveMiniGameState(const MiniGameBase& game)
{
    std::unique_ptr<MiniGameStateBase>& state = states[game.name];
    if (!state)
        state.reset(game.CreateState());
    game.SaveToState(*state);
}

void MiniGameStateHolder::LoadMiniGameState(MiniGameBase& game)
{
    if (MiniGameStateBase* state = FindState(game.name)) {
        game.LoadFromState(*state);
        return;
    }
    std::wstring gameFolder = JoinFolder(folder, ToWide(game.name));
    if (folder.empty() || !FolderExists(gameFolder))
        return;
    std::unique_ptr<MiniGameStateBase> state(game.CreateState());
    state->Load(gameFolder);
    game.LoadFromState(*state);
    states[game.name] = std::move(state);
}

void MiniGameStateHolder::SaveMiniGameStates()
{
    for (const auto& [name, state] : states)
        state->Save(JoinFolder(folder, ToWide(name)));
}

MiniGameStateBase* MiniGameStateHolder::FindState(const std::string& name) const
{
    auto it = states.find(name);
    return it == states.end() ? nullptr : it->second.get();
}

MiniGamesManager::MiniGamesManager(const GameTools::DataKeeper* globalResources,
                                   const GameTools::DataKeeper* levelResources, const GUITools::GUITextTool* texts,
                                   GameTools::SoundLibrary* sounds, SceneTools::ScenePlayersGroup* group,
                                   SceneTools::SceneVariableManager* variables, MiniGameStateHolder* states,
                                   MiniGameCompletionSink* hintSystem, MiniGamesFactoryBase* factory,
                                   const XMLNodeA* levelElement, MiniGamesListener* listener)
    : globalResources(globalResources), levelResources(levelResources), texts(texts), sounds(sounds), group(group),
      variables(variables), states(states), hintSystem(hintSystem), factory(factory), listener(listener)
{
    miniGames = levelElement ? levelElement->GetChild("mini_games") : nullptr;
    skipped = variables->BindVariable("_mini_game_skipped");
    reset = variables->BindVariable("_reset_mini_game");
}

MiniGamesManager::~MiniGamesManager() { CloseRunningGame(); }

void MiniGamesManager::AddConfig(SceneTools::SceneLayer* ownerLayer, SceneTools::SceneLayer* clickAreaLayer,
                                 SceneTools::ScenePlayer* scenePlayer, const std::string& name)
{
    if (!miniGames)
        VelkorEngine::RaiseFatal(L"The level node does not contain mini games sub node in levels.xml!");
    const XMLNodeA* element = miniGames->GetChild(name.c_str());
    if (!element)
        VelkorEngine::RaiseFatal(L"Can't find mini game '" + ToWide(name) + L"' config in levels.xml!");
    const char* type = element->GetAttribute("type");
    if (!type)
        VelkorEngine::RaiseFatal(L"Mini game '" + ToWide(name) + L"' has no 'type' in levels.xml!");
    auto config = std::make_unique<MiniGameConfig>();
    config->name = element->GetName();
    config->type = type;
    config->ownerLayer = ownerLayer;
    config->clickAreaLayer = clickAreaLayer;
    config->scenePlayer = scenePlayer;
    config->element = element;
    configs.push_back(std::move(config));
}

MiniGameConfig* MiniGamesManager::FindConfig(const std::string& name)
{
    for (const auto& config : configs)
        if (config->name == name)
            return config.get();
    return nullptr;
}

MiniGameBase* MiniGamesManager::CreateMiniGame(const MiniGameConfig& config)
{
    MiniGameCreationContext context;
    context.globalResources = globalResources;
    context.levelResources = levelResources;
    context.texts = texts;
    context.sounds = sounds;
    context.group = group;
    context.scenePlayer = config.scenePlayer;
    context.variables = variables;
    context.hintSystem = hintSystem;
    context.element = config.element;
    context.clickAreaWindow = WindowOf(config.clickAreaLayer);
    context.ownerWindow = WindowOf(config.ownerLayer);
    context.listener = listener;
    return factory->Create(config.type, context);
}

void MiniGamesManager::StartMiniGame(const std::string& name)
{
    MiniGameConfig* config = FindConfig(name);
    if (!config)
        VelkorEngine::RaiseFatal(L"Cannot start minigame '" + ToWide(name) + L"'!");
    VelkorEngine::LogMessageW(L"Opening mini game '" + ToWide(name) + L"'...", VelkorEngine::MessageNormal);
    game.reset(CreateMiniGame(*config));
    gameConfig = config;
    if (states)
        states->LoadMiniGameState(*game);
    // The completion is recorded when the game turns completed while it is
    // played. A game that opens completed (solved, by play or by the skip,
    // in an earlier opening) was recorded then, or never when it was
    // skipped: it records nothing, grants no achievement and logs nothing.
    completionRecorded = game->IsCompleted();
    // Its first frame shows its state whole; a completion its first update
    // makes is recorded as one made later would be.
    game->PrepareFirstFrame();
    settled = false;
    if (listener)
        listener->OnMiniGameOpened(game.get());
}

void MiniGamesManager::RecordCompletion()
{
    if (!game->IsCompleted() || game->WasCompletedBySkip() || completionRecorded)
        return;
    variables->SetVariable("_complete_mini_game-" + game->name, "1");
    VelkorEngine::LogMessageW(L":===================================", VelkorEngine::MessageNormal);
    completionRecorded = true;
    if (game->GetElapsedTime() <= kUnderMinuteSeconds)
        variables->SetVariable("_complete_mini_game_under_minute", "1");
}

void MiniGamesManager::SettleRunningGame()
{
    // Settled once, a game stays still until its next frame: the location's
    // closing save settles it, and its closing then needs no second play.
    if (!game || settled)
        return;
    game->SettleEnding();
    RecordCompletion();
    settled = true;
}

void MiniGamesManager::CloseRunningGame()
{
    if (!game)
        return;
    // An ending cut short is played to its end first: what is kept is what
    // the finished ending leaves.
    SettleRunningGame();
    if (listener)
        listener->OnMiniGameClosing(game.get());
    if (states)
        states->SaveMiniGameState(*game);
    game.reset();
    gameConfig = nullptr;
}

void MiniGamesManager::RefreshRunningGame(bool paused)
{
    settled = false;
    // A game whose end is decided (solved by play or by its skip, in this
    // opening or an earlier one) takes no move: a click on it, a drag or a
    // held button would change a board that its solved mark vouches for.
    // Its ending plays on, and the pointer still moves, so its hover looks
    // stay.
    if (!game->IsEndDecided()) {
        game->Refresh(paused);
        return;
    }
    ButtonsWithheld withheld;
    game->Refresh(paused);
}

void MiniGamesManager::Update(bool pause1, bool pause2, bool pause3)
{
    const bool paused = pause1 || pause2 || pause3;
    // A game started ahead of this update, earlier in its frame, has its
    // first frame in the next update, as a game this update starts does. It
    // is closed at once when its layer was disabled meanwhile.
    if (std::exchange(startedAhead, false) && game) {
        if (!IsWindowEffectivelyEnabled(WindowOf(gameConfig->ownerLayer)))
            CloseRunningGame();
    } else if (game) {
        if (!reset->empty()) {
            if (game->softReset) {
                game->SoftReset();
            } else {
                game.reset();
                game.reset(CreateMiniGame(*gameConfig));
                game->PrepareFirstFrame();
            }
            reset->clear();
        }
        RefreshRunningGame(paused);
        RecordCompletion();
        if (!IsWindowEffectivelyEnabled(WindowOf(gameConfig->ownerLayer)))
            CloseRunningGame();
    }
    StartFirstEnabledGame();
    skipped->clear();
}

void MiniGamesManager::StartEnabledGame()
{
    if (game)
        return;
    StartFirstEnabledGame();
    startedAhead = game != nullptr;
}

void MiniGamesManager::StartFirstEnabledGame()
{
    for (const auto& config : configs) {
        if (game)
            return;
        if (IsWindowEffectivelyEnabled(WindowOf(config->ownerLayer)))
            StartMiniGame(config->name);
    }
}

} // namespace QuestEngine
