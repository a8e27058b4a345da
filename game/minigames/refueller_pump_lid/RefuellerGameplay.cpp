#include "game/minigames/refueller_pump_lid/RefuellerGameplay.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame::RefuellerPumpLid {

namespace {

const char* const kGameName = "refueller_pump_lid";

const char* SoundName(Sound s)
{
    switch (s) {
    case Sound::ButtonClick: return "sounds/mini_games/refueller_pump_lid/button_click";
    case Sound::MoveChip: return "sounds/mini_games/refueller_pump_lid/move_chip";
    default: return "sounds/mini_games/refueller_pump_lid/chip_on_place";
    }
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    softReset = true;
    auto sprite = [this](const std::string& path) {
        GameTools::Sprite2D* s = MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
        if (!s)
            VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(kGameName, path));
        return s;
    };
    for (int b = 0; b < kButtonCount; ++b) {
        const std::string suffix = kButtonSuffixes[std::size_t(b)];
        buttons[std::size_t(b)] = sprite("button_" + suffix);
        selects[std::size_t(b)] = sprite("button_select_" + suffix);
        uses[std::size_t(b)] = sprite("button_use_" + suffix);
    }
    std::string fileName;
    GameTools::XMLNode<char>::ReadStringAttribute(element, "config_file_name", fileName);
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().LoadFile(fileName, root);
    const Config config = ReadConfig(root.get(), VelkorEngine::ToWide(fileName));
    model = std::make_unique<RefuellerModel>(config);
    for (const ChipConfig& chip : config.chips) {
        ChipSprites c;
        c.picture = sprite(chip.name + "_01");
        c.finishMark = sprite(chip.name + "_02");
        const VelkorEngine::Vector2 a = c.picture->GetPosition(), b = c.finishMark->GetPosition();
        c.markOffset = {b.x - a.x, b.y - a.y};
        chipSprites.push_back(c);
    }
    for (std::size_t i = 0; i < chipSprites.size(); ++i)
        model->chips[i].markAlpha = chipSprites[i].finishMark->GetAlpha();
    for (int b = 0; b < kButtonCount; ++b) {
        model->selectAlpha[std::size_t(b)] = selects[std::size_t(b)]->GetAlpha();
        model->useAlpha[std::size_t(b)] = uses[std::size_t(b)]->GetAlpha();
    }
    Sync();
}

Gameplay::~Gameplay() = default;

void Gameplay::Sync()
{
    for (std::size_t i = 0; i < chipSprites.size() && i < model->chips.size(); ++i) {
        const Chip& chip = model->chips[i];
        ChipSprites& c = chipSprites[i];
        const VelkorEngine::Vector2 at{chip.screen.x + chip.offset.x, chip.screen.y + chip.offset.y};
        c.picture->SetPosition(at);
        c.finishMark->SetPosition({at.x + c.markOffset.x, at.y + c.markOffset.y});
        c.finishMark->SetAlpha(chip.markAlpha);
    }
    for (int b = 0; b < kButtonCount; ++b) {
        selects[std::size_t(b)]->SetAlpha(model->selectAlpha[std::size_t(b)]);
        uses[std::size_t(b)]->SetAlpha(model->useAlpha[std::size_t(b)]);
    }
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    const float dt = VelkorEngine::CurrentFrameTime();
    elapsed += dt;
    FrameInput in;
    in.dt = dt;
    in.completed = completed;
    in.skipped = completedBySkip;
    for (int b = 0; b < kButtonCount; ++b) {
        const std::string path = std::string("button_") + kButtonSuffixes[std::size_t(b)];
        in.clicked[std::size_t(b)] = scenePlayer && scenePlayer->IsClickedOnLayer(path);
        in.hovered[std::size_t(b)] = buttons[std::size_t(b)]->control && buttons[std::size_t(b)]->control->hover;
    }
    const FrameOutput out = model->Frame(in);
    if (sounds)
        for (Sound s : out.sounds)
            sounds->Play(SoundName(s), false, 0.2f);
    Sync();
    if (out.complete)
        Complete(false);
}

void Gameplay::Complete(bool bySkip)
{
    MiniGameBase::Complete(bySkip);
    model->pressed = kIdle;
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    if (model->AllHome())
        ReopenSolved(false);
}

void WriteModelState(MiniGameCommon::StateWriter& writer, const RefuellerModel& model)
{
    WriteRefuellerState(writer, model);
}

void ReadModelState(MiniGameCommon::StateReader& reader, RefuellerModel& model)
{
    ReadRefuellerState(reader, model);
}

} // namespace TheGame::RefuellerPumpLid
