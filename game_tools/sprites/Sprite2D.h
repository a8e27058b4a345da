#pragma once
// The game's 2-D picture on screen: one GUI control whose quad shows a model,
// a material, a frame of a texture pack, a video, or nothing; optionally
// moved frame by frame by a movement file, tinted, faded, scaled, rotated
// about a pivot and clipped. Every sprite registers itself with the sprite
// manager, which updates and hit-tests all of them once per frame.
#include "engine/core/Math.h"
#include "game_tools/sprites/SpriteMovementFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class AnimationControl;
class ClipRegion;
class GUIWindow;
class Model;
class Shader;
class ShaderDescriptor;
} // namespace VelkorEngine

namespace GameTools {

class DataKeeper;
class TexturePack;
class VideoPlayer;
struct TexturePackFrame;
struct TexturePackLayer;
template <class T>
class XMLNode;

enum SpriteControlType : int32_t {
    SpriteWindow = 0,
    SpriteButton = 1,
    SpriteCheckBox = 2,
    SpriteSlider = 3,
    SpriteScrollArea = 4,
    SpriteTextLabel = 5,
    SpriteEditBox = 6,
};

// The sound names of a control.
struct GUIControlSounds {
    std::string buttonClick = "gui_default_button_click";
    std::string buttonSelect = "gui_default_button_select";
    std::string editBoxPrint = "gui_default_edit_box_print";
};

// What a sprite is built from.
struct Sprite2DDescriptor {
    int32_t controlType = SpriteWindow;
    const VelkorEngine::Model* model = nullptr;
    const VelkorEngine::ShaderDescriptor* shader = nullptr;
    TexturePack* texturePack = nullptr;
    // For a texture-pack sprite the layer shown.
    std::string textureName;
    std::string videoFile;
    std::string alphaVideoFile;
    std::string alphaMaskFile;
    std::string soundName;
    std::string movementFile;
    bool positionGiven = false;
    VelkorEngine::Vector2 position;
    VelkorEngine::Vector2 scale{1.0f, 1.0f};
    VelkorEngine::Vector2 size;
    VelkorEngine::Vector2 texCoordScale{1.0f, 1.0f};
    bool mirrorLeftRight = false;
    bool mirrorTopBottom = false;
    bool disableBlend = false;
    bool disableFilter = false;
    int32_t blendSource = 4;
    int32_t blendDestination = 5;
    GUIControlSounds sounds;
    // Quarter turns of the texture coordinates; the sign gives the direction.
    int32_t quarterTurns = 0;
    std::string name;
};

// Blend factor number of a name ("zero" 0 ... "one_minus_src_color" 10), or
// -1 for an unknown name.
int32_t BlendFactorFromName(const std::string& name);

class Sprite2D {
public:
    static constexpr float kRotationEpsilon = 0.0001f;

    // From a sprite element (may be null: a plain window at (0, 0) of size
    // (0, 0)) with resources from the catalogue.
    Sprite2D(const XMLNode<char>* element, const DataKeeper* resources);
    // A model sprite.
    Sprite2D(VelkorEngine::Vector2 position, const VelkorEngine::Model* model,
             const VelkorEngine::ShaderDescriptor* shader);
    // A material sprite; a size of (-1, -1) takes the texture's pixel size.
    Sprite2D(const VelkorEngine::ShaderDescriptor* shader, VelkorEngine::Vector2 position, VelkorEngine::Vector2 size,
             VelkorEngine::Vector2 texCoordScale);
    // A texture-pack sprite showing a layer.
    Sprite2D(TexturePack* pack, const std::string& layerName);
    // A plain window.
    Sprite2D(VelkorEngine::Vector2 size, VelkorEngine::Vector2 position);
    // Any sprite from a filled descriptor.
    explicit Sprite2D(const Sprite2DDescriptor& descriptor);
    virtual ~Sprite2D();
    Sprite2D(const Sprite2D&) = delete;
    Sprite2D& operator=(const Sprite2D&) = delete;

    // Hangs the control under the parent sprite's control; null makes it a
    // root again (depth -175).
    void SetParent(Sprite2D* parent);
    void SetParentWindow(VelkorEngine::GUIWindow* window);
    // Position relative to the parent.
    void SetPosition(VelkorEngine::Vector2 point);
    VelkorEngine::Vector2 GetPosition() const;
    VelkorEngine::Vector2 GetAbsolutePosition() const;
    void SetAbsolutePosition(VelkorEngine::Vector2 point);
    void SetScale(float sx, float sy);
    void SetColor(float r, float g, float b, float a);
    // Stored unclamped; the control gets it clamped to [0, 1].
    void SetAlpha(float a);
    // Clamped to [0, 1]; returns the new alpha.
    float ChangeAlpha(float delta);
    void SetShader(const VelkorEngine::ShaderDescriptor& shader);
    void SetShaderCopy(const VelkorEngine::Shader* shader);
    // Angle in degrees, normalised into [0, 360).
    void SetRotation(VelkorEngine::Vector2 newPivot, float degrees);
    void UpdateTransform();

    // Per-frame updates of the sprite manager.
    void UpdateTexturePackFrame();
    void UpdateMovement();
    // Whether the current texture-pack frame's mask holds the point (GUI
    // units); true when the frame has no mask.
    bool HitTestMask(VelkorEngine::Vector2 point) const;

    float GetAlpha() const { return color[3]; }
    VelkorEngine::GUIWindow* GetControl() const { return control; }
    TexturePack* GetTexturePack() const { return texturePack; }
    VideoPlayer* GetVideoPlayer() const { return videoPlayer; }
    VelkorEngine::AnimationControl* GetFrameAnimation() const { return frameAnimation; }
    VelkorEngine::AnimationControl* GetModelAnimation() const { return modelAnimation; }
    bool HasMovement() const { return !movementOffsets.empty(); }
    // Whether the frame animation is the sprite's own (texture packs).
    bool ownsFrameAnimation() const { return ownsFrameAnimation_; }

    std::string name;
    int32_t controlType = SpriteWindow;
    VelkorEngine::GUIWindow* control = nullptr;
    bool rotated = false;
    float angle = 0.0f;
    VelkorEngine::Vector2 pivot;
    VelkorEngine::ClipRegion* clipRegion = nullptr;
    bool mirroredLeftRight = false;
    bool mirroredTopBottom = false;
    TexturePack* texturePack = nullptr;
    std::string layerName;
    TexturePackLayer* layer = nullptr;
    int32_t lastFrameShown = -1;
    VelkorEngine::Vector2 basePosition;
    VelkorEngine::Vector2 scale{1.0f, 1.0f};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    VideoPlayer* videoPlayer = nullptr;
    std::vector<VelkorEngine::Vector2> movementOffsets;
    std::vector<VelkorEngine::Vector2> movementSizes;
    VelkorEngine::Vector2 movementBase;
    bool disableBlend = false;
    bool disableFilter = false;
    int32_t blendSource = 4;
    int32_t blendDestination = 5;
    VelkorEngine::AnimationControl* frameAnimation = nullptr;
    VelkorEngine::AnimationControl* modelAnimation = nullptr;

protected:
    void Init(const Sprite2DDescriptor& descriptor);
    void CreateGUIControl(const VelkorEngine::Model* model, const VelkorEngine::ShaderDescriptor* shader,
                          VelkorEngine::Vector2 position, VelkorEngine::Vector2 size, const GUIControlSounds& sounds);
    void ApplyElement(const XMLNode<char>& element);
    void RebuildClipRegion();
    // The layer frame shown at the frame animation's current frame.
    const TexturePackFrame* CurrentFrame() const;
    void DestroyControl();
    // What the destructor releases: the own frame animation, the control,
    // the registration and the clip region.
    void Teardown();

    bool ownsFrameAnimation_ = false;
};

} // namespace GameTools
