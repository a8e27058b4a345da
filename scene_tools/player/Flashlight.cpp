/*
 * Darkens a layer with a picture whose alpha has a hole at the light's place. Update drives it: a
 * hidden layer leads to Release, a shown one to Create if nothing is made yet, then the light's
 * place is read and RefillTexture brings the texture up to date. RefillTexture relies on what its
 * last run recorded (stamped rectangle, light place, pixel address) to undo the old hole before
 * stamping the new one. HoleRect gives the pixels a stamp touches, and the stamp, the restore and
 * the upload work from it.
 */
#include "scene_tools/player/Flashlight.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/images/Image.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace SceneTools {

using VelkorEngine::Image;
using VelkorEngine::Vector2;

namespace {

uint32_t textureCounter = 0;

// NaN is caught first because std::clamp would hand it back, and BuildHoleImage converts the
// radius to an integer, which is undefined for NaN.
float ClampRadius(float r)
{
    return std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, Flashlight::kMaxRadius);
}

// Gives the root rounded down, 3 for n = 10. The floating-point estimate is stepped until r * r <=
// n < (r + 1) * (r + 1), with the products taken in 64 bits.
uint32_t IntegerSquareRoot(uint32_t n)
{
    uint32_t r = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    while (uint64_t(r) * r > n)
        --r;
    while (uint64_t(r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// Loads a picture the flashlight needs, in the given depth; a file that is
// missing is fatal with `missing`, one of a depth that cannot be converted is
// fatal naming the file.
std::unique_ptr<Image> LoadPicture(const std::string& file, uint32_t bits, const wchar_t* missing)
{
    auto image = std::make_unique<Image>();
    if (file.empty() || !image->Load(file, true))
        VelkorEngine::RaiseFatal(missing);
    if (image->bits != 8 && image->bits != 24 && image->bits != 32)
        VelkorEngine::RaiseFatal(L"Flashlight image has unsupported pixels: " + VelkorEngine::ToWide(file));
    image->ConvertBits(bits);
    return image;
}

} // namespace

// Reads settings and binds variables; the pictures and window wait for Create. A missing layer or
// attribute gives an empty file name, which LoadPicture treats as a missing file, while a missing
// radius leaves the default.
Flashlight::Flashlight(int32_t flashlightKind, const GameTools::DataKeeper* resourceCatalogue, SceneLayer* layer,
                       SceneVariableManager* store)
    : kind(flashlightKind), resources(resourceCatalogue), variables(store)
{
    layerWindow = layer ? layer->GetWindow() : nullptr;
    const XMLNodeA* element = layer ? layer->GetElement() : nullptr;
    auto text = [element](const char* name) {
        const char* value = element ? element->GetAttribute(name) : nullptr;
        return std::string(value ? value : "");
    };
    if (kind == KindOrpheusEye) {
        backImageFile = text("back_image");
        holeImageFile = text("hole_image");
    } else if (kind == KindNight) {
        holeImageFile = text("hole_image");
    } else if (const char* r = element ? element->GetAttribute("radius") : nullptr) {
        radius = ClampRadius(static_cast<float>(std::atof(r)));
    }
    // Kinds 1 and 2 make their pictures themselves: each flashlight gets a
    // texture name of its own so that two of them never share one picture.
    textureName = kind == KindOrpheusEye ? backImageFile : "flashlight_" + std::to_string(++textureCounter);
    if (variables != nullptr) {
        radiusVariable = variables->BindVariable("_flashlight_radius");
        positionVariable = variables->BindVariable("_flashlight_position");
    }
}

Flashlight::~Flashlight()
{
    Release();
}

// Also runs on each update while the layer is hidden, so it has to bear repeated calls. The radius
// survives, and a later Create builds the hole from it.
void Flashlight::Release()
{
    backImage.reset();
    holeImage.reset();
    VelkorEngine::DestroyGUIWindow(flashlightWindow);
    texture = nullptr;
    created = false;
    // A new texture starts without the back picture, so the next refill must copy it whole.
    textureFilled = false;
}

// Alpha grows with the square of the distance from the centre. Radius 127 gives a side of 256 with
// the centre at 128; a pixel 64 away has q = 64 / 127 and gets 64, and from 127 outward the value
// stays 255.
std::unique_ptr<Image> Flashlight::BuildHoleImage(float holeRadius)
{
    holeRadius = ClampRadius(holeRadius);
    const uint32_t size = VelkorEngine::NextPowerOfTwo(static_cast<uint32_t>(2.0f * holeRadius));
    auto hole = std::make_unique<Image>();
    hole->Create(size, size, 8, true);
    const auto r = static_cast<int64_t>(holeRadius);
    const int64_t half = size / 2;
    uint8_t* p = hole->Pixels();
    for (int64_t i = 0; i < int64_t(size); ++i) {
        for (int64_t j = 0; j < int64_t(size); ++j) {
            const int64_t dx = j - half, dy = i - half;
            const int64_t d2 = dx * dx + dy * dy;
            uint8_t value = 255;
            // With r = 0 no pixel passes, so the picture stays opaque and the division below never
            // sees zero.
            if (d2 < r * r) {
                const float q = static_cast<float>(IntegerSquareRoot(uint32_t(d2))) / static_cast<float>(r);
                value = static_cast<uint8_t>(std::clamp(static_cast<int64_t>(q * q * 255.0f), int64_t(0), int64_t(255)));
            }
            *p++ = value;
        }
    }
    return hole;
}

namespace {

// The hole picture's top-left corner on the texture for a light at (x, y).
void HoleCorner(const Image& hole, float x, float y, int64_t& left, int64_t& top, int64_t& right, int64_t& bottom)
{
    const auto hw = static_cast<float>(hole.width / 2);
    const auto hh = static_cast<float>(hole.height / 2);
    // A float outside the integer's range has no defined conversion, hence the clamp. The fraction
    // is cut toward zero: x = 10.7 with half width 128 gives left -117 and right 138.
    auto trunc = [](float v) { return static_cast<int64_t>(std::clamp(v, -1.0e9f, 1.0e9f)); };
    left = trunc(x - hw);
    top = trunc(y - hh);
    right = trunc(x + hw);
    bottom = trunc(y + hh);
}

} // namespace

Flashlight::PixelRect Flashlight::HoleRect(uint32_t width, uint32_t height, const Image& hole, float x, float y)
{
    int64_t left, top, right, bottom;
    HoleCorner(hole, x, y, left, top, right, bottom);
    // Columns and rows inside both the texture and the hole picture.
    PixelRect rect;
    rect.left = std::max<int64_t>(left, 0);
    // The last bound keeps reads within the hole's own row even if float rounding makes right -
    // left exceed its width. Left -117 and right 138 on a 1024-wide texture give columns 0 to 137.
    rect.right = std::min<int64_t>({right, width, left + hole.width});
    rect.top = std::max<int64_t>(top, 0);
    rect.bottom = std::min<int64_t>({bottom, height, top + hole.height});
    return rect;
}

void Flashlight::StampHole(uint8_t* pixels, uint32_t width, uint32_t height, const Image& hole, float x, float y)
{
    if (pixels == nullptr || hole.Pixels() == nullptr || hole.bits != 8)
        return;
    int64_t left, top, right, bottom;
    HoleCorner(hole, x, y, left, top, right, bottom);
    const PixelRect rect = HoleRect(width, height, hole, x, y);
    for (int64_t r = rect.top; r < rect.bottom; ++r) {
        // Shifted by left so that the texture's column number can index it: with left = -117,
        // column 0 reads the hole's column 117.
        const uint8_t* from = hole.Pixels() + (r - top) * hole.width - left;
        // Starts at the row's first alpha byte; steps of four leave the colours alone.
        uint8_t* to = pixels + r * int64_t(width) * 4 + 3;
        for (int64_t c = rect.left; c < rect.right; ++c)
            to[c * 4] = from[c];
    }
}

// Leaves created false while the GUI, shader or texture manager does not exist, and Update tries
// again next time.
void Flashlight::Create()
{
    using namespace VelkorEngine;
    GUIManager* gui = GUIManager::instance;
    ShaderManager* shaders = ShaderManager::instance;
    if (gui == nullptr || shaders == nullptr || shaders->GetTextureManager() == nullptr)
        return;
    // These kinds darken with opaque black over the GUI area, its sides raised to powers of two:
    // 800 x 600 gives 1024 x 1024.
    if (kind == KindHole || kind == KindNight) {
        const Camera* camera = gui->GetCamera();
        const float guiWidth = camera ? camera->width2D : 1.0f;
        const float guiHeight = camera ? camera->height2D : 1.0f;
        backImage = std::make_unique<Image>();
        backImage->Create(NextPowerOfTwo(static_cast<uint32_t>(std::max(guiWidth, 0.0f))),
                          NextPowerOfTwo(static_cast<uint32_t>(std::max(guiHeight, 0.0f))), 32, true);
        backImage->Fill(0.0f, 0.0f, 0.0f, 1.0f);
        if (kind == KindHole)
            holeImage = BuildHoleImage(radius);
        else
            holeImage = LoadPicture(holeImageFile, 8, L"Flashlight hole image not found!");
    } else {
        backImage = LoadPicture(backImageFile, 32, L"Flashlight back image not found!");
        holeImage = LoadPicture(holeImageFile, 8, L"Flashlight hole image not found!");
    }
    // The texture keeps B, G, R, A.
    if (backImage->channelCode != 5)
        backImage->SwapRedBlue();
    backImage->channelCode = 5;
    const auto w = static_cast<float>(backImage->width), h = static_cast<float>(backImage->height);
    const ShaderDescriptor empty;
    flashlightWindow = gui->CreateWindow(Vector2{0.0f, 0.0f}, Vector2{w, h}, nullptr, &empty, layerWindow);
    flashlightWindow->visible = true;
    flashlightWindow->UpdateVisible();
    // Has the back picture's size and depth, so the byte sizes match as RefillTexture demands; the
    // first refill writes its pixels.
    auto pixels = std::make_unique<Image>();
    pixels->Create(backImage->width, backImage->height, 32, true, 0, 5);
    texture = shaders->GetTextureManager()->GetTextureFromImage(textureName, std::move(pixels), false, false);
    SetWindowTexture(flashlightWindow, textureName, texture);
    flashlightWindow->SetSize(Vector2{w, h});
    created = true;
}

void Flashlight::Update(bool)
{
    if (!IsEffectWindowShown(layerWindow)) {
        Release();
        return;
    }
    if (!created)
        Create();
    if (!created)
        return;
    if (kind == KindHole) {
        // A request is cleared once read, so it acts one time. Text that is not a number reads as
        // 0, which closes the hole.
        if (radiusVariable != nullptr && !radiusVariable->empty()) {
            const float wanted = ClampRadius(static_cast<float>(std::atof(radiusVariable->c_str())));
            if (wanted != radius) {
                radius = wanted;
                rebuild = true;
            }
            radiusVariable->clear();
        }
        if (rebuild) {
            holeImage = BuildHoleImage(radius);
            holeChanged = true;
            rebuild = false;
        }
    }
    if (kind == KindHole) {
        if (positionVariable != nullptr && !positionVariable->empty()) {
            float xy[2] = {0.0f, 0.0f};
            VelkorEngine::ParseFloat2(*positionVariable, xy);
            lightX = xy[0];
            lightY = xy[1];
            positionVariable->clear();
        }
    } else if (VelkorEngine::GUIManager::instance != nullptr) {
        const Vector2 cursor = VelkorEngine::GUIManager::instance->GetCursorPosition();
        lightX = cursor.x;
        lightY = cursor.y;
    }
    RefillTexture();
}

void Flashlight::RefillTexture()
{
    VelkorEngine::TextureImage* target = texture ? texture->textureImage.get() : nullptr;
    Image* pixels = target ? target->colorImage.get() : nullptr;
    // The copies below use the back picture's size and offsets for both pictures, so differing
    // byte sizes end the refill.
    if (!backImage || !holeImage || pixels == nullptr || pixels->Pixels() == nullptr ||
        pixels->byteSize != backImage->byteSize)
        return;
    // Compared bit for bit: any change of the light's place restamps.
    // Pixels other than those last filled (the texture's image was made
    // again) are filled afresh.
    if (pixels->Pixels() != filledPixels)
        textureFilled = false;
    if (textureFilled && !holeChanged && std::memcmp(&filledX, &lightX, sizeof lightX) == 0 &&
        std::memcmp(&filledY, &lightY, sizeof lightY) == 0)
        return;
    const bool wasFilled = textureFilled;
    const PixelRect previous = stamped;
    if (!textureFilled) {
        std::memcpy(pixels->Pixels(), backImage->Pixels(), backImage->byteSize);
    } else {
        // The back picture's own pixels where the previous hole was.
        const std::size_t rowBytes = std::size_t(pixels->width) * 4;
        // Restoring comes before stamping, because the old and new squares may overlap and the new
        // hole has to win.
        for (int64_t r = stamped.top; r < stamped.bottom; ++r) {
            const std::size_t at = std::size_t(r) * rowBytes + std::size_t(stamped.left) * 4;
            std::memcpy(pixels->Pixels() + at, backImage->Pixels() + at, std::size_t(stamped.right - stamped.left) * 4);
        }
    }
    StampHole(pixels->Pixels(), pixels->width, pixels->height, *holeImage, lightX, lightY);
    stamped = HoleRect(pixels->width, pixels->height, *holeImage, lightX, lightY);
    // A rectangle that misses the texture can have right below left, and the next restore would
    // turn that width into a huge size_t. The zero rectangle has no rows to restore.
    if (stamped.Empty())
        stamped = PixelRect{};
    textureFilled = true;
    filledPixels = pixels->Pixels();
    holeChanged = false;
    filledX = lightX;
    filledY = lightY;
    target->GenerateMipMaps();
    if (!wasFilled)
        texture->Load();
    else if (!UploadChanged(previous, stamped))
        textureFilled = false; // the device missed a square: all of it again next time
}

// An empty rectangle counts as uploaded. After a refusal the caller refills and uploads the whole
// texture on its next run.
bool Flashlight::UploadChanged(const PixelRect& before, const PixelRect& after)
{
    auto upload = [this](const PixelRect& r) {
        return r.Empty() || texture->LoadRect(uint32_t(r.left), uint32_t(r.top), uint32_t(r.right - r.left),
                                              uint32_t(r.bottom - r.top));
    };
    // An empty rectangle stays out of the union, since its zero corner would stretch the union to
    // the texture's origin.
    if (before.Empty() || after.Empty())
        return upload(before) && upload(after);
    // One upload of the squares' union while it is no larger than the two
    // squares (a light that moved a little), else each square on its own.
    const PixelRect both{std::min(before.left, after.left), std::min(before.top, after.top),
                         std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
    auto area = [](const PixelRect& r) { return (r.right - r.left) * (r.bottom - r.top); };
    // Two squares of side 256 hold 131072 pixels. Moved 10 each way, their union is 266 x 266 =
    // 70756, so one upload; moved 200 each way, it is 456 x 456 = 207936, so two.
    if (area(both) <= area(before) + area(after))
        return upload(both);
    return upload(before) && upload(after);
}

} // namespace SceneTools
