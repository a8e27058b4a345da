/*
 * Draws PlatformSwitcherModel over its scene and feeds it the mouse. The constructor reads the
 * configuration, finds the layers and makes three pictures for each cell that has sprites. Each
 * Refresh passes hover and button state to the model's Frame, plays the sounds it returns,
 * completes the game once the model is solved and calls Sync, which brings cells, line strips,
 * tail and labels up to date. A skip does not finish the game directly: it starts a replay, and
 * Refresh completes when that reaches the solved state.
 */
#include "game/minigames/platform_switcher/PlatformSwitcherGameplay.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/models/Model.h"
#include "engine/render/RenderResources.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"

#include <cmath>
#include <cstring>

namespace TheGame::PlatformSwitcher {

namespace {

const char* const kGameName = "ce_wharf_sub_puzzle_gate";
const char* const kMaterialPrefix = "ce_wharf_sub_puzzle_gate/";

bool Hovered(const GameTools::Sprite2D* sprite) { return sprite && sprite->control && sprite->control->hover; }

const char* SoundName(Sound s)
{
    // Any value besides the three named ones gets the completion sound.
    switch (s) {
    case Sound::ButtonClick: return "sounds/mini_games/ce_wharf_puzzle/button_click";
    case Sound::ZeroCounter: return "sounds/mini_games/ce_wharf_puzzle/zerro_counter";
    case Sound::ResetLine: return "sounds/mini_games/ce_wharf_puzzle/reset_line";
    default: return "sounds/mini_games/ce_wharf_puzzle/complete";
    }
}

VelkorEngine::Matrix4 Multiply(const VelkorEngine::Matrix4& a, const VelkorEngine::Matrix4& b)
{
    return VelkorEngine::MultiplyMatrix4(a, b);
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    VelkorEngine::LogMessageW(L"PlatformSwitcher Minigame started", VelkorEngine::MessageNormal);
    SetInteractive(true);
    std::unique_ptr<GameTools::XMLNode<char>> root;
    try {
        // The game cannot be built without its configuration, so a file error is turned into a
        // fatal one here.
        GameTools::XMLParser().LoadFile(kConfigFile, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    const Config config = ReadConfig(root.get(), VelkorEngine::ToWide(kConfigFile));

    // Never hands back null: a missing layer or sprite is fatal, which is why the lights and the
    // grid are used unchecked later.
    auto layerSprite = [this](const std::string& path) {
        GameTools::Sprite2D* s = MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
        if (!s)
            VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(kGameName, path));
        return s;
    };
    grid = layerSprite("mini_game")->control;
    back = layerSprite("back");
    lightStart = layerSprite("light_start");
    lightEnd = layerSprite("light_end");
    std::array<Vec2, 4> offsets{};
    const VelkorEngine::Vector2 gridAbsolute = VelkorEngine::GetWindowAbsolutePosition(grid);
    for (int c = 1; c <= 3; ++c) {
        labels[std::size_t(c)] = layerSprite(std::string("number_") + kColourNames[std::size_t(c)])->control;
        const VelkorEngine::Vector2 labelAbsolute = VelkorEngine::GetWindowAbsolutePosition(labels[std::size_t(c)]);
        // The grid's origin measured from each label: a grid at 300,200 and a label at 250,180
        // give 50,20. Colours run from 1 to 3 here, so entry 0 stays zero.
        offsets[std::size_t(c)] = {gridAbsolute.x - labelAbsolute.x, gridAbsolute.y - labelAbsolute.y};
    }
    model = std::make_unique<PlatformSwitcherModel>(config, grid->size.x, grid->size.y, offsets);
    // Sounds queued while the model was being built are dropped, so opening the game does not play
    // them.
    model->pendingSounds.clear();

    // The level's resources win over the global ones. With neither, sprites are still made, only
    // with a null shader.
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    for (int i = 0; i < kCellCount; ++i) {
        const Cell& cell = model->cells[std::size_t(i)];
        // Such a cell keeps an invalid button, and Sync and Refresh pass over it by that flag.
        if (!cell.hasSprites)
            continue;
        Button& b = buttons[std::size_t(i)];
        const std::string base = std::string(kMaterialPrefix) + kColourNames[std::size_t(cell.colour)];
        // The suffix completes the material name after the prefix and the colour. Layers 10 and 14
        // are starting values that Sync exchanges between the normal and pressed pictures; the
        // highlight stays on 12 between them.
        auto make = [&](const char* suffix, int32_t layer, float alpha) {
            auto s = std::make_unique<GameTools::Sprite2D>(resources ? resources->GetShader(base + suffix) : nullptr,
                                                           VelkorEngine::Vector2{cell.position.x, cell.position.y},
                                                           VelkorEngine::Vector2{kCellSize, kCellSize},
                                                           VelkorEngine::Vector2{1, 1});
            MiniGameCommon::PlaceUnder(*s, grid);
            s->control->SetLayer(layer);
            s->SetAlpha(alpha);
            return s;
        };
        b.normal = make("_n", 10, 1.0f);
        b.highlight = make("_s", 12, 0.0f);
        b.pressedPicture = make("_p", 14, 0.0f);
        b.valid = true;
    }
    Sync();
}

Gameplay::~Gameplay()
{
    tailSprite.reset();
    lineSprites.clear();
}

// Lays a strip 16 units high along a segment by giving its window a matrix of its own. A segment
// from 0,0 to 30,40 has length 50 and its middle at 15,20.
void Gameplay::BuildLine(GameTools::Sprite2D& sprite, const Segment& s) const
{
    VelkorEngine::GUIWindow* window = sprite.control;
    if (!window)
        return;
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    // The grid's absolute position is baked into the matrix, so a strip keeps it until it is built
    // again.
    const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(grid);
    VelkorEngine::Matrix4 rotation;
    rotation[0] = std::cos(angle);
    rotation[1] = -std::sin(angle);
    rotation[4] = std::sin(angle);
    rotation[5] = std::cos(angle);
    VelkorEngine::Matrix4 scale;
    scale[0] = length;
    scale[5] = 16.0f;
    // The factors act from last to first: scale to length by 16, shift the middle to the origin,
    // rotate, move to the segment's middle, then add the grid's position. Rotating before the
    // centring shift would swing the strip around its corner.
    VelkorEngine::Matrix4 m = VelkorEngine::MakeTranslationMatrix(origin.x, origin.y, 0.0f);
    m = Multiply(m, VelkorEngine::MakeTranslationMatrix((s.x0 + s.x1) * 0.5f, (s.y0 + s.y1) * 0.5f, 0.0f));
    m = Multiply(m, rotation);
    m = Multiply(m, VelkorEngine::MakeTranslationMatrix(-length * 0.5f, -8.0f, 0.0f));
    m = Multiply(m, scale);
    window->hasCustomMatrix = true;
    window->customMatrix = m;
    // The strip repeats its texture every 16 units: wrap on, additive blend
    // over source alpha, u around the texture's middle.
    VelkorEngine::Model* quad = window->model;
    // The matrix is already set at this point, so a strip without a model keeps its placement and
    // only misses the texture setup.
    if (!quad)
        return;
    if (VelkorEngine::Shader* material = quad->GetShader()) {
        if (!material->layers.empty())
            material->layers[0].wrap = 1;
        material->blendSource = 4;
        material->blendDestination = 1;
    }
    VelkorEngine::VertexBuffer* vertices = quad->GetVertexBuffer();
    if (!vertices || vertices->vertexCount < 4 || !vertices->vertices)
        return;
    uint8_t* data = vertices->Lock(0, 4);
    // The texture coordinates lie 4 bytes further on when the vertices carry a colour.
    const std::size_t uvOffset = vertices->withColor ? 28 : 24;
    float xs[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&xs[i], data + std::size_t(i) * vertices->vertexSize, sizeof(float));
    // The mean x tells left vertices from right ones without relying on the order in which the
    // quad stores them.
    const float middle = (xs[0] + xs[1] + xs[2] + xs[3]) * 0.25f;
    for (int i = 0; i < 4; ++i) {
        // The ends differ by length / 16, one repeat per 16 units: a length of 64 gives u from
        // -1.5 to 2.5, which is four repeats.
        const float u = xs[i] > middle ? 0.5f + length / 32.0f : 0.5f - length / 32.0f;
        std::memcpy(data + std::size_t(i) * vertices->vertexSize + uvOffset, &u, sizeof(float));
    }
    vertices->Unlock();
}

// Copies the model onto the sprites and can run at any time after construction. Strips, tail and
// label texts are compared with what was last shown, so unchanged ones are not made again.
void Gameplay::Sync()
{
    for (int i = 0; i < kCellCount; ++i) {
        Button& b = buttons[std::size_t(i)];
        if (!b.valid)
            continue;
        const Cell& cell = model->cells[std::size_t(i)];
        // The picture shown is the "_p" one while the cell is pressed.
        GameTools::Sprite2D* shown = cell.pressed ? b.pressedPicture.get() : b.normal.get();
        GameTools::Sprite2D* other = cell.pressed ? b.normal.get() : b.pressedPicture.get();
        // The two alphas belong to the roles, not to the pictures: normalAlpha goes to whichever
        // picture is shown, so a pressed cell draws its "_p" picture with it.
        shown->SetAlpha(cell.normalAlpha);
        other->SetAlpha(cell.pressedAlpha);
        if (shown->control->layer != 10)
            shown->control->SetLayer(10);
        if (other->control->layer != 14)
            other->control->SetLayer(14);
        b.highlight->SetAlpha(cell.highlightAlpha);
    }
    // Line strips: rebuilt from the first one that changed.
    std::size_t same = 0;
    // Counts the leading segments that are unchanged. Going from A, B, C to A, B, D, E keeps two
    // strips, drops the one for C and makes two new ones.
    while (same < shownLines.size() && same < model->lines.size() &&
           std::memcmp(&shownLines[same], &model->lines[same], sizeof(Segment)) == 0)
        ++same;
    // Only ever shrinks the list, because shownLines[i] describes lineSprites[i] and both have the
    // same length between calls. Code that clears one must clear the other.
    lineSprites.resize(same);
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    for (std::size_t i = same; i < model->lines.size(); ++i) {
        auto sprite = std::make_unique<GameTools::Sprite2D>(
            resources ? resources->GetShader(std::string(kMaterialPrefix) + "line") : nullptr, VelkorEngine::Vector2{},
            VelkorEngine::Vector2{128.0f, 16.0f}, VelkorEngine::Vector2{1, 1});
        MiniGameCommon::PlaceUnder(*sprite, grid);
        sprite->SetAlpha(1.0f);
        BuildLine(*sprite, model->lines[i]);
        lineSprites.push_back(std::move(sprite));
    }
    shownLines = model->lines;
    // The tail.
    if (!model->tail) {
        tailSprite.reset();
        tailColour = -1;
    } else {
        const int32_t colour = model->tail->colour;
        // A new colour needs a new sprite, since both the material and the label it hangs under
        // depend on the colour.
        if (!tailSprite || tailColour != colour) {
            tailSprite = std::make_unique<GameTools::Sprite2D>(
                resources ? resources->GetShader(std::string(kMaterialPrefix) + kColourNames[std::size_t(colour)] + "_p")
                          : nullptr,
                VelkorEngine::Vector2{}, VelkorEngine::Vector2{kCellSize, kCellSize}, VelkorEngine::Vector2{1, 1});
            MiniGameCommon::PlaceUnder(*tailSprite, labels[std::size_t(colour)]);
            tailSprite->control->SetLayer(10);
            tailSprite->SetAlpha(0.5f);
            tailColour = colour;
        }
        tailSprite->SetPosition({model->tail->position.x, model->tail->position.y});
    }
    for (int c = 1; c <= 3; ++c)
        if (shownLabels[std::size_t(c)] != model->labels[std::size_t(c)]) {
            // Remembered even when the layer turns out not to be a text label, so the cast is
            // tried once per change and not every frame.
            shownLabels[std::size_t(c)] = model->labels[std::size_t(c)];
            if (auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(labels[std::size_t(c)]))
                label->SetText(std::to_wstring(model->labels[std::size_t(c)]));
        }
}

void Gameplay::PlaySounds(const std::vector<Sound>& list)
{
    if (sounds)
        for (Sound s : list)
            sounds->Play(SoundName(s), false, 0.2f);
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    const float dt = VelkorEngine::CurrentFrameTime();
    const VelkorEngine::GUIWindow* backWindow = back->control;
    // The game takes input only while the cursor is over the "back" layer.
    SetInteractive(backWindow && backWindow->hover);
    FrameInput in;
    in.dt = dt;
    in.pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    in.held = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsDown("MOUSE1");
    // Hover is asked of the picture now on display, chosen by the same pressed flag as in Sync;
    // the cell's other picture is ignored.
    for (int i = 0; i < kCellCount; ++i) {
        const Button& b = buttons[std::size_t(i)];
        if (b.valid)
            in.hovered[std::size_t(i)] =
                Hovered(model->cells[std::size_t(i)].pressed ? b.pressedPicture.get() : b.normal.get());
    }
    const FrameOutput out = model->Frame(in);
    PlaySounds(out.sounds);
    // Tested after the frame step, so the move or replay step that solves the board completes it
    // in the same frame. The lights go on brightening by 0.5 per second in later frames, outside
    // the completed test.
    if (model->Solved()) {
        lightStart->ChangeAlpha(0.5f * dt);
        lightEnd->ChangeAlpha(0.5f * dt);
        if (!completed) {
            cursorName = "default";
            SetInteractive(false);
            // Calls the base directly because this class's own Complete would only start the
            // replay again. The flag remembered there tells the base whether the player skipped.
            MiniGameBase::Complete(completedBySkip);
        }
    }
    Sync();
    elapsed += dt;
}

// Records how the game is to end and leaves the ending to Refresh. Setting the flag first matters,
// because Refresh hands it on when the replay has solved the board.
void Gameplay::Complete(bool bySkip)
{
    completedBySkip = bySkip;
    if (bySkip) {
        model->StartReplay();
        // StartReplay runs outside Frame, so its sounds wait in pendingSounds instead of a frame's
        // output. They are cleared after playing so that they are not heard twice.
        PlaySounds(model->pendingSounds);
        model->pendingSounds.clear();
    }
    // Ends a line still being drawn; the Sync below then removes its sprite.
    model->tail.reset();
    Sync();
}

void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    WriteSwitcherState(writer, *model);
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ReadSwitcherState(reader, *model);
    // Every segment is made anew.
    shownLines.clear();
    // Emptied together with shownLines, which makes Sync find no matching segment and keeps the
    // two lists the same length.
    lineSprites.clear();
    // A line saved solved reopens solved, without completing again; one
    // saved while the skip's solution was replayed completes at the
    // replay's end, as by the skip.
    if (model->Solved()) {
        // Its lights shine as they were left, not faded in anew.
        lightStart->SetAlpha(1.0f);
        lightEnd->SetAlpha(1.0f);
        // Marks the game as finished without a skip, so the completed test in Refresh does not end
        // it a second time.
        ReopenSolved(false);
    } else if (model->state == 3 || model->state == 5)
        completedBySkip = true;
    // Comes last, so the restored cells, strips and labels show before the next Refresh.
    Sync();
}

} // namespace TheGame::PlatformSwitcher
