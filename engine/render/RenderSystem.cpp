/*
 * Keeps the device-neutral side of rendering: it frees the adapter records, holds the anisotropy
 * setting within range, decides when a lost device is retried and brings the render state cache to
 * known values. InitStates sizes the per-stage arrays from textureUnits, so that count must be set
 * first, and then SetDefaultStates stores each default and calls the Update operation that a
 * device subclass supplies. CheckDevice reads deviceUsable, resetPending and resetRequested, and
 * passes control to the virtual ResetDevice. The capture methods size an image from the current
 * mode and cut a full-screen picture down to the game area.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/images/Image.h"
#include "engine/window/Window.h"
#include "platform/os/Os.h"

#include <cmath>

namespace VelkorEngine {

namespace {

constexpr float kTolerance = 0.0001f;

// The tolerance is absolute and the comparison strict: 1.00005 against 1 counts as the same value.
bool Differs(float a, float b)
{
    return std::fabs(a - b) > kTolerance;
}

} // namespace

uint32_t SystemTickCount()
{
    // The cast keeps the low 32 bits, so two ticks must be compared by their signed difference,
    // not by which number is larger.
    return static_cast<uint32_t>(platform::os::MonotonicMicros() / 1000u);
}

bool MatricesEqual(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
        if (Differs(a.m[i], b.m[i]))
            return false;
    return true;
}

RenderSystem::RenderSystem() : settings(BindVideoSettings()) {}

RenderSystem::~RenderSystem()
{
    ReleaseAdapters();
    supportedTextureFormats = 0;
    stageTextures.clear();
    stageMaxAnisotropy.clear();
    stageFilter.clear();
    stageAddressU.clear();
    stageAddressV.clear();
    stageTextureMatrix.clear();
}

// Works from the leaves up, because modes are reached only through their device and devices only
// through their adapter. Any DeviceInfo or ModeInfo pointer fetched earlier dangles afterwards;
// clearing currentAdapter makes CurrentDevice and CurrentMode return null until new records exist.
void RenderSystem::ReleaseAdapters()
{
    for (AdapterInfo* adapter : adapters) {
        for (DeviceInfo* device : adapter->devices) {
            for (ModeInfo* mode : device->modes)
                delete mode;
            delete device;
        }
        delete adapter;
    }
    adapters.clear();
    currentAdapter = nullptr;
}

DeviceInfo* RenderSystem::CurrentDevice() const
{
    return currentAdapter ? currentAdapter->currentDevice : nullptr;
}

ModeInfo* RenderSystem::CurrentMode() const
{
    DeviceInfo* device = CurrentDevice();
    return device ? device->currentMode : nullptr;
}

void RenderSystem::CheckDevice()
{
    // The setting is read through a pointer and corrected in place. With a device maximum of 8, a
    // setting of 16 is logged once and becomes 8; with a maximum of 0 it becomes 0 without a
    // message.
    int32_t anisotropy = *settings.textureAnisotropy;
    if (anisotropy < 1)
        anisotropy = 1;
    if (anisotropy > maxAnisotropy) {
        // Written back, so logged once per change of the setting.
        if (maxAnisotropy >= 1)
            LogWarningW(L"Setting 'r_texture_anisotropy': " + IntToWString(anisotropy) + L" is out of range [1, " +
                        IntToWString(maxAnisotropy) + L"], " + IntToWString(maxAnisotropy) + L" is used");
        anisotropy = maxAnisotropy;
    }
    *settings.textureAnisotropy = anisotropy;

    // SetDefaultStates leaves each stage at 1, so this loop is also what brings the stages back to
    // the setting after a reset.
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        if (force || stageMaxAnisotropy[stage] != anisotropy) {
            stageMaxAnisotropy[stage] = anisotropy;
            UpdateMaxTextureAnisotropy(stage);
        }
    }

    Window* window = Window::instance;
    const bool suspended = window != nullptr && window->suspended;
    // A retry needs a device that is lost, ready to be reset and not behind a suspended window.
    // ResetDevice is virtual, so a subclass does the real work, and deviceUsable tells afterwards
    // whether it succeeded.
    if (!deviceUsable && resetPending && !suspended) {
        if (window)
            window->Restore();
        if (resetRequested)
            ResetDevice(1);
        if (deviceUsable && window)
            window->Restore();
    }
}

void RenderSystem::RequestModeChange()
{
    // Only raises the request when the recorded state and the setting disagree; nothing is reset
    // here.
    DeviceInfo* device = CurrentDevice();
    if (device && device->fullScreen != *settings.fullScreen)
        resetRequested = true;
}

void RenderSystem::ResetDevice(uint32_t flags)
{
    if (flags & 1) {
        resetRequested = false;
        deviceUsable = true;
    }
}

void RenderSystem::CaptureBackBuffer(Image& image)
{
    ModeInfo* mode = CurrentMode();
    if (!mode)
        return;
    const uint32_t w = mode->width, h = mode->height;
    const uint32_t bits = mode->bitsPerPixel == 32 ? 32 : 24;
    // An image of another shape is emptied before Create. Any mode depth other than 32 bits gives
    // a 24-bit image.
    if (!image.empty && (image.width != w || image.height != h || image.bits != bits))
        image.Reset();
    image.Create(w, h, bits, true);
    CropCaptureToGameArea(image);
}

void RenderSystem::CropCaptureToGameArea(Image& image)
{
    Window* window = Window::instance;
    if (!window || !window->fullScreen)
        return;
    const bool wider = window->IsDesktopWider();
    const bool narrower = !wider && window->IsDesktopNarrower();
    if (!wider && !narrower)
        return;
    const float k = window->GetDesktopAspect() / window->GetAspect();
    const uint32_t W = image.width, H = image.height;
    Image region;
    if (wider) {
        // One column more than d is cut at each side. If the arithmetic leaves no columns, the
        // image stays as it was.
        const int64_t d = static_cast<int64_t>((float(W) * k - float(W)) * 0.5f);
        const int64_t regionWidth = int64_t(W) - 2 * d - 2;
        if (d < 0 || regionWidth <= 0)
            return;
        region.CopyRegion(uint32_t(regionWidth), image, uint32_t(d + 1), 0, H);
    } else {
        // A narrower desktop gives k below 1: the bars above and below the
        // game area are the difference between the two heights.
        const int64_t d = static_cast<int64_t>((float(H) - float(H) * k) * 0.5f);
        // With k = 0.75 and H = 1200, d is 150 and the region has 898 rows, 151 to 1048: one row
        // beyond each bar is dropped too.
        const int64_t regionHeight = int64_t(H) - 2 * d - 2;
        if (d < 0 || regionHeight <= 0)
            return;
        region.CopyRegion(W, image, 0, uint32_t(d + 1), uint32_t(regionHeight));
    }
    // The region is stretched back to W by H, so the caller's image keeps the size it was created
    // with.
    Image::ResizeInto(image, region, W, H);
}

void RenderSystem::InitStates()
{
    // After a reset the arrays already have their size and resize keeps the old entries; the
    // forced defaults then overwrite them.
    stageTextures.resize(textureUnits, nullptr);
    stageMaxAnisotropy.resize(textureUnits, 0);
    stageFilter.resize(textureUnits, 0);
    stageAddressU.resize(textureUnits, 0);
    stageAddressV.resize(textureUnits, 0);
    stageTextureMatrix.resize(textureUnits, TextureMatrixRecord{});
    deviceUsable = true;
    SetDefaultStates();
}

void RenderSystem::SetDefaultStates()
{
    SetMaterial(Color4{0.6f, 0.6f, 0.6f, 1}, Color4{1, 1, 1, 1}, Color4{0, 0, 0, 0}, Color4{0, 0, 0, 1}, 0.0f);
    // Makes each comparison below succeed, so the device receives a state even when the cache
    // already holds the default. Without it a device that lost its states in a reset would keep
    // disagreeing with the cache.
    force = true;

    viewMatrix = MakeIdentityMatrix();
    UpdateViewMatrix();

    const Matrix4 identity = MakeIdentityMatrix();
    if (force || !MatricesEqual(worldMatrix, identity)) {
        worldMatrix = identity;
        UpdateWorldMatrix();
    }
    const Color4 ambient{0, 0, 0, 1};
    if (force || ColorsDiffer(ambientColor, ambient)) {
        ambientColor = ambient;
        UpdateAmbientColor();
    }
    if (force || alphaBlend) {
        alphaBlend = false;
        UpdateAlphaBlend();
    }
    if (force || blendSource != BlendFactor::Zero || blendDestination != BlendFactor::Zero) {
        blendSource = BlendFactor::Zero;
        blendDestination = BlendFactor::Zero;
        UpdateBlend();
    }
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        if (force || stageTextures[stage] != nullptr) {
            stageTextures[stage] = nullptr;
            UpdateTexture(stage);
        }
        if (force || stageMaxAnisotropy[stage] != 1) {
            stageMaxAnisotropy[stage] = 1;
            UpdateMaxTextureAnisotropy(stage);
        }
        if (force || stageFilter[stage] != 1) {
            stageFilter[stage] = 1;
            UpdateTextureFilter(stage);
        }
        if (force || stageAddressU[stage] != 1) {
            stageAddressU[stage] = 1;
            UpdateTextureAdressU(stage);
        }
        if (force || stageAddressV[stage] != 1) {
            stageAddressV[stage] = 1;
            UpdateTextureAdressV(stage);
        }
        SetTextureMatrix(stage, 1, 1, 0, 0);
    }
    if (force || cullMode != 0) {
        cullMode = 0;
        UpdateCullMode();
    }
    if (force || lighting) {
        lighting = false;
        UpdateLighting();
    }
    if (force || normalizeNormals) {
        normalizeNormals = false;
        UpdateNormalizeNormals();
    }
    if (force || depthTest) {
        depthTest = false;
        UpdateZ();
    }
    if (force || !depthWrite) {
        depthWrite = true;
        UpdateZWrite();
    }
    if (force || stencilTest) {
        stencilTest = false;
        UpdateStencil();
    }
    lightsChanged = false;
    // Cleared last, so that later setters send only real changes again.
    force = false;
}

void RenderSystem::SetTextureMatrix(uint32_t stage, float scaleU, float scaleV, float offsetU, float offsetV)
{
    if (stage >= stageTextureMatrix.size())
        return;
    TextureMatrixRecord& r = stageTextureMatrix[stage];
    // The comparison is with the last value stored, not the last one asked for, so small steps add
    // up: from 0, an offset of 0.00006 is skipped but 0.00012 is applied.
    if (force || Differs(r.scaleU, scaleU) || Differs(r.scaleV, scaleV) || Differs(r.offsetU, offsetU) ||
        Differs(r.offsetV, offsetV)) {
        r = TextureMatrixRecord{scaleU, scaleV, offsetU, offsetV};
        UpdateTextureMatrix(stage);
    }
}

} // namespace VelkorEngine
