/*
 * Connects the galley puzzle's model to the scene, the input, the sounds and the save files. In
 * each unpaused frame Gameplay collects a FrameInput, lets GalleyModel decide, and acts on the
 * FrameOutput. Sync carries positions and alphas from the model to the sprites, and the sprites
 * answer only with their hover state. Saving passes the model's chip records through GalleyState
 * into a file, and loading brings them back the same way. File errors in the chip records are
 * logged and play goes on, while a data file that cannot be loaded is fatal.
 */
#include "game/minigames/galley/GalleyGameplay.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cstring>

namespace TheGame::GalleyMinigame {

namespace {

const char* const kGameName = "ce_puzzle_map";
const char* const kPrefix = "mini_games/newlywed_minigame/";
const char* const kSelectSound = "sounds/mini_games/galley_minigame/select_chip";
const char* const kMoveLoop = "sounds/mini_games/galley_minigame/move_loop";

bool Hovered(const GameTools::Sprite2D* sprite) { return sprite && sprite->control && sprite->control->hover; }

// A missing layer or a layer without a test window counts as not hovered.
bool LayerHovered(const SceneTools::SceneLayer* layer)
{
    if (!layer)
        return false;
    const VelkorEngine::GUIWindow* window = layer->GetTestWindow();
    return window && window->hover;
}

// Copies the four bytes unchanged, so a float goes through the file and back through FromBits
// without rounding. A pointer cast instead would break the language's aliasing rules.
uint32_t ToBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float FromBits(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

// Writes the record count and then 20 bytes per record, five values of 4 bytes each: two records
// make 4 + 40 = 44 bytes. Load depends on this layout and on the order of the fields.
void GalleyState::Save(const std::wstring& folder)
{
    MiniGameStateBase::Save(folder);
    const std::wstring path = QuestEngine::JoinFolder(folder, kFileName);
    std::unique_ptr<VelkorEngine::FileBinary> file;
    try {
        // A missing file manager is turned into a FileError, so that it ends in the same log
        // message as a failed opening.
        if (VelkorEngine::FileManager::instance == nullptr)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
        std::vector<uint8_t> bytes;
        auto put = [&bytes](uint32_t v) {
            // The lowest byte goes first whatever the machine's own order: 0x01020304 is written
            // as 04 03 02 01.
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        };
        put(uint32_t(records.size()));
        for (const ChipRecord& r : records) {
            put(uint32_t(r.current));
            put(uint32_t(r.firstHeading));
            put(ToBits(r.segmentTime));
            put(ToBits(r.x));
            put(ToBits(r.y));
        }
        file->Write(bytes.data(), 1, uint32_t(bytes.size()));
        // The old file is replaced only once the new one is complete.
        file->Commit();
    } catch (const VelkorEngine::FileError& error) {
        // There is no file to discard when the opening itself failed. The error stops here, so the
        // caller is not told that the records were not written.
        if (file)
            file->Discard();
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

// Appends 8 + 12 = 20 bytes per record after the base's part. Unlike the file, this has no count
// in front and keeps the machine's own byte order.
void GalleyState::AppendKept(std::vector<uint8_t>& out) const
{
    MiniGameStateBase::AppendKept(out);
    for (const ChipRecord& record : records) {
        const int32_t whole[2] = {record.current, record.firstHeading};
        const float parts[3] = {record.segmentTime, record.x, record.y};
        const auto* raw = reinterpret_cast<const uint8_t*>(whole);
        out.insert(out.end(), raw, raw + sizeof(whole));
        raw = reinterpret_cast<const uint8_t*>(parts);
        out.insert(out.end(), raw, raw + sizeof(parts));
    }
}

void GalleyState::Load(const std::wstring& folder)
{
    MiniGameStateBase::Load(folder);
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, QuestEngine::JoinFolder(folder, kFileName),
                                                                      0, false);
        uint8_t head[4];
        file->Read(1, head, 4);
        const uint32_t count = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                               uint32_t(head[3]) << 24;
        // With no records in the file, those already in this state stay as they are.
        if (count == 0)
            return;
        // The count is checked before it sets the size of a buffer, so a damaged file cannot ask
        // for a huge one. Dividing the remaining bytes avoids the overflow that count * 20 could
        // have: 45 bytes left allow 2 records.
        if (count > file->GetRemaining() / 20) {
            VelkorEngine::LogMessageW(L"(GalleyState::Load): file '" + QuestEngine::JoinFolder(folder, kFileName) +
                                          L"' is shorter than its record count",
                                      VelkorEngine::MessageNormal);
            return;
        }
        std::vector<uint8_t> bytes(std::size_t(count) * 20);
        file->Read(1, bytes.data(), uint32_t(bytes.size()));
        std::vector<ChipRecord> read(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto get = [&](int field) {
                // Record i starts at i * 20 and its fields follow 4 bytes apart, so field 2 of
                // record 1 starts at byte 28.
                const uint8_t* p = &bytes[std::size_t(i) * 20 + std::size_t(field) * 4];
                return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            };
            read[i] = {int32_t(get(0)), int32_t(get(1)), FromBits(get(2)), FromBits(get(3)), FromBits(get(4))};
        }
        // The records are replaced only after the whole file has been read and decoded; an error
        // on the way leaves the old ones.
        records = std::move(read);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    try {
        GameTools::XMLParser().LoadFile(kDataFile, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    model = std::make_unique<GalleyModel>(ReadGalleyData(root.get(), VelkorEngine::ToWide(kDataFile)));

    // The level's resources are used alone when there are any; a name missing there is not looked
    // up in the global ones.
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    auto shader = [resources](const std::string& name) { return resources ? resources->GetShader(name) : nullptr; };
    auto pack = [resources](const std::string& name) {
        return resources ? resources->GetTexturePack(name) : nullptr;
    };
    SceneTools::SceneLayer* chipPlace = MiniGameCommon::FindRequiredLayer(scenePlayer, "chip_place", kGameName);
    chipWindow = chipPlace->GetWindow();

    // The lit stretches and the click mask belong to the map: they hang in
    // the chip place's window, so that they stand where the map stands
    // wherever the close-up places it.
    for (int i = 0; i < kChipCount; ++i) {
        auto path = std::make_unique<GameTools::Sprite2D>(pack("galley_minigame/paths"), "path" + std::to_string(i));
        MiniGameCommon::PlaceInScene(*path, scenePlayer, chipWindow);
        path->control->SetLayer(100);
        path->SetAlpha(0.0f);
        pathPictures[std::size_t(i)] = std::move(path);
    }
    const VelkorEngine::Vector2 size{256.0f, 256.0f};
    for (int i = 0; i < kChipCount; ++i) {
        ChipSprites& c = chips[std::size_t(i)];
        const std::string name = std::string(kPrefix) + kChips[std::size_t(i)].name;
        // The picture is the parent of the chip's other three sprites, so moving it in Sync moves
        // the whole chip.
        c.picture = std::make_unique<GameTools::Sprite2D>(shader(name), VelkorEngine::Vector2{}, size,
                                                          VelkorEngine::Vector2{1, 1});
        c.picture->SetParentWindow(chipWindow);
        c.picture->control->SetLayer(150);
        c.highlight = std::make_unique<GameTools::Sprite2D>(shader(name + "_s"), VelkorEngine::Vector2{}, size,
                                                            VelkorEngine::Vector2{1, 1});
        c.highlight->SetParent(c.picture.get());
        c.highlight->control->SetLayer(-1);
        c.highlight->SetAlpha(0.0f);
        c.endPicture = std::make_unique<GameTools::Sprite2D>(shader(name + "_end"), VelkorEngine::Vector2{}, size,
                                                             VelkorEngine::Vector2{1, 1});
        c.endPicture->SetParent(c.picture.get());
        c.endPicture->control->SetLayer(2);
        c.endPicture->SetAlpha(0.0f);
        c.clickArea = std::make_unique<GameTools::Sprite2D>(pack(std::string(kPrefix) + "selections"),
                                                            "active_zone_click_circle");
        c.clickArea->SetParent(c.picture.get());
        c.clickArea->control->SetLayer(3);
        c.clickArea->SetPosition({10.0f, 10.0f});
        // The picture's children took the GUI's camera when they were made:
        // the whole chip is drawn with the chip place's camera.
        MiniGameCommon::UseCameraOf(*c.picture, chipWindow);
    }
    clickMask = std::make_unique<GameTools::Sprite2D>(pack("galley_minigame/alpha_selection"), "click_mask");
    MiniGameCommon::PlaceInScene(*clickMask, scenePlayer, chipWindow);
    clickMask->control->SetLayer(180);
    for (int i = 0; i < kPathLayerCount; ++i) {
        // The scene counts its path layers from 1 and the array from 0. A layer the scene lacks
        // stays null, and Sync passes over it.
        SceneTools::SceneLayer* layer = scenePlayer ? scenePlayer->FindLayer("path_" + std::to_string(i + 1)) : nullptr;
        pathLayers[std::size_t(i)] = layer ? layer->GetSprite() : nullptr;
        // The model starts from the alpha the scene gives the layer; otherwise the Sync below
        // would overwrite it with the model's own starting value.
        if (pathLayers[std::size_t(i)])
            model->pathLayerAlpha[std::size_t(i)] = pathLayers[std::size_t(i)]->GetAlpha();
    }
    // Places the chips and sets their alphas from the model before the first frame.
    Sync();
}

Gameplay::~Gameplay()
{
    // A game closed while the loop plays gets no further frame in which Refresh could stop it.
    if (sounds && sounds->GetSoundState(kMoveLoop) == GameTools::SoundLibrary::Playing)
        sounds->Stop(kMoveLoop, false, 0.2f);
    // Children before their parents.
    for (ChipSprites& c : chips) {
        c.clickArea.reset();
        c.endPicture.reset();
        c.highlight.reset();
        c.picture.reset();
    }
}

void Gameplay::Sync()
{
    for (int i = 0; i < kChipCount; ++i) {
        const Chip& chip = model->chips[std::size_t(i)];
        ChipSprites& c = chips[std::size_t(i)];
        c.picture->SetPosition({chip.position.x, chip.position.y});
        c.picture->SetAlpha(chip.pictureAlpha);
        c.highlight->SetAlpha(chip.highlightAlpha);
        c.endPicture->SetAlpha(chip.endAlpha);
        // Visibility is separate from alpha, and the control is updated only when the value really
        // changes.
        if (c.endPicture->control->visible != chip.endVisible) {
            c.endPicture->control->visible = chip.endVisible;
            c.endPicture->control->UpdateVisible();
        }
        pathPictures[std::size_t(i)]->SetAlpha(model->pathPictureAlpha[std::size_t(i)]);
    }
    for (int i = 0; i < kPathLayerCount; ++i)
        if (pathLayers[std::size_t(i)])
            pathLayers[std::size_t(i)]->SetAlpha(model->pathLayerAlpha[std::size_t(i)]);
}

// The hover states belong to the places the sprites got from the last Sync, so the model judges a
// press by what was on screen. While paused nothing runs, and elapsed stands still too.
void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    FrameInput in;
    in.dt = VelkorEngine::CurrentFrameTime();
    in.pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    {
        // The route points are laid out where the chips are drawn: in the
        // chip place's window.
        const VelkorEngine::Vector2 cursor = MiniGameCommon::CursorIn(chipWindow);
        in.cursor = {cursor.x, cursor.y};
    }
    for (int i = 0; i < kChipCount; ++i)
        in.chipHovered[std::size_t(i)] = Hovered(chips[std::size_t(i)].clickArea.get());
    in.clickMaskHovered = Hovered(clickMask.get());
    if (scenePlayer && scenePlayer->GetLayerContainer())
        in.goBackHovered = LayerHovered(scenePlayer->FindLayer("active_zone_go_back"));
    // The layer is asked only in a frame with a press.
    in.resetClicked = scenePlayer && in.pressed && scenePlayer->IsClickedOnLayer("reset_button/selection");
    // The model learns of a completion, by play or by skip, from these two flags.
    in.completed = completed;
    in.skipped = completedBySkip;

    const FrameOutput out = model->Frame(in);
    if (out.activate) {
        SetActive(true);
        SetInteractive(true);
    }
    // An empty name leaves the cursor as it was.
    if (!out.cursor.empty())
        cursorName = out.cursor;
    if (out.addElapsed)
        elapsed += in.dt;
    if (sounds)
        for (Sound s : out.sounds) {
            if (s == Sound::SelectChip)
                sounds->Play(kSelectSound, true, 0.2f);
            else if (s == Sound::MoveLoopStart)
                sounds->Play(kMoveLoop, true, 0.2f);
            else
                sounds->Stop(kMoveLoop, false, 0.2f);
        }
    // The sprites show the frame's result before the completion is reported, so the base completes
    // with the final picture in place.
    Sync();
    if (out.complete)
        Complete(false);
}

QuestEngine::MiniGameStateBase* Gameplay::CreateState() const
{
    return new GalleyState();
}

void Gameplay::SaveToState(QuestEngine::MiniGameStateBase& state) const
{
    state.active = active;
    state.completed = completed;
    state.completedBySkip = completedBySkip;
    state.elapsed = elapsed;
    // A state of another type still gets the common fields above; only the chip records are left
    // out.
    if (auto* own = dynamic_cast<GalleyState*>(&state))
        own->records = model->SaveRecords();
}

void Gameplay::LoadFromState(const QuestEngine::MiniGameStateBase& state)
{
    active = state.active;
    completed = state.completed;
    completedBySkip = state.completedBySkip;
    elapsed = state.elapsed;
    if (const auto* own = dynamic_cast<const GalleyState*>(&state)) {
        // The records have to be loaded before one of the Show calls below settles the picture,
        // since those work on the chips in their restored places.
        if (!model->LoadRecords(own->records))
            VelkorEngine::LogMessageW(L"(Galley::LoadFromState): a chip record names a point outside the map; "
                                      L"the chips keep their places",
                                      VelkorEngine::MessageNormal);
    }
    // A galley reopens as it was left, without fading anything in again: a
    // finished one as its ending left it (the skip's animation over, or
    // every chip home and lit), an unfinished one with the chips resting at
    // home shown home and their stretches lit.
    if (completed && completedBySkip)
        model->ShowSkipFinish();
    else if (completed)
        model->ShowSolvedFinish();
    else
        model->ShowSettled();
    Sync();
}

} // namespace TheGame::GalleyMinigame
