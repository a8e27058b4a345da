#pragma once
// The galley map over its scene: five chip sprites under "chip_place", the
// path pictures and the click mask, driven by GalleyModel. The game keeps
// its own state class and file, "galley_minigame.mgs".
#include "game/minigames/galley/GalleyModel.h"
#include "quest_engine/minigames/MiniGameBase.h"

#include <array>
#include <memory>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class Sprite2D;
}

namespace TheGame::GalleyMinigame {

// The chips' records in "galley_minigame.mgs" (a u32 count, then 20 bytes
// per chip); the flags and the elapsed time go to the base file beside it,
// so a solved or skipped galley stays so after a restart.
class GalleyState : public QuestEngine::MiniGameStateBase {
public:
    static constexpr const wchar_t* kFileName = L"galley_minigame.mgs";

    void Save(const std::wstring& folder) override;
    // A count that the file cannot hold leaves the records as they were.
    void Load(const std::wstring& folder) override;
    // The flags, then the chips' records.
    void AppendKept(std::vector<uint8_t>& out) const override;

    std::vector<ChipRecord> records;
};

class Gameplay : public QuestEngine::MiniGameBase {
public:
    static constexpr const char* kDataFile = "data\\mini_games\\newlywed_minigame\\galley.xml";

    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    QuestEngine::MiniGameStateBase* CreateState() const override;
    void SaveToState(QuestEngine::MiniGameStateBase& state) const override;
    void LoadFromState(const QuestEngine::MiniGameStateBase& state) override;

    std::unique_ptr<GalleyModel> model;

private:
    struct ChipSprites {
        std::unique_ptr<GameTools::Sprite2D> picture, highlight, endPicture, clickArea;
    };
    void Sync();

    std::array<ChipSprites, kChipCount> chips;
    std::array<std::unique_ptr<GameTools::Sprite2D>, kChipCount> pathPictures;
    std::unique_ptr<GameTools::Sprite2D> clickMask;
    std::array<GameTools::Sprite2D*, kPathLayerCount> pathLayers{};
    // The chip place's window: the chips and the route points stand in it.
    VelkorEngine::GUIWindow* chipWindow = nullptr;
};

} // namespace TheGame::GalleyMinigame
