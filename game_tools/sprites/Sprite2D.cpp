/*
 * Builds and runs a screen sprite around one GUI control. Each constructor fills a descriptor and
 * passes it to Init, which picks one kind of content, creates the control and registers the
 * sprite; the XML constructor then applies the attributes that need a live control. Sprites whose
 * frames carry offsets keep a logical position apart from the control's own, and the frame number
 * in frameAnimation selects the offset, size and texture coordinates. Setters that move, scale or
 * turn the sprite end in UpdateTransform, which rebuilds the matrix of a rotated control. Teardown
 * releases what Init made, for the destructor and for a failed XML construction.
 */
#include "game_tools/sprites/Sprite2D.h"

#include "engine/animation/AnimationControl.h"
#include "engine/clipping/ClipRegion.h"
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/render/RenderResources.h"
#include "engine/shaders/Shader.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/spline/Geometry2D.h"
#include "game_tools/sprites/SpriteManager.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "engine/xml/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace VelkorEngine;

namespace GameTools {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kEpsilon = 0.0001f;

// The index of a name is the factor number written into the shader, so the order must not change.
// The numbers 4 (src_alpha) and 5 (one_minus_src_alpha) are also used bare further down and as the
// descriptor's defaults.
const char* const kBlendFactorNames[] = {"zero", "one", "dst_color", "one_minus_dst_color",
                                         "src_alpha", "one_minus_src_alpha", "dst_alpha", "one_minus_dst_alpha",
                                         "src_alpha_saturate", "src_color", "one_minus_src_color"};

// True as soon as one axis is off by kEpsilon or more. Init uses it to skip scaling by a factor
// that is 1 apart from rounding.
bool Differs(Vector2 a, Vector2 b)
{
    return std::fabs(a.x - b.x) >= kEpsilon || std::fabs(a.y - b.y) >= kEpsilon;
}

// Gives null when the window, its model or the model's shader is missing, so callers need a single
// check.
Shader* ModelShader(const GUIWindow* window)
{
    return window != nullptr && window->model != nullptr ? window->model->GetShader() : nullptr;
}

// Writes the texture coordinates of the quad's four vertices in vertex order.
void SetQuadUVs(GUIWindow* window, const float uv[4][2])
{
    if (window == nullptr || window->model == nullptr)
        return;
    VertexBuffer* buffer = window->model->GetSourceVertexBuffer();
    if (buffer == nullptr || buffer->vertices == nullptr || buffer->vertexCount < 4)
        return;
    // The coordinates start four bytes later in a vertex that also carries a colour.
    const std::size_t offset = buffer->withColor ? 28 : 24;
    buffer->Lock(0, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        // Vertices are vertexSize bytes apart. The floats are copied bytewise because the buffer
        // is raw bytes with no promised float alignment.
        uint8_t* base = buffer->vertices.get() + std::size_t(i) * buffer->vertexSize + offset;
        std::memcpy(base, &uv[i][0], sizeof(float));
        std::memcpy(base + 4, &uv[i][1], sizeof(float));
    }
    buffer->Unlock();
}

void ParseFloatList(const char* text, float* out, int count)
{
    // Cleared first, so an element that ParseFloats leaves unwritten reads as 0 and not as stack
    // garbage.
    for (int i = 0; i < count; ++i)
        out[i] = 0.0f;
    ParseFloats(text, out, count);
}

} // namespace

// The match is exact and case-sensitive. ApplyElement relies on the -1 to raise an error that
// names the bad attribute.
int32_t BlendFactorFromName(const std::string& name)
{
    for (int32_t i = 0; i < int32_t(std::size(kBlendFactorNames)); ++i)
        if (name == kBlendFactorNames[i])
            return i;
    return -1;
}

Sprite2D::Sprite2D(const Sprite2DDescriptor& descriptor)
{
    Init(descriptor);
}

Sprite2D::Sprite2D(Vector2 position, const Model* model, const ShaderDescriptor* shader)
{
    Sprite2DDescriptor descriptor;
    descriptor.model = model;
    descriptor.shader = shader;
    descriptor.positionGiven = true;
    descriptor.position = position;
    Init(descriptor);
}

// The position counts as given, but that flag matters just for texture packs; a shader sprite
// takes the position as it stands.
Sprite2D::Sprite2D(const ShaderDescriptor* shader, Vector2 position, Vector2 size, Vector2 texCoordScale)
{
    Sprite2DDescriptor descriptor;
    descriptor.shader = shader;
    descriptor.positionGiven = true;
    descriptor.position = position;
    descriptor.size = size;
    descriptor.texCoordScale = texCoordScale;
    Init(descriptor);
}

// No position is given, so Init places the sprite at the offset of the layer's first frame. A null
// pack falls through to the plain window branch.
Sprite2D::Sprite2D(TexturePack* pack, const std::string& layerName)
{
    Sprite2DDescriptor descriptor;
    descriptor.texturePack = pack;
    descriptor.textureName = layerName;
    Init(descriptor);
}

// Size comes before position here, unlike in the shader constructor. Both are Vector2, so swapped
// arguments compile without complaint.
Sprite2D::Sprite2D(Vector2 size, Vector2 position)
{
    Sprite2DDescriptor descriptor;
    descriptor.positionGiven = true;
    descriptor.position = position;
    descriptor.size = size;
    Init(descriptor);
}

Sprite2D::Sprite2D(const XMLNodeA* element, const DataKeeper* resources)
{
    Sprite2DDescriptor descriptor;
    if (element == nullptr) {
        Init(descriptor);
        return;
    }
    const XMLNodeA& node = *element;
    if (const char* type = node.GetAttribute("type")) {
        // The order must follow SpriteControlType, because the index of the matching name becomes
        // the control type. An unknown name leaves the sprite a plain window.
        static const char* const kTypes[] = {"window", "button", "check_box", "slider",
                                             "scroll_area", "text_label", "edit_box"};
        descriptor.controlType = SpriteWindow;
        for (int32_t i = 0; i < int32_t(std::size(kTypes)); ++i)
            if (std::strcmp(type, kTypes[i]) == 0)
                descriptor.controlType = i;
        // The sound names are read just for elements with a type attribute; others keep the
        // defaults of GUIControlSounds.
        XMLNodeA::ReadStringAttribute(&node, "button_click_sound", descriptor.sounds.buttonClick);
        XMLNodeA::ReadStringAttribute(&node, "button_select_sound", descriptor.sounds.buttonSelect);
        XMLNodeA::ReadStringAttribute(&node, "editbox_print_sound", descriptor.sounds.editBoxPrint);
    }
    XMLNodeA::ReadStringAttribute(&node, "name", descriptor.name);
    XMLNodeA::ReadStringAttribute(&node, "texture_name", descriptor.textureName);
    if (const char* value = node.GetAttribute("scale")) {
        float pair[2];
        ParseFloatList(value, pair, 2);
        descriptor.scale = Vector2{pair[0], pair[1]};
    }
    if (const char* value = node.GetAttribute("flip_uv")) {
        // The letters may stand anywhere in the value and may be combined: "vh" sets both mirrors,
        // while an attribute without either letter sets none.
        descriptor.mirrorLeftRight = std::strchr(value, 'v') != nullptr;
        descriptor.mirrorTopBottom = std::strchr(value, 'h') != nullptr;
    }
    XMLNodeA::ReadBoolAttribute(&node, "disable_blend", descriptor.disableBlend);
    XMLNodeA::ReadBoolAttribute(&node, "disable_filter", descriptor.disableFilter);
    if (const char* value = node.GetAttribute("rotate_uv")) {
        const int32_t turns = XmlAtoi(value);
        // A count outside -4 to 4 is dropped, not reduced modulo 4: 5 gives no turn at all, while
        // -3 gives three turns in the negative direction.
        descriptor.quarterTurns = (turns > 4 || turns < -4) ? 0 : turns;
    }
    if (const char* value = node.GetAttribute("model"); value && resources)
        descriptor.model = resources->GetModel(value);
    const char* shaderName = node.GetAttribute("shader");
    // The shader attribute decides which group of attributes is read. With it, the video
    // attributes are ignored, even when there is no catalogue to look the shader up in; without
    // it, movement_file is ignored.
    if (shaderName != nullptr) {
        if (resources)
            descriptor.shader = resources->GetShader(shaderName);
        XMLNodeA::ReadStringAttribute(&node, "movement_file", descriptor.movementFile);
    } else {
        // The attribute video_file takes precedence, and diffuse_file is a fallback for the same
        // value. The alpha, mask and sound names are read when either one is present.
        const char* video = node.GetAttribute("video_file");
        if (video == nullptr)
            video = node.GetAttribute("diffuse_file");
        if (video != nullptr) {
            descriptor.videoFile = video;
            XMLNodeA::ReadStringAttribute(&node, "video_alpha_file", descriptor.alphaVideoFile);
            XMLNodeA::ReadStringAttribute(&node, "alpha_mask_file", descriptor.alphaMaskFile);
            XMLNodeA::ReadStringAttribute(&node, "sound_name", descriptor.soundName);
        }
    }
    if (const char* value = node.GetAttribute("texture_pack"); value && resources)
        descriptor.texturePack = resources->GetTexturePack(value);
    if (const char* value = node.GetAttribute("position")) {
        descriptor.positionGiven = true;
        // The value may name a model that serves as a place marker: the sprite then takes the
        // minimum corner of that model's world bounding box. Otherwise the value is parsed as two
        // numbers.
        if (resources != nullptr && resources->HasModel(value)) {
            const BoundingBox& box = resources->GetModel(value)->GetBoundingBox();
            descriptor.position = Vector2{box.worldMin.x, box.worldMin.y};
        } else {
            float pair[2];
            ParseFloatList(value, pair, 2);
            descriptor.position = Vector2{pair[0], pair[1]};
        }
    }
    const char* size = node.GetAttribute("size");
    // A shader with neither a model nor a texture pack has no other source of size. If the element
    // gives no size either, the negative size set below tells Init to take it from the texture.
    const bool onlyShader = shaderName != nullptr && descriptor.model == nullptr && descriptor.texturePack == nullptr;
    if (size != nullptr) {
        float pair[2];
        ParseFloatList(size, pair, 2);
        descriptor.size = Vector2{pair[0], pair[1]};
    } else if (onlyShader) {
        descriptor.size = Vector2{-1.0f, -1.0f};
    }

    // Init has to come first, since ApplyElement writes to the control and its shader, which do
    // not exist before.
    Init(descriptor);
    // Init has already registered this object with the sprite manager. C++ does not run the
    // destructor of an object whose constructor throws, so Teardown is called by hand before the
    // exception goes on.
    try {
        ApplyElement(node);
    } catch (...) {
        // A fatal attribute leaves no half-built sprite registered.
        Teardown();
        throw;
    }
}

// Applies the attributes that act on a finished control. The order matters where two attributes
// touch the same value: the later one wins.
void Sprite2D::ApplyElement(const XMLNodeA& node)
{
    if (const char* value = node.GetAttribute("color")) {
        // Channels missing from the attribute stay 0, and that includes alpha. The alpha attribute
        // is read after this one and replaces the fourth channel.
        float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        ParseFloats(value, rgba, 4);
        SetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (const char* value = node.GetAttribute("alpha"))
        SetAlpha(float(std::atof(value)));
    if (const char* value = node.GetAttribute("enabled")) {
        control->enabled = XmlAtoi(value) != 0;
        control->UpdateEnabled();
    }
    if (const char* value = node.GetAttribute("click_priority"))
        control->clickPriority = XmlAtoi(value);

    const std::string elementName = node.GetName() ? node.GetName() : "";
    // Copies both factors to the shader each time, so it can follow a change to either of them. A
    // control without a shader keeps the values in the sprite's fields alone.
    auto writeBlend = [this]() {
        if (Shader* shader = ModelShader(control)) {
            shader->blendSource = uint32_t(blendSource);
            shader->blendDestination = uint32_t(blendDestination);
        }
    };
    // The mode sets a pair of factors, and the two attributes after it can replace either half.
    // For example, "add" gives 4 and 1; with blend_factor_src "one" the result is 1 and 1.
    if (const char* value = node.GetAttribute("blend_mode")) {
        const std::string mode = value;
        if (mode == "normal") {
            blendSource = 4;
            blendDestination = 5;
        } else if (mode == "add") {
            blendSource = 4;
            blendDestination = 1;
        } else if (mode == "multiply") {
            blendSource = 2;
            blendDestination = 0;
        } else if (mode == "none") {
            // Sets just the flag; the factors keep their earlier values and are written again
            // below.
            disableBlend = true;
        } else {
            RaiseFatal(L"wrong blend_mode: " + ToWide(mode) + L" node: " + ToWide(elementName));
        }
        writeBlend();
    }
    if (const char* value = node.GetAttribute("blend_factor_src")) {
        const int32_t factor = BlendFactorFromName(value);
        // The check comes before the assignment, so an unknown name does not put -1 into the field
        // or the shader.
        if (factor < 0)
            RaiseFatal(L"wrong blend_factor_src: " + ToWide(value) + L" node: " + ToWide(elementName));
        blendSource = factor;
        writeBlend();
    }
    if (const char* value = node.GetAttribute("blend_factor_dst")) {
        const int32_t factor = BlendFactorFromName(value);
        if (factor < 0)
            RaiseFatal(L"wrong blend_factor_dst: " + ToWide(value) + L" node: " + ToWide(elementName));
        blendDestination = factor;
        writeBlend();
    }
    if (const char* value = node.GetAttribute("clip"); value && XmlAtoi(value) != 0) {
        if (clipRegion == nullptr) {
            // Created with a default box and filled in by RebuildClipRegion. The sprite owns the
            // region while the control holds a pointer to it, so it must outlive the control.
            clipRegion = new ClipRegion(BoundingBox());
            control->SetClipRegion(clipRegion);
        }
        RebuildClipRegion();
    }
}

// Resets the state, creates the control for one kind of content, then applies scale, animation,
// mirrors and turns, and finally registers. The content is chosen in the order model, shader,
// video, texture pack, empty window; when a descriptor holds several, the first in that order
// wins.
void Sprite2D::Init(const Sprite2DDescriptor& descriptor)
{
    name = descriptor.name;
    controlType = descriptor.controlType;
    disableBlend = descriptor.disableBlend;
    disableFilter = descriptor.disableFilter;
    blendSource = descriptor.blendSource;
    blendDestination = descriptor.blendDestination;
    rotated = false;
    angle = 0.0f;
    pivot = Vector2{};
    clipRegion = nullptr;
    mirroredLeftRight = mirroredTopBottom = false;
    videoPlayer = nullptr;
    movementBase = Vector2{};

    if (descriptor.model != nullptr) {
        CreateGUIControl(descriptor.model, descriptor.shader, descriptor.position, descriptor.scale,
                         descriptor.sounds);
    } else if (descriptor.shader != nullptr) {
        // The movement file is read before anything is created, so a bad
        // file leaves nothing behind.
        if (!descriptor.movementFile.empty()) {
            const ShaderDescriptor& shader = *descriptor.shader;
            // The frame count of the shader's first layer is handed to the reader along with the
            // path. That path is built from the movement file name and the first layer's texture
            // name.
            const uint32_t frames = shader.layers.empty() ? 0u : shader.layers[0].AnimationFrameCount();
            std::string path;
            JoinRelativePath(shader.layers.empty() ? std::string() : shader.layers[0].textureName,
                             descriptor.movementFile, path);
            SpriteMovement movement = ReadSpriteMovementFile(path, frames);
            movementOffsets = std::move(movement.offsets);
            movementSizes = std::move(movement.sizes);
            // The offsets are added to this base frame by frame, so the given position stays
            // unchanged while the control moves.
            movementBase = descriptor.position;
        }
        // Both axes must be negative to ask for the texture's size; a size with one negative axis
        // is used as given.
        const bool fromTexture = descriptor.size.x < -kEpsilon && descriptor.size.y < -kEpsilon;
        CreateGUIControl(nullptr, descriptor.shader, descriptor.position,
                         fromTexture ? Vector2{} : descriptor.size, descriptor.sounds);
        // The texture can be reached just through the shader of the finished control, so the
        // control starts with size (0, 0) and is resized here. Without a texture it stays (0, 0).
        if (fromTexture) {
            Vector2 size;
            Shader* shader = ModelShader(control);
            if (shader != nullptr && !shader->layers.empty()) {
                if (Texture2D* texture = shader->GetTexture(0))
                    size = Vector2{float(texture->width), float(texture->height)};
            }
            control->SetSize(size);
        }
    } else if (!descriptor.videoFile.empty()) {
        VideoPlayerFiles files{descriptor.videoFile, descriptor.alphaVideoFile, descriptor.alphaMaskFile,
                               descriptor.soundName};
        videoPlayer = new VideoPlayer(files, nullptr, descriptor.position, descriptor.size, nullptr);
        // The window belongs to the player. DestroyControl therefore deletes the player and does
        // not delete this control itself.
        control = videoPlayer->GetWindow();
        videoPlayer->visible = true;
        control->visible = true;
        control->UpdateVisible();
    } else if (descriptor.texturePack != nullptr) {
        texturePack = descriptor.texturePack;
        layerName = descriptor.textureName;
        layer = texturePack->GetLayer(layerName);
        // No frame has the index -1, so the first UpdateTexturePackFrame is sure to set the size
        // and texture coordinates.
        lastFrameShown = -1;
        const TexturePackFrame* first = layer != nullptr && !layer->frames.empty() ? layer->frames[0].get() : nullptr;
        // A layer without frames, or whose first frame has texture index -1, gets a control with
        // no shader.
        const bool noShader = first == nullptr || first->textureIndex == -1;
        // An explicit position wins, even (0, 0), which is why a separate flag is needed.
        // Otherwise the sprite sits where the first frame's offset puts it.
        basePosition = descriptor.positionGiven || first == nullptr ? descriptor.position
                                                                    : Vector2{first->offsetX, first->offsetY};
        CreateGUIControl(nullptr, noShader ? nullptr : texturePack->GetShader(), basePosition, descriptor.size,
                         descriptor.sounds);
        control->hoverKept = true;
    } else {
        CreateGUIControl(nullptr, nullptr, descriptor.position, descriptor.size, descriptor.sounds);
    }

    if (Differs(descriptor.texCoordScale, Vector2{1.0f, 1.0f}) && control->model != nullptr)
        control->model->ScaleTextureCoords(descriptor.texCoordScale.x, descriptor.texCoordScale.y);
    // The scale member still holds (1, 1) here, so the ratio in SetScale equals the requested
    // scale. This must precede UpdateTexturePackFrame, which multiplies the frame's pixel size by
    // that member.
    if (Differs(descriptor.scale, Vector2{1.0f, 1.0f}))
        SetScale(descriptor.scale.x, descriptor.scale.y);
    modelAnimation = control->model != nullptr ? control->model->GetAnimationControl() : nullptr;

    // A texture pack layer gets an animation of its own, which counts layer frames. The shader's
    // animation cannot do this, because it selects textures, and several layer frames may lie in
    // one texture.
    if (texturePack != nullptr && layer != nullptr) {
        const uint32_t frames = uint32_t(layer->frames.size());
        frameAnimation = new AnimationControl(frames, 1);
        ownsFrameAnimation_ = true;
        frameAnimation->looping = true;
        frameAnimation->speed = layer->framesPerSecond;
        frameAnimation->position = 0.0f;
        // A single frame has nothing to advance to, so its animation stays stopped.
        frameAnimation->playing = frames > 1;
        // Applied at once, so the size and texture coordinates are right before the manager's
        // first update.
        UpdateTexturePackFrame();
    } else {
        Shader* shader = ModelShader(control);
        // Borrowed from the shader's first layer. ownsFrameAnimation_ stays false, which keeps
        // Teardown from deleting it.
        frameAnimation = shader != nullptr && !shader->layerStates.empty() ? shader->layerStates[0]->animation.get()
                                                                           : nullptr;
    }

    if (descriptor.mirrorLeftRight) {
        control->FlipHorizontal();
        // The flags are kept because HitTestMask has to mirror the tested point in the same way as
        // the picture.
        mirroredLeftRight = !mirroredLeftRight;
    }
    if (descriptor.mirrorTopBottom) {
        control->FlipVertical();
        mirroredTopBottom = !mirroredTopBottom;
    }
    const int32_t turns = descriptor.quarterTurns;
    for (int32_t i = 0; i < std::abs(turns); ++i)
        control->RotateTexture90(turns > 0);

    // Registered last, so the manager does not receive a sprite that is still being built, and an
    // exception thrown earlier leaves no entry behind.
    if (SpriteManager::instance)
        SpriteManager::instance->AddSprite(this);
}

// Creates the control that matches controlType and gives buttons, check boxes and edit boxes their
// sounds. It throws when there is no GUI manager.
void Sprite2D::CreateGUIControl(const Model* model, const ShaderDescriptor* shader, Vector2 position, Vector2 size,
                                const GUIControlSounds& sounds)
{
    GUIManager* gui = GUIManager::instance;
    control = nullptr;
    if (gui == nullptr)
        throw Error(L"(Sprite2D::CreateGUIControl): no GUI manager");
    switch (controlType) {
    case SpriteWindow: control = gui->CreateWindow(position, size, model, shader, nullptr); break;
    case SpriteButton:
    // A check box is handled through the button type, so both take their sounds from the same two
    // fields.
    case SpriteCheckBox: {
        GUIButton* button = controlType == SpriteButton ? gui->CreateButton(position, size, model, shader)
                                                        : gui->CreateCheckBox(position, size, model, shader);
        if (button != nullptr) {
            button->clickSound = sounds.buttonClick;
            button->selectSound = sounds.buttonSelect;
        }
        control = button;
        break;
    }
    case SpriteSlider: control = gui->CreateSlider(position, size, model, shader); break;
    case SpriteScrollArea: control = gui->CreateScrollArea(position, size, model, shader); break;
    case SpriteTextLabel: control = gui->CreateTextLabel(position, size, model, shader, nullptr); break;
    case SpriteEditBox: {
        GUIEditBox* box = gui->CreateEditBox(position, size, model, shader, nullptr);
        if (box != nullptr)
            box->printSound = sounds.editBoxPrint;
        control = box;
        break;
    }
    default: break;
    }
    // Reached for an unknown type and also when the manager returned null for a known one. In both
    // cases a plain window takes its place.
    if (control == nullptr) {
        LogErrorW(L"(Sprite2D::CreateGUIControl): Unknown '" + IntToWString(controlType) + L"' sprite type");
        // The type must follow the replacement, because DestroyControl uses it to choose the cast
        // and the list to remove the control from.
        controlType = SpriteWindow;
        control = gui->CreateWindow(position, size, model, shader, nullptr);
    }
}

// Releases the control in the way that fits how it was made. The static casts trust controlType,
// so that field must not change while the control exists. A second call finds a null control and
// returns.
void Sprite2D::DestroyControl()
{
    if (control == nullptr)
        return;
    GUIManager* gui = GUIManager::instance;
    if (videoPlayer != nullptr) {
        // A video sprite's control is the player's own plain window whatever
        // type the sprite was given: the player and its window go together.
        delete videoPlayer;
        videoPlayer = nullptr;
    } else if (gui != nullptr) {
        switch (controlType) {
        case SpriteTextLabel: gui->DestroyTextLabel(static_cast<GUITextLabel*>(control)); break;
        case SpriteEditBox: gui->DestroyEditBox(static_cast<GUIEditBox*>(control)); break;
        default: {
            bool removed = false;
            switch (controlType) {
            case SpriteButton: removed = gui->buttons.Remove(static_cast<GUIButton*>(control)); break;
            case SpriteCheckBox: removed = gui->checkBoxes.Remove(static_cast<GUICheckBox*>(control)); break;
            case SpriteSlider: removed = gui->sliders.Remove(static_cast<GUISlider*>(control)); break;
            case SpriteScrollArea: removed = gui->scrollAreas.Remove(static_cast<GUIScrollArea*>(control)); break;
            default: removed = gui->windows.Remove(control); break;
            }
            // The modal entry is dropped before the deletion, so the manager is not left with a
            // pointer to a freed window.
            gui->RemoveModalWindow(control);
            // A control the GUI manager no longer lists was deleted with it.
            if (removed)
                delete control;
            break;
        }
        }
    }
    control = nullptr;
}

Sprite2D::~Sprite2D()
{
    Teardown();
}

// The control goes before the clip region because it holds a pointer to it. A repeated call does
// no harm on the sprite's side: the released pointers are null by then, and deleting null does
// nothing.
void Sprite2D::Teardown()
{
    if (ownsFrameAnimation_)
        delete frameAnimation;
    // Cleared in both cases: the animation is either deleted just above or belongs to the shader
    // that goes with the control.
    frameAnimation = nullptr;
    DestroyControl();
    if (SpriteManager::instance)
        SpriteManager::instance->RemoveSprite(this);
    delete clipRegion;
    clipRegion = nullptr;
}

// Fits the clip box to the control's unrotated rectangle in absolute coordinates. An origin of
// (10, 20) and a size of (30, 40) give a box from (10, 20) to (40, 60). Without a region it does
// nothing, so callers need not check.
void Sprite2D::RebuildClipRegion()
{
    if (clipRegion == nullptr)
        return;
    const Vector2 origin = GetAbsolutePosition();
    BoundingBox box(Vector3{origin.x, origin.y, 0.0f},
                    Vector3{origin.x + control->size.x, origin.y + control->size.y, 0.0f});
    box.Update(false);
    clipRegion->box = box;
}

void Sprite2D::SetParent(Sprite2D* parent)
{
    if (parent != nullptr) {
        control->SetParent(parent->control);
    } else {
        control->SetParent(nullptr);
        // With no parent to take them from, the depth is set to the root value by hand on both the
        // control and its model, and visibility, enabled state and alpha are worked out again.
        control->depth = kGUIRootDepth;
        if (control->model != nullptr)
            control->model->SetDepth(kGUIRootDepth);
        control->UpdateVisible();
        control->UpdateEnabled();
        control->UpdateAlpha();
    }
    // The absolute position depends on the parent, so the clip box has to be recomputed.
    RebuildClipRegion();
}

void Sprite2D::SetParentWindow(GUIWindow* window)
{
    control->SetParent(window);
    RebuildClipRegion();
    // The matrix of a rotated control contains its absolute position, which has changed with the
    // parent.
    UpdateTransform();
}

// Takes the logical position and adds the current frame's offset before moving the control. Both
// parts are needed: the point is stored so that later frames can be placed from it.
void Sprite2D::SetPosition(Vector2 point)
{
    if (texturePack != nullptr) {
        basePosition = point;
        const TexturePackFrame* current = CurrentFrame();
        const TexturePackFrame* first = layer != nullptr && !layer->frames.empty() ? layer->frames[0].get() : nullptr;
        Vector2 moved = point;
        if (current != nullptr && first != nullptr) {
            // Offsets count relative to the first frame, so that frame lies exactly at the given
            // point. With a first offset of 10, a current offset of 14 and a point at 100, the
            // control goes to 104.
            moved.x += current->offsetX - first->offsetX;
            moved.y += current->offsetY - first->offsetY;
        }
        control->SetPosition(moved);
    } else if (!movementOffsets.empty()) {
        movementBase = point;
        Vector2 moved = point;
        // With no animation the first entry is used. A frame beyond the list adds no offset.
        const uint32_t frame = frameAnimation != nullptr ? frameAnimation->frameA : 0u;
        if (frame < movementOffsets.size()) {
            moved.x += movementOffsets[frame].x;
            moved.y += movementOffsets[frame].y;
        }
        control->SetPosition(moved);
    } else {
        control->SetPosition(point);
    }
    UpdateTransform();
}

// Returns the logical position without the frame offset. If it returned the control's position,
// reading it and setting it again would add the offset once more each time.
Vector2 Sprite2D::GetPosition() const
{
    if (texturePack != nullptr)
        return basePosition;
    if (movementOffsets.empty())
        return control->position;
    return movementBase;
}

Vector2 Sprite2D::GetAbsolutePosition() const
{
    const Vector2 position = GetPosition();
    const Vector2 parent = control->GetParentPosition();
    return Vector2{position.x + parent.x, position.y + parent.y};
}

// Converts to the parent's coordinates and leaves the frame offset to SetPosition. A parent at x
// 100 and a target of 130 give a relative x of 30.
void Sprite2D::SetAbsolutePosition(Vector2 point)
{
    const Vector2 parent = GetWindowAbsolutePosition(control->parent);
    SetPosition(Vector2{point.x - parent.x, point.y - parent.y});
}

void Sprite2D::SetScale(float sx, float sy)
{
    // An axis whose old scale is 0 cannot be rescaled by a ratio; its size
    // stays as it is rather than becoming infinite.
    Vector2 size = control->size;
    // The current size already includes the old scale, so it is multiplied by the ratio of new to
    // old. A size of 200 at scale 2 becomes 300 at scale 3.
    if (scale.x != 0.0f)
        size.x *= sx / scale.x;
    if (scale.y != 0.0f)
        size.y *= sy / scale.y;
    control->SetSize(size);
    // Stored after the size is computed, because the old value is the divisor above.
    scale = Vector2{sx, sy};
    UpdateTransform();
}

void Sprite2D::SetColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
    control->SetColor(r, g, b, a);
}

void Sprite2D::SetAlpha(float a)
{
    color[3] = a;
    control->SetAlpha(a);
}

float Sprite2D::ChangeAlpha(float delta)
{
    // The sum is clamped, not the starting value, which SetAlpha may have left out of range: a
    // stored 1.5 with a delta of -0.2 gives 1.3 and ends as 1.
    color[3] = std::clamp(color[3] + delta, 0.0f, 1.0f);
    control->SetAlpha(color[3]);
    return color[3];
}

// Replaces the shader and turns on ordinary alpha blending, with factors 4 and 5, whatever factors
// the sprite has stored. A control without a model is left alone.
void Sprite2D::SetShader(const ShaderDescriptor& shader)
{
    if (control->model == nullptr)
        return;
    control->model->SetShader(shader);
    Shader* own = control->model->GetShader();
    if (own != nullptr) {
        own->alphaBlend = true;
        own->blendSource = 4;
        own->blendDestination = 5;
    }
    // A borrowed animation belonged to the replaced shader, so the pointer is taken anew from the
    // current one. A texture pack sprite keeps its own animation.
    if (!ownsFrameAnimation_)
        frameAnimation = own != nullptr && !own->layerStates.empty() ? own->layerStates[0]->animation.get() : nullptr;
}

// Works like SetShader but starts from an existing shader; a null shader changes nothing.
void Sprite2D::SetShaderCopy(const Shader* shader)
{
    if (control->model == nullptr || shader == nullptr)
        return;
    control->model->SetShaderCopy(shader);
    Shader* own = control->model->GetShader();
    if (own != nullptr) {
        own->alphaBlend = true;
        own->blendSource = 4;
        own->blendDestination = 5;
    }
    if (!ownsFrameAnimation_)
        frameAnimation = own != nullptr && !own->layerStates.empty() ? own->layerStates[0]->animation.get() : nullptr;
}

// The pivot is in GUI units measured from the control's own corner, after scaling, as the order of
// steps in UpdateTransform shows.
void Sprite2D::SetRotation(Vector2 newPivot, float degrees)
{
    pivot = newPivot;
    // The remainder keeps the sign of its input: 725 becomes 5, and -90 stays -90 until 360 is
    // added below to give 270.
    float normalised = std::fmod(degrees, 360.0f);
    // An infinite or NaN angle yields NaN here, which would spoil the whole matrix, so it counts
    // as 0.
    if (!std::isfinite(normalised))
        normalised = 0.0f;
    if (normalised < 0.0f)
        normalised += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which lies outside the
    // half-open range.
    if (normalised >= 360.0f)
        normalised = 0.0f;
    angle = normalised;
    // An angle within the epsilon of a full turn on either side counts as unrotated, so the
    // control needs no custom matrix.
    rotated = !(angle < kRotationEpsilon || angle > 360.0f - kRotationEpsilon);
    UpdateTransform();
}

// Rebuilds the matrix from the control's current size and absolute position together with the
// pivot and angle. It has to run again when one of these changes, or a rotated sprite keeps its
// old place.
void Sprite2D::UpdateTransform()
{
    control->hasCustomMatrix = rotated;
    if (!rotated)
        return;
    const float radians = angle * kPi / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Just the entries that differ from an identity are written, here and in the rotation; the
    // default Matrix4 must supply the others.
    Matrix4 scaleMatrix;
    scaleMatrix[0] = control->size.x;
    scaleMatrix[5] = control->size.y;
    Matrix4 rotation;
    rotation[0] = c;
    rotation[1] = -s;
    rotation[4] = s;
    rotation[5] = c;
    const Vector2 absolute = GetWindowAbsolutePosition(control);
    // Each product adds a step after those already in m: scale the unit quad, move the pivot to
    // the origin, rotate, move back, then go to the absolute position. With size (100, 50), pivot
    // (50, 25), 180 degrees and position (10, 10), the corner (0, 0) goes to (-50, -25), (50, 25),
    // (100, 50) and ends at (110, 60).
    Matrix4 m = MultiplyMatrix4(MakeTranslationMatrix(-pivot.x, -pivot.y, 0.0f), scaleMatrix);
    m = MultiplyMatrix4(rotation, m);
    m = MultiplyMatrix4(MakeTranslationMatrix(pivot.x, pivot.y, 0.0f), m);
    m = MultiplyMatrix4(MakeTranslationMatrix(absolute.x, absolute.y, 0.0f), m);
    control->customMatrix = m;
}

// Returns null for a missing or empty layer. A frame number past the end gives the last frame, so
// the index stays within the list.
const TexturePackFrame* Sprite2D::CurrentFrame() const
{
    if (layer == nullptr || layer->frames.empty())
        return nullptr;
    uint32_t index = frameAnimation != nullptr ? frameAnimation->frameA : 0u;
    if (index >= layer->frames.size())
        index = uint32_t(layer->frames.size() - 1);
    return layer->frames[index].get();
}

// Moves the control to the current frame's place on every call, but does the costlier work on
// size, texture and coordinates just when the frame has changed.
void Sprite2D::UpdateTexturePackFrame()
{
    const TexturePackFrame* current = CurrentFrame();
    if (current == nullptr)
        return;
    // The layer is known to exist and to have a frame, since CurrentFrame returned one.
    const TexturePackFrame& first = *layer->frames[0];
    control->SetPosition(Vector2{current->offsetX + basePosition.x - first.offsetX,
                                 current->offsetY + basePosition.y - first.offsetY});
    const int32_t index = frameAnimation != nullptr && frameAnimation->frameA < layer->frames.size()
                              ? int32_t(frameAnimation->frameA)
                              : 0;
    if (index == lastFrameShown)
        return;
    lastFrameShown = index;

    // With no texture to measure, these factors of 1 make the size equal the span of the texture
    // coordinates.
    float width = 1.0f;
    float height = 1.0f;
    Shader* shader = ModelShader(control);
    if (shader != nullptr && !shader->layers.empty() && current->textureIndex >= 0) {
        if (Texture2D* texture = shader->GetTexture(uint32_t(current->textureIndex))) {
            width = float(texture->width);
            height = float(texture->height);
        }
        if (!shader->layerStates.empty() && shader->layerStates[0]->animation) {
            AnimationControl& animation = *shader->layerStates[0]->animation;
            // The shader's animation is stopped and set by hand, because here it selects the
            // texture that holds the frame. If it ran on its own, it would switch textures
            // independently of the layer.
            animation.playing = false;
            animation.position = float(current->textureIndex);
            animation.frameA = uint32_t(current->textureIndex);
            // The sprites are updated after the shaders: the texture is
            // chosen now, so that it shows in this frame with the size,
            // corners and place set below, not a frame after them.
            shader->ShowLayerFrame(0);
        }
    }
    // The span of the coordinates times the texture size gives pixels: 0.25 to 0.5 on a width of
    // 512 is 128.
    Vector2 pixels{(current->ub - current->ua) * width, (current->vb - current->va) * height};
    // A rotated frame is stored turned by a quarter, so its width in the texture is its height on
    // screen.
    if (current->rotated)
        std::swap(pixels.x, pixels.y);
    control->SetSize(Vector2{pixels.x * scale.x, pixels.y * scale.y});

    const float ua = current->ua, va = current->va, ub = current->ub, vb = current->vb;
    // Upright, vertices 0 and 1 share u and differ in v. For a rotated frame they share v and
    // differ in u, which turns the stored picture back.
    if (!current->rotated) {
        const float uv[4][2] = {{ub, va}, {ub, vb}, {ua, va}, {ua, vb}};
        SetQuadUVs(control, uv);
    } else {
        const float uv[4][2] = {{ua, va}, {ub, va}, {ua, vb}, {ub, vb}};
        SetQuadUVs(control, uv);
    }
}

// Applies the movement entry of the current animation frame. It changes nothing when there is no
// animation or when either list is too short for the frame.
void Sprite2D::UpdateMovement()
{
    if (frameAnimation == nullptr)
        return;
    const uint32_t frame = frameAnimation->frameA;
    if (frame >= movementOffsets.size() || frame >= movementSizes.size())
        return;
    const Vector2 offset = movementOffsets[frame];
    const Vector2 size = movementSizes[frame];
    control->SetPosition(Vector2{movementBase.x + offset.x, movementBase.y + offset.y});
    control->SetSize(size);
    Shader* shader = ModelShader(control);
    if (shader == nullptr || shader->layers.empty())
        return;
    Texture2D* texture = shader->GetTexture(frame);
    // Place and size are already set by now; a texture of zero width or height just skips the
    // coordinates, which divide by both.
    if (texture == nullptr || texture->width == 0 || texture->height == 0)
        return;
    const float w = float(texture->width);
    const float h = float(texture->height);
    // The picture starts one pixel in from the texture's edge. With a width of 64 and a size of
    // 30, u runs from 1/64 to 31/64, which is exactly 30 pixels.
    const float u0 = 1.0f / w, u1 = (size.x + 1.0f) / w;
    const float v0 = 1.0f / h, v1 = (size.y + 1.0f) / h;
    const float uv[4][2] = {{u1, v0}, {u1, v1}, {u0, v0}, {u0, v1}};
    SetQuadUVs(control, uv);
}

// Turns the point into a mask pixel in steps: to the control's local units, mirrored back if
// needed, then divided by the scale. A point outside the control is not rejected here but tested
// against the nearest edge pixel.
bool Sprite2D::HitTestMask(Vector2 point) const
{
    const TexturePackFrame* current = CurrentFrame();
    if (current == nullptr || current->mask.empty())
        return true;
    Vector2 local;
    if (control->hasCustomMatrix) {
        Matrix4 inverse = control->customMatrix;
        // A matrix without an inverse, such as one with a zero size, covers no area, so the point
        // counts as a miss.
        if (!InvertMatrix4(inverse))
            return false;
        // The inverse leads back to the unit quad, and multiplying by the size gives the same
        // local units as the unrotated branch.
        const Vector3 unit = TransformPoint3D(inverse, Vector3{point.x, point.y, 0.0f});
        local = Vector2{unit.x * control->size.x, unit.y * control->size.y};
    } else {
        const Vector2 origin = GetWindowAbsolutePosition(control);
        local = Vector2{point.x - origin.x, point.y - origin.y};
    }
    // Truncated toward zero; a point far outside is clamped to the integer
    // range rather than overflowing the conversion.
    const IntPoint2D pixel = TruncatePoint2D(Point2D{local.x, local.y});
    auto x = static_cast<float>(pixel.x);
    auto y = static_cast<float>(pixel.y);
    // The mask is stored unmirrored, so the point is reflected instead: on a width of 100, x 30
    // becomes 70.
    if (mirroredLeftRight)
        x = std::trunc(control->size.x) - x;
    if (mirroredTopBottom)
        y = std::trunc(control->size.y) - y;
    // Division by a zero scale or a point far outside gives values that are
    // clamped here before they become pixel indices.
    auto toPixel = [](float value, float divisor, uint32_t limit) -> uint32_t {
        float scaled = std::trunc(value / divisor);
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // as 0.
        if (!(scaled > 0.0f))
            return 0;
        const float last = float(limit == 0 ? 0 : limit - 1);
        // Compared as floats before the conversion, since converting an out-of-range float to an
        // integer is undefined. A value of 150 at scale 2 gives 75, and a mask 64 wide limits it
        // to 63.
        return scaled > last ? uint32_t(last) : uint32_t(scaled);
    };
    const uint32_t px = toPixel(x, scale.x, current->maskWidth);
    const uint32_t py = toPixel(y, scale.y, current->maskHeight);
    return current->IsMaskHit(px, py);
}

} // namespace GameTools
