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

float ClampRadius(float r)
{
    return std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, Flashlight::kMaxRadius);
}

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

Flashlight::Flashlight(int32_t flashlightKind, const GameTools::DataKeeper* resourceCatalogue, SceneLayer* layer,
                       SceneVariableManager* store)
    : kind(flashlightKind), resources(resourceCatalogue), variables(store)
{
    layerWindow = layer ? layer->GetWindow() : nullptr;
    const XMLNodeA* element = layer ? layer->element : nullptr;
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

void Flashlight::Release()
{
    backImage.reset();
    holeImage.reset();
    DestroyEffectWindow(flashlightWindow);
    texture = nullptr;
    created = false;
}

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
            if (d2 < r * r) {
                const float q = static_cast<float>(IntegerSquareRoot(uint32_t(d2))) / static_cast<float>(r);
                value = static_cast<uint8_t>(std::clamp(static_cast<int64_t>(q * q * 255.0f), int64_t(0), int64_t(255)));
            }
            *p++ = value;
        }
    }
    return hole;
}

void Flashlight::StampHole(uint8_t* pixels, uint32_t width, uint32_t height, const Image& hole, float x, float y)
{
    if (pixels == nullptr || hole.Pixels() == nullptr || hole.bits != 8)
        return;
    const auto hw = static_cast<float>(hole.width / 2);
    const auto hh = static_cast<float>(hole.height / 2);
    auto trunc = [](float v) { return static_cast<int64_t>(std::clamp(v, -1.0e9f, 1.0e9f)); };
    const int64_t left = trunc(x - hw), top = trunc(y - hh);
    const int64_t right = trunc(x + hw), bottom = trunc(y + hh);
    // Columns and rows inside both the texture and the hole picture.
    const int64_t c0 = std::max<int64_t>(left, 0), c1 = std::min<int64_t>({right, width, left + hole.width});
    const int64_t r0 = std::max<int64_t>(top, 0), r1 = std::min<int64_t>({bottom, height, top + hole.height});
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* from = hole.Pixels() + (r - top) * hole.width - left;
        uint8_t* to = pixels + r * int64_t(width) * 4 + 3;
        for (int64_t c = c0; c < c1; ++c)
            to[c * 4] = from[c];
    }
}

void Flashlight::Create()
{
    using namespace VelkorEngine;
    GUIManager* gui = GUIManager::instance;
    ShaderManager* shaders = ShaderManager::instance;
    if (gui == nullptr || shaders == nullptr || shaders->GetTextureManager() == nullptr)
        return;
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
    if (!backImage || !holeImage || pixels == nullptr || pixels->Pixels() == nullptr ||
        pixels->byteSize != backImage->byteSize)
        return;
    std::memcpy(pixels->Pixels(), backImage->Pixels(), backImage->byteSize);
    StampHole(pixels->Pixels(), pixels->width, pixels->height, *holeImage, lightX, lightY);
    target->GenerateMipMaps();
    texture->Load();
}

} // namespace SceneTools
