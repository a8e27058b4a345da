/*
 * Carries the cached render state and the system-memory buffers and images over to a gfx device
 * that is called in the Direct3D manner. The constructor obtains a device factory, builds the
 * adapter records, creates the device and sends the default states, in that order. A frame then
 * runs through BeginScene, the draws, EndScene and SwapBuffers; a failure in the frame calls
 * clears deviceUsable, and CheckDevice and ResetDevice handle a device that asks for a reset.
 * Textures get their device copy when made or at first binding, and a shared list remembers those
 * unloaded while still cached on a stage.
 */
#include "engine/render/RenderSystem_D3D8.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/images/Image.h"
#include "engine/render/TextureImage.h"
#include "engine/window/Window_WinOS.h"
#include "platform/gfx/GlDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace VelkorEngine {

namespace gfx = platform::gfx;

namespace {

// Copies the sixteen elements in their stored order without transposing; UpdateWorldMatrix, which
// needs a transpose, builds its matrix itself.
gfx::Matrix ToDevice(const Matrix4& m)
{
    gfx::Matrix out;
    std::memcpy(out.m, m.m, sizeof(out.m));
    return out;
}

gfx::ColorValue ToDeviceColor(const Color4& c)
{
    return gfx::ColorValue{c.r, c.g, c.b, c.a};
}

// An embedded window (one with a parent) never goes full screen.
bool IsEmbeddedWindow()
{
    // The cast gives null both without a window and for another window class, and both count as
    // not embedded. A true result therefore proves that Window::instance is set, which
    // FillPresentParameters relies on.
    auto* window = dynamic_cast<Window_WinOS*>(Window::instance);
    return window != nullptr && window->parentWindow != 0;
}

gfx::Format FormatOfTextureImage(const TextureImage& image)
{
    switch (image.format) {
    case TextureFormatDXT1: return gfx::Format::DXT1;
    case TextureFormatDXT2: return gfx::Format::DXT2;
    case TextureFormatDXT3: return gfx::Format::DXT3;
    case TextureFormatDXT4: return gfx::Format::DXT4;
    case TextureFormatDXT5: return gfx::Format::DXT5;
    default: break;
    }
    // Uncompressed images always get a four-byte format, whatever their depth, because WriteLevel
    // writes four bytes per pixel. The 24-bit case only marks the fourth byte as unused.
    return image.bits == 24 ? gfx::Format::X8R8G8B8 : gfx::Format::A8R8G8B8;
}

// Textures unloaded while the state cache still names them on a stage. The
// device lost them from that stage, and a binding of the same texture is
// filtered out by the cache, so the next draw makes them again (the budget
// unloads textures that were not bound in the last frame, which may still be
// the cached ones).
std::vector<const Texture2D*>& UnloadedOnStage()
{
    // One list for the whole program, holding plain pointers it does not own. Unload adds to it;
    // CreateDeviceTexture and the texture's destructor take entries out.
    static std::vector<const Texture2D*> textures;
    return textures;
}

void ForgetUnloaded(const Texture2D* texture)
{
    auto& list = UnloadedOnStage();
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

void RebindUnloadedTextures(RenderSystem_D3D8& rs)
{
    // UpdateTexture can make the device texture, which erases the texture from this list, so the
    // search starts anew for each stage and no iterator is kept across the call.
    for (uint32_t stage = 0; stage < rs.stageTextures.size(); ++stage) {
        const auto& list = UnloadedOnStage();
        if (rs.stageTextures[stage] && std::find(list.begin(), list.end(), rs.stageTextures[stage]) != list.end())
            rs.UpdateTexture(stage);
    }
}

} // namespace

// Logs a failure and reports it, but never throws; each caller decides whether the failure also
// makes the device unusable.
bool CheckD3DResult(const char* callName, gfx::Result result)
{
    if (!gfx::Failed(result))
        return true;
    LogErrorW(L"Direct3D Subsystem (" + ToWide(callName) + L"): " + ToWide(gfx::ResultName(result)));
    return false;
}

uint32_t PackDeviceColor(const Color4& c)
{
    // Channels are meant to lie in 0 to 1, as the mask keeps only the low byte of the scaled
    // value. Opaque black (0, 0, 0, 1) becomes 0xFF000000.
    auto channel = [](float v) { return static_cast<uint32_t>(SaturateToInt32(v * 255.0f)) & 0xFFu; };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

gfx::Blend MapBlendFactor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::Zero: return gfx::Blend::Zero;
    case BlendFactor::One: return gfx::Blend::One;
    case BlendFactor::DstColor: return gfx::Blend::DestColor;
    case BlendFactor::OneMinusDstColor: return gfx::Blend::InvDestColor;
    case BlendFactor::SrcAlpha: return gfx::Blend::SrcAlpha;
    case BlendFactor::OneMinusSrcAlpha: return gfx::Blend::InvSrcAlpha;
    case BlendFactor::DstAlpha: return gfx::Blend::DestAlpha;
    case BlendFactor::OneMinusDstAlpha: return gfx::Blend::InvDestAlpha;
    case BlendFactor::SrcAlphaSaturate: return gfx::Blend::SrcAlphaSat;
    case BlendFactor::SrcColor: return gfx::Blend::SrcColor;
    case BlendFactor::OneMinusSrcColor: return gfx::Blend::InvSrcColor;
    }
    // Reached only by a number cast to BlendFactor that matches none of the enumerators.
    return gfx::Blend::Zero;
}

// ---- construction ------------------------------------------------------------

RenderSystem_D3D8::RenderSystem_D3D8(DeviceFactory deviceFactory) : factory(std::move(deviceFactory))
{
    LogMessageW(L"\nInitialization of Direct3D subsystem...", MessageNormal);
    // A factory passed in by the caller wins; otherwise one is built around the native window
    // handle. The handle is captured by value, so the window behind it must still exist when
    // CreateDevice calls the factory.
    if (!factory) {
        auto* window = dynamic_cast<Window_WinOS*>(Window::instance);
        if (window != nullptr && window->NativeHandle() != nullptr) {
            void* handle = window->NativeHandle();
            factory = [handle](const gfx::PresentParameters& parameters, gfx::Result& result) {
                return gfx::CreateGlDevice(handle, parameters, result);
            };
        }
    }
    // The callback captures this object, so the destructor has to remove it. Until a device
    // exists, CaptureFrameBitmap answers false.
    SetWindowCaptureSource([this](WindowBitmap& bitmap, uint32_t& clientWidth, uint32_t& clientHeight) {
        return CaptureFrameBitmap(bitmap, clientWidth, clientHeight);
    });
    if (!factory)
        RaiseFatal(L"RenderSystem_D3D8: Failed to initialize Direct3D");
    // The order matters: CreateDevice writes its mode into the records made here, and InitStates
    // sizes the stage arrays from the textureUnits that CreateDevice reads from the device.
    EnumerateAdapters();
    if (adapters.empty())
        RaiseFatal(L"RenderSystem_D3D8: Failed to find any compatible Direct3D devices");
    if (!CreateDevice())
        RaiseFatal(L"RenderSystem_D3D8: Failed to create Direct3D device");
    InitStates();
    LogMessageW(L" ", MessageNormal);
}

RenderSystem_D3D8::~RenderSystem_D3D8()
{
    LogMessageW(L"\nDirect3D Subsystem destroying:", MessageNormal);
    // Removed before anything is released, so that no capture can reach a render system that is
    // half destroyed.
    SetWindowCaptureSource({});
    if (device) {
        LogMessageW(L"...Releasing device...", MessageNormal);
        device.reset();
    }
    if (factory) {
        LogMessageW(L"...Releasing interface...", MessageNormal);
        factory = nullptr;
    }
}

RenderSystem_D3D8* RenderSystem_D3D8::Current()
{
    // Null when there is no render system or it is of another class; the buffers and textures
    // below then leave the device alone.
    return dynamic_cast<RenderSystem_D3D8*>(RenderSystem::instance);
}

// Builds one adapter with one device and one mode, without asking the system. The mode has no size
// until ChooseVideoMode fills it, and ResetDevice runs the two again as a pair. Pointers to the
// former records are invalid after the call.
void RenderSystem_D3D8::EnumerateAdapters()
{
    ReleaseAdapters();
    auto* adapter = new AdapterInfo_D3D8;
    adapters.push_back(adapter);
    currentAdapter = adapter;
    auto* deviceInfo = new DeviceInfo_D3D8;
    deviceInfo->windowedCapable = true;
    adapter->devices.push_back(deviceInfo);
    adapter->currentDevice = deviceInfo;
    auto* mode = new ModeInfo_D3D8;
    deviceInfo->modes.push_back(mode);
    deviceInfo->currentMode = mode;
}

// Writes the wanted back buffer size into the current mode record. Full screen takes the desktop
// size, a window takes its own mode size unless that nearly fills the desktop, and without a
// window the result is 640 by 480.
bool RenderSystem_D3D8::ChooseVideoMode()
{
    DeviceInfo* deviceInfo = CurrentDevice();
    ModeInfo* mode = CurrentMode();
    if (!deviceInfo || !mode)
        return false;
    Window* window = Window::instance;
    int32_t w = 640, h = 480;
    if (window) {
        const auto [desktopWidth, desktopHeight] = window->GetDesktopSize();
        if (*settings.fullScreen) {
            w = desktopWidth;
            h = desktopHeight;
        } else {
            w = static_cast<int32_t>(window->modeWidth);
            h = static_cast<int32_t>(window->modeHeight);
            // A window within 50 pixels of the desktop on either axis, or larger, is shrunk. The
            // axis that comes closest loses about a tenth and the other follows the aspect ratio:
            // 1920 x 1080 on a desktop of that size gives h = 1080 - 100 = 980 and w = 980 *
            // 1.7778 = 1742.
            if (w - desktopWidth >= -50 || h - desktopHeight >= -50) {
                const float aspect = h != 0 ? float(w) / float(h) : 1.0f;
                if ((w - desktopWidth) > (h - desktopHeight)) {
                    w = desktopWidth - (desktopWidth / 100) * 10;
                    h = static_cast<int32_t>(float(w) / aspect);
                } else {
                    h = desktopHeight - (desktopHeight / 100) * 10;
                    w = static_cast<int32_t>(float(h) * aspect);
                }
            }
        }
    }
    // A negative size would turn into a huge number in the unsigned fields, so it is raised to 0
    // first.
    mode->width = static_cast<uint32_t>(std::max(w, 0));
    mode->height = static_cast<uint32_t>(std::max(h, 0));
    mode->bitsPerPixel = 32;
    // RequestModeChange compares this record with the setting to find out whether a switch is
    // wanted.
    deviceInfo->fullScreen = *settings.fullScreen && !IsEmbeddedWindow();
    return true;
}

void RenderSystem_D3D8::FillPresentParameters(bool exclusiveMode)
{
    presentParameters = gfx::PresentParameters{};
    // Remembered so that ResetDevice asks for the same kind of presentation that CreateDevice
    // succeeded with.
    exclusive = exclusiveMode;
    const bool embedded = IsEmbeddedWindow();
    ModeInfo* mode = CurrentMode();
    if (embedded) {
        // An embedded window draws at the size its window has now, not at the size stored in the
        // mode record.
        presentParameters.backBufferWidth = uint32_t(std::max(Window::instance->width, 0));
        presentParameters.backBufferHeight = uint32_t(std::max(Window::instance->height, 0));
    } else if (mode) {
        presentParameters.backBufferWidth = mode->width;
        presentParameters.backBufferHeight = mode->height;
    }
    // Exclusive presentation needs all three: the exclusive attempt, the full-screen setting and a
    // window without a parent. On the first attempt of CreateDevice even full screen is therefore
    // presented as windowed.
    presentParameters.windowed = embedded ? true : !(exclusiveMode && *settings.fullScreen);
    presentParameters.vsync = !presentParameters.windowed && *settings.vsync;
    // Without a bound setting the frame rate is limited.
    presentParameters.limitFrameRate = settings.limitFrameRate == nullptr || *settings.limitFrameRate;
}

// Makes the device in up to two attempts and then reads its limits. A missing video mode is fatal
// here, while failure of both attempts is returned as false for the constructor to report.
bool RenderSystem_D3D8::CreateDevice()
{
    LogMessageW(L"...Creating device...", MessageNormal);
    if (!ChooseVideoMode())
        RaiseFatal(L"RenderSystem_D3D8: Failed to find compatible video mode");
    ModeInfo* mode = CurrentMode();
    // The window takes its new size before the device is made with a back buffer of that size.
    if (Window* window = Window::instance)
        window->ChangeMode(int32_t(mode->width), int32_t(mode->height), *settings.fullScreen, true);

    LogMessageW(L"...1...", MessageNormal);
    FillPresentParameters(false);
    gfx::Result result = gfx::Result::Ok;
    device = factory(presentParameters, result);
    // A factory that returns no device but reports success is treated as a failure, so that the
    // log names an error.
    if (!device && !gfx::Failed(result))
        result = gfx::Result::NotAvailable;
    if (!CheckD3DResult("RenderSystem_D3D8::CreateDevice", result) || !device) {
        device.reset();
        LogMessageW(L"...2...", MessageNormal);
        // The second attempt differs only for a full-screen window without a parent, where it asks
        // for exclusive presentation. In the other cases the same parameters are simply tried once
        // more.
        FillPresentParameters(true);
        result = gfx::Result::Ok;
        device = factory(presentParameters, result);
        if (!device && !gfx::Failed(result))
            result = gfx::Result::NotAvailable;
        if (!CheckD3DResult("RenderSystem_D3D8::CreateDevice", result) || !device) {
            device.reset();
            return false;
        }
    }

    const gfx::Caps& caps = device->GetCaps();
    LogMessageW(caps.hardwareTransformAndLight ? L"......Vertex Processing: Hardware"
                                               : L"......Vertex Processing: Software",
                MessageNormal);
    LogMessageW(std::wstring(56, L'.'), MessageNormal);
    LogMessageW(L"......Capabilities:", MessageNormal);
    // Capped at the number of stages the device interface can address, as this count drives the
    // stage loops and the size of the stage arrays.
    textureUnits = std::min(caps.maxSimultaneousTextures, gfx::kMaxStages);
    LogMessageW(L".........Maximal texture units: " + UIntToWString(textureUnits), MessageNormal);
    maxTextureWidth = caps.maxTextureWidth;
    maxTextureHeight = caps.maxTextureHeight;
    LogMessageW(L".........Maximal texture size: " + UIntToWString(maxTextureWidth) + L"x" +
                    UIntToWString(maxTextureHeight),
                MessageNormal);
    maxAnisotropy = static_cast<int32_t>(caps.maxAnisotropy);
    LogMessageW(L".........Maximal texture anisotropy: " + IntToWString(maxAnisotropy), MessageNormal);

    // Starts from zero because the probes only add bits. A device that takes just A8R8G8B8 and
    // DXT1 ends with 8 | 128 = 136.
    supportedTextureFormats = 0;
    // clang-format off
    static const std::pair<gfx::Format, uint32_t> probes[] = {
        {gfx::Format::R8G8B8, FormatRGB24},   {gfx::Format::X8R8G8B8, FormatXRGB32},
        {gfx::Format::A8R8G8B8, FormatARGB32}, {gfx::Format::A4R4G4B4, FormatARGB4444},
        {gfx::Format::R5G6B5, FormatRGB565},   {gfx::Format::DXT1, FormatDXT1},
        {gfx::Format::DXT2, FormatDXT2},       {gfx::Format::DXT3, FormatDXT3},
        {gfx::Format::DXT4, FormatDXT4},       {gfx::Format::DXT5, FormatDXT5},
    };
    // clang-format on
    for (const auto& [format, bit] : probes)
        if (!gfx::Failed(device->CheckTextureFormat(format)))
            supportedTextureFormats |= bit;
    return true;
}

// ---- the device check and the reset machine ------------------------------------

void RenderSystem_D3D8::CheckDevice()
{
    if (device) {
        // Any failure makes the device unusable, but only DeviceNotReset means a reset can be
        // tried now. In the other cases resetPending stays false and the base check waits for a
        // later call.
        const gfx::Result r = device->TestCooperativeLevel();
        if (gfx::Failed(r)) {
            deviceUsable = false;
            resetPending = false;
            if (r == gfx::Result::DeviceNotReset) {
                resetPending = true;
                resetRequested = true;
            }
        }
    }
    // Runs last because it acts on the flags set above, and it comes back into this class through
    // the virtual ResetDevice.
    RenderSystem::CheckDevice();
}

// Tries one reset when bit 0 of the flags is set, the window is not suspended and the waiting time
// after an earlier failure is over. The request survives an attempt that fails or is put off, so
// CheckDevice can come back to it.
void RenderSystem_D3D8::ResetDevice(uint32_t flags)
{
    Window* window = Window::instance;
    if (window && window->suspended)
        return;
    const bool wanted = (flags & 1) != 0;
    if (wanted) {
        const uint32_t now = SystemTickCount();
        // The signed difference stays right when the tick count wraps. A failure at tick
        // 4294967000 sets nextResetTime to 2704; at tick 704 the difference is -2000, so the wait
        // goes on.
        const bool throttled = failedResets > 0 && static_cast<int32_t>(now - nextResetTime) < 0;
        if (!throttled) {
            // Frees the old records, so the device and mode pointers must be fetched after this
            // call and not before it.
            EnumerateAdapters();
            ChooseVideoMode();
            DeviceInfo* deviceInfo = CurrentDevice();
            if ((*settings.fullScreen || deviceInfo->windowedCapable) && device) {
                ModeInfo* mode = CurrentMode();
                if (window)
                    window->ChangeMode(int32_t(mode->width), int32_t(mode->height), *settings.fullScreen, false);
                FillPresentParameters(exclusive);
                // On success InitStates sends the states again, because a reset loses them, and
                // also sets deviceUsable. It clears the cached stage textures as well, so callers
                // have to bind theirs anew.
                const gfx::Result r = device->Reset(presentParameters);
                if (CheckD3DResult("RenderSystem_D3D8::ResetDevice", r))
                    InitStates();
                else
                    deviceUsable = false; // a failed reset leaves the device lost
            }
            if (deviceUsable) {
                failedResets = 0;
                // Failures 1 to 15 each put the next attempt off by 3000 ms. The sixteenth
                // minimizes the window and drops the pending state until CheckDevice sees
                // DeviceNotReset again.
                resetPending = false;
            } else if (failedResets < 15) {
                ++failedResets;
                nextResetTime = now + 3000;
            } else {
                if (window)
                    window->Minimize();
                resetPending = false;
            }
        }
    }
    if (deviceUsable && wanted)
        resetRequested = false;
}

// ---- frame -----------------------------------------------------------------------

void RenderSystem_D3D8::BeginScene()
{
    if (!deviceUsable || !device)
        return;
    // Set at every frame: a reset or a new device starts with drawing on.
    if (drawOnlyKeptFrames && gfx::Failed(device->SetDrawingDiscarded(keepFrameRequests == 0)))
        drawOnlyKeptFrames = false;
    // The default of 3 clears colour and depth. The stencil has no bit of its own: it is cleared
    // along with the others when present, and left alone when clearFlags is 0.
    if (clearFlags != 0) {
        uint32_t flags = 0;
        if (clearFlags & 1)
            flags |= gfx::ClearTarget;
        if (clearFlags & 2)
            flags |= gfx::ClearZBuffer;
        if (stencilPresent)
            flags |= gfx::ClearStencil;
        if (!CheckD3DResult("RenderSystem_D3D8::BeginScene", device->Clear(flags, PackDeviceColor(clearColor), 1.0f, 0))) {
            // With the flag cleared, EndScene and SwapBuffers return at once, so a scene that
            // never began is neither ended nor presented.
            deviceUsable = false;
            return;
        }
    }
    if (!CheckD3DResult("RenderSystem_D3D8::BeginScene", device->BeginScene()))
        deviceUsable = false;
}

void RenderSystem_D3D8::EndScene()
{
    if (!deviceUsable || !device)
        return;
    if (!CheckD3DResult("RenderSystem_D3D8::EndScene", device->EndScene()))
        deviceUsable = false;
}

void RenderSystem_D3D8::SwapBuffers()
{
    if (!deviceUsable || !device)
        return;
    // After the swap the back buffer's content is undefined, so a frame that
    // may be captured later is read back now.
    if (keepFrameRequests > 0 && gfx::Failed(device->ReadBackBuffer(presentedFrame)))
        presentedFrame = {};
    if (!CheckD3DResult("RenderSystem_D3D8::SwapBuffers", device->Present()))
        deviceUsable = false;
}

void RenderSystem_D3D8::KeepPresentedFrames(bool keep)
{
    // A count of holders: after two requests and one release the frames are still kept. A surplus
    // release is brought back to 0, so it cannot cancel a later request.
    keepFrameRequests += keep ? 1 : -1;
    if (keepFrameRequests <= 0) {
        keepFrameRequests = 0;
        // While only kept frames are drawn, frames are asked for now and
        // then for as long as that lasts: the picture's memory stays for
        // the next one (emptied, as no frame is kept), instead of a whole
        // picture's memory being mapped and cleared again each time.
        if (drawOnlyKeptFrames)
            presentedFrame.rgba.clear();
        else
            presentedFrame = {};
    }
}

void RenderSystem_D3D8::DrawOnlyKeptFrames(bool on)
{
    // BeginScene touches the discard state only while the mode is on, so leaving the mode has to
    // switch drawing back on here. Entering it sends nothing; the next BeginScene does that.
    if (!on && drawOnlyKeptFrames && device)
        device->SetDrawingDiscarded(false);
    // Gives back the picture memory that KeepPresentedFrames held on to during the mode.
    if (!on && keepFrameRequests == 0)
        presentedFrame = {};
    // Stored last, since the first test above needs the former value.
    drawOnlyKeptFrames = on;
}

bool RenderSystem_D3D8::CaptureFrameBitmap(WindowBitmap& bitmap, uint32_t& clientWidth, uint32_t& clientHeight)
{
    if (!device)
        return false;
    // The client size comes from the presentation parameters, while the bitmap takes the size of
    // the captured frame itself.
    clientWidth = presentParameters.backBufferWidth;
    clientHeight = presentParameters.backBufferHeight;
    gfx::FrameCapture fresh;
    const gfx::FrameCapture* frame = &presentedFrame;
    // A kept frame is preferred. If there is none, the back buffer is read at this moment, and a
    // failed reading ends the capture.
    if (presentedFrame.rgba.empty()) {
        if (gfx::Failed(device->ReadBackBuffer(fresh)))
            return false;
        frame = &fresh;
    }
    // The device gives R, G, B, A bottom row first; the bitmap keeps the rows
    // and stores B, G, R, X.
    bitmap.width = frame->width;
    bitmap.height = frame->height;
    // Widening the first factor makes the whole product use size_t instead of 32-bit arithmetic.
    bitmap.bgrx.resize(std::size_t(frame->width) * frame->height * 4);
    // A frame with fewer bytes than its size calls for is refused before the loop could read past
    // its end.
    if (frame->rgba.size() < bitmap.bgrx.size())
        return false;
    // A pixel at a time as one 32-bit word: red and blue trade places
    // (little-endian, R is the low byte), green and the fourth byte stay.
    static_assert(std::endian::native == std::endian::little);
    const uint8_t* from = frame->rgba.data();
    uint8_t* to = bitmap.bgrx.data();
    for (std::size_t i = 0, n = bitmap.bgrx.size(); i < n; i += 4) {
        uint32_t pixel = 0;
        // Copying through memcpy avoids any demand on the alignment of the byte buffers.
        std::memcpy(&pixel, from + i, 4);
        // The bytes 11 22 33 44 are read as 0x44332211, become 0x44112233 and are stored as 33 22
        // 11 44.
        pixel = (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16);
        std::memcpy(to + i, &pixel, 4);
    }
    return true;
}

// Sends vertices and indices from system memory with the call, after restoring unloaded textures
// and checking the ranges. A failed draw is only logged and, unlike a failure in BeginScene,
// leaves deviceUsable alone.
void RenderSystem_D3D8::DrawIndexedPrimitive(bool strip, IndexBuffer* indexBuffer, VertexBuffer* vertexBuffer,
                                             uint32_t primitiveCount)
{
    if (!deviceUsable || !device || !indexBuffer || !vertexBuffer)
        return;
    // Must come before the draw: the cache still names these textures, so no setter would bind
    // them again.
    if (!UnloadedOnStage().empty())
        RebindUnloadedTextures(*this);
    vertexBuffer->Use();
    indexBuffer->Use();
    // Locking marks the range stale; the smallest index and the span must be current before they
    // are checked and passed on.
    if (indexBuffer->rangeStale)
        indexBuffer->UpdateRange();
    const gfx::PrimitiveType type = strip ? gfx::PrimitiveType::TriangleStrip : gfx::PrimitiveType::TriangleList;
    // The draw reads only memory that the two buffers hold.
    const uint64_t needed = gfx::VertexCountFor(type, primitiveCount);
    // Both sums are made in 64 bits so they cannot wrap. Ten triangles take 30 indices as a list
    // but 12 as a strip, and that many must follow firstIndex within the capacity. The span of
    // used vertices must likewise end within the vertex buffer.
    if (uint64_t(indexBuffer->firstIndex) + needed > indexBuffer->capacity ||
        uint64_t(indexBuffer->minimumIndex) + indexBuffer->vertexSpan > vertexBuffer->vertexCount) {
        CheckD3DResult("RenderSystem_D3D8::DrawIndexedPrimitive", gfx::Result::InvalidCall);
        return;
    }
    // firstIndex counts indices, not bytes: a value of 6 starts at byte 12 with 16-bit indices and
    // at byte 24 with 32-bit ones.
    const uint8_t* indexData = indexBuffer->indices.get() + uint64_t(indexBuffer->firstIndex) * indexBuffer->indexSize;
    CheckD3DResult("RenderSystem_D3D8::DrawIndexedPrimitive",
                   device->DrawIndexedPrimitiveUP(type, indexBuffer->minimumIndex, indexBuffer->vertexSpan,
                                                  primitiveCount, indexData,
                                                  indexBuffer->is32Bit ? gfx::IndexFormat::Index32
                                                                       : gfx::IndexFormat::Index16,
                                                  vertexBuffer->Data(), vertexBuffer->vertexSize));
}

// ---- factories -------------------------------------------------------------------

std::unique_ptr<Camera> RenderSystem_D3D8::CreateCamera(int32_t type)
{
    // The camera gets a plain pointer that it must not outlive. A reset keeps the same device
    // object, so the pointer survives it.
    return std::make_unique<Camera_D3D8>(type, device.get());
}

std::unique_ptr<VertexBuffer> RenderSystem_D3D8::CreateVertexBuffer(bool dynamic, bool withColor, uint32_t vertexCount)
{
    auto buffer = std::make_unique<VertexBuffer_D3D8>(dynamic, withColor, vertexCount);
    // White is filled in once the object is complete, because a call to PackColor inside the base
    // constructor would not reach this subclass.
    if (withColor)
        buffer->SetColor(1, 1, 1, 1);
    return buffer;
}

std::unique_ptr<VertexBuffer> RenderSystem_D3D8::CreateVertexBuffer(bool dynamic, bool withColor,
                                                                    const VertexBuffer& source)
{
    auto buffer = std::make_unique<VertexBuffer_D3D8>(dynamic, withColor, source);
    // Colours copied from a coloured source must survive, so white is written only where the
    // conversion added the colour field.
    if (withColor && !source.withColor)
        buffer->SetColor(1, 1, 1, 1);
    return buffer;
}

std::unique_ptr<VertexBuffer> RenderSystem_D3D8::CreateVertexBuffer(const VertexBuffer& source)
{
    return std::make_unique<VertexBuffer_D3D8>(source);
}

std::unique_ptr<IndexBuffer> RenderSystem_D3D8::CreateIndexBuffer(bool dynamic, uint32_t indexCount)
{
    return std::make_unique<IndexBuffer_D3D8>(dynamic, indexCount);
}

std::unique_ptr<IndexBuffer> RenderSystem_D3D8::CreateIndexBuffer(bool dynamic, const IndexBuffer& source)
{
    return std::make_unique<IndexBuffer_D3D8>(dynamic, source);
}

std::unique_ptr<IndexBuffer> RenderSystem_D3D8::CreateIndexBuffer(const IndexBuffer& source)
{
    return std::make_unique<IndexBuffer_D3D8>(source);
}

std::unique_ptr<Texture2D> RenderSystem_D3D8::CreateTexture(const std::string& name, std::unique_ptr<Image> image,
                                                            std::unique_ptr<Image> alphaImage,
                                                            const TextureLoadOptions& options)
{
    auto texture = std::make_unique<Texture2D_D3D8>(name, std::move(image), std::move(alphaImage), options);
    // A texture left for its first use has no device texture until UpdateTexture binds it. The
    // same holds when the device is unusable now, as CreateDeviceTexture then returns without
    // doing anything.
    if (!options.loadOnFirstUse)
        texture->CreateDeviceTexture();
    return texture;
}

std::unique_ptr<Texture2D> RenderSystem_D3D8::CreateTexture(const std::string& fileName,
                                                            const TextureLoadOptions& options)
{
    auto texture = std::make_unique<Texture2D_D3D8>(fileName, options);
    if (!options.loadOnFirstUse)
        texture->CreateDeviceTexture();
    return texture;
}

// ---- states ----------------------------------------------------------------------

void RenderSystem_D3D8::SetDefaultStates()
{
    // The base sends the cached states. Those that follow have no cache entry, so nothing else in
    // this class would send them again after a reset.
    RenderSystem::SetDefaultStates();
    if (!device)
        return;
    const char* name = "RenderSystem_D3D8::SetDefaultStates";
    using S = gfx::TextureStageState;
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        CheckD3DResult(name, device->SetTextureStageState(stage, S::TextureTransformFlags,
                                                          uint32_t(gfx::TextureTransform::Count2)));
        // All stages read coordinate set 0, the single u v pair that both vertex layouts carry.
        CheckD3DResult(name, device->SetTextureStageState(stage, S::TexCoordIndex, 0));
        CheckD3DResult(name, device->SetTextureStageState(stage, S::ColorOp, uint32_t(gfx::TextureOp::Modulate)));
        CheckD3DResult(name, device->SetTextureStageState(stage, S::AlphaArg1, uint32_t(gfx::TextureArg::Texture)));
        CheckD3DResult(name, device->SetTextureStageState(stage, S::AlphaArg2, uint32_t(gfx::TextureArg::Diffuse)));
        // Only stage 0 multiplies the texture's alpha by the vertex alpha; the alpha step is
        // disabled on the stages above it.
        CheckD3DResult(name, device->SetTextureStageState(
                                 stage, S::AlphaOp,
                                 uint32_t(stage == 0 ? gfx::TextureOp::Modulate : gfx::TextureOp::Disable)));
    }
    using R = gfx::RenderState;
    CheckD3DResult(name, device->SetRenderState(R::ColorVertex, 1));
    // With lighting on, the vertex colour replaces the diffuse and ambient colours of SetMaterial
    // for buffers that carry colour.
    CheckD3DResult(name, device->SetRenderState(R::DiffuseMaterialSource, uint32_t(gfx::MaterialColorSource::Color1)));
    CheckD3DResult(name, device->SetRenderState(R::AmbientMaterialSource, uint32_t(gfx::MaterialColorSource::Color1)));
    if (stencilPresent) {
        // A pixel passes where the stencil is 0 and then raises it to 1. After the clear to 0 in
        // BeginScene, a second pixel at the same place fails, so overlapping shapes cover each
        // spot once while the stencil test is on.
        CheckD3DResult(name, device->SetRenderState(R::StencilFunc, uint32_t(gfx::Compare::Equal)));
        CheckD3DResult(name, device->SetRenderState(R::StencilRef, 0));
        CheckD3DResult(name, device->SetRenderState(R::StencilMask, 0xFFFFFFFFu));
        CheckD3DResult(name, device->SetRenderState(R::StencilFail, uint32_t(gfx::StencilOp::Keep)));
        CheckD3DResult(name, device->SetRenderState(R::StencilZFail, uint32_t(gfx::StencilOp::Keep)));
        CheckD3DResult(name, device->SetRenderState(R::StencilPass, uint32_t(gfx::StencilOp::Incr)));
    }
}

void RenderSystem_D3D8::SetMaterial(const Color4& ambient, const Color4& diffuse, const Color4& specular,
                                    const Color4& emissive, float power)
{
    if (!device)
        return;
    gfx::Material material;
    material.diffuse = ToDeviceColor(diffuse);
    material.ambient = ToDeviceColor(ambient);
    material.specular = ToDeviceColor(specular);
    material.emissive = ToDeviceColor(emissive);
    material.power = power;
    CheckD3DResult("RenderSystem_D3D8::SetMaterial", device->SetMaterial(material));
}

void RenderSystem_D3D8::UpdateProjectionMatrix()
{
    // The projection goes over in its cached element order, with neither the sign change of the
    // view nor the transpose of the world matrix.
    CheckD3DResult("RenderSystem_D3D8::UpdateProjectionMatrix",
                   device->SetTransform(gfx::TransformType::Projection, ToDevice(projectionMatrix)));
}

void RenderSystem_D3D8::UpdateViewMatrix()
{
    // The cached view is right-handed; the device works left-handed.
    Matrix4 m = viewMatrix;
    // These four elements produce the z of the result, so negating them flips only the depth axis:
    // a point at z = -5 in front of the camera arrives at z = 5.
    m.m[2] = -m.m[2];
    m.m[6] = -m.m[6];
    m.m[10] = -m.m[10];
    m.m[14] = -m.m[14];
    CheckD3DResult("RenderSystem_D3D8::UpdateViewMatrix", device->SetTransform(gfx::TransformType::View, ToDevice(m)));
}

void RenderSystem_D3D8::UpdateWorldMatrix()
{
    // The engine's matrices act on column vectors; the device's on rows.
    gfx::Matrix m;
    // Rows and columns trade places: the translation in elements 3, 7 and 11 lands in 12, 13 and
    // 14, where the device expects it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r * 4 + c] = worldMatrix.m[c * 4 + r];
    CheckD3DResult("RenderSystem_D3D8::UpdateWorldMatrix", device->SetTransform(gfx::TransformType::World, m));
}

void RenderSystem_D3D8::UpdateAmbientColor()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateAmbientColor",
                   device->SetRenderState(gfx::RenderState::Ambient, PackDeviceColor(ambientColor)));
}

void RenderSystem_D3D8::UpdateAlphaBlend()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateAlphaBlend",
                   device->SetRenderState(gfx::RenderState::AlphaBlendEnable, alphaBlend ? 1 : 0));
}

void RenderSystem_D3D8::UpdateBlend()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateBlend",
                   device->SetRenderState(gfx::RenderState::SrcBlend, uint32_t(MapBlendFactor(blendSource))));
    CheckD3DResult("RenderSystem_D3D8::UpdateBlend",
                   device->SetRenderState(gfx::RenderState::DestBlend, uint32_t(MapBlendFactor(blendDestination))));
}

void RenderSystem_D3D8::UpdateTexture(uint32_t stage)
{
    if (stage >= stageTextures.size())
        return;
    gfx::Texture* deviceTexture = nullptr;
    // An empty stage and a texture of another class both give null here, which unbinds the stage.
    if (auto* texture = dynamic_cast<Texture2D_D3D8*>(stageTextures[stage])) {
        // This is where textures waiting for their first use, and unloaded ones, get their device
        // texture. If that fails, the pointer stays null and the stage is left without a texture.
        if (!texture->deviceTexture)
            texture->CreateDeviceTexture();
        deviceTexture = texture->deviceTexture.get();
    }
    CheckD3DResult("RenderSystem_D3D8::UpdateTexture", device->SetTexture(stage, deviceTexture));
}

void RenderSystem_D3D8::UpdateMaxTextureAnisotropy(uint32_t stage)
{
    if (stage >= stageMaxAnisotropy.size())
        return;
    // A negative value would become a huge unsigned number, so 0 is the floor.
    CheckD3DResult("RenderSystem_D3D8::UpdateMaxTextureAnisotropy",
                   device->SetTextureStageState(stage, gfx::TextureStageState::MaxAnisotropy,
                                                uint32_t(std::max(stageMaxAnisotropy[stage], 0))));
}

void RenderSystem_D3D8::UpdateTextureFilter(uint32_t stage)
{
    if (stage >= stageFilter.size())
        return;
    using S = gfx::TextureStageState;
    using F = gfx::TextureFilter;
    F mag, min, mip;
    // Mode 0 takes the nearest texel, mode 1 smooths without mip levels and mode 2 also blends
    // between levels. The anisotropy setting is read when mode 2 is sent, so the choice between
    // Anisotropic and Linear is made at that moment.
    switch (stageFilter[stage]) {
    case 0: mag = min = mip = F::Point; break;
    case 1:
        mag = min = F::Linear;
        mip = F::None;
        break;
    case 2:
        mag = min = *settings.textureAnisotropy > 1 ? F::Anisotropic : F::Linear;
        mip = F::Linear;
        break;
    // An unknown mode leaves the device as it is; returning here also keeps the three unset filter
    // values from being used.
    default: return;
    }
    const char* name = "RenderSystem_D3D8::UpdateTextureFilter";
    CheckD3DResult(name, device->SetTextureStageState(stage, S::MagFilter, uint32_t(mag)));
    CheckD3DResult(name, device->SetTextureStageState(stage, S::MinFilter, uint32_t(min)));
    CheckD3DResult(name, device->SetTextureStageState(stage, S::MipFilter, uint32_t(mip)));
}

void RenderSystem_D3D8::UpdateTextureAdressU(uint32_t stage)
{
    if (stage >= stageAddressU.size())
        return;
    // Zero clamps and any other value wraps; SetDefaultStates stores 1, so wrapping is the
    // default.
    CheckD3DResult("RenderSystem_D3D8::UpdateTextureAdressU",
                   device->SetTextureStageState(stage, gfx::TextureStageState::AddressU,
                                                uint32_t(stageAddressU[stage] ? gfx::TextureAddress::Wrap
                                                                              : gfx::TextureAddress::Clamp)));
}

void RenderSystem_D3D8::UpdateTextureAdressV(uint32_t stage)
{
    if (stage >= stageAddressV.size())
        return;
    CheckD3DResult("RenderSystem_D3D8::UpdateTextureAdressV",
                   device->SetTextureStageState(stage, gfx::TextureStageState::AddressV,
                                                uint32_t(stageAddressV[stage] ? gfx::TextureAddress::Wrap
                                                                              : gfx::TextureAddress::Clamp)));
}

void RenderSystem_D3D8::UpdateTextureMatrix(uint32_t stage)
{
    if (stage >= stageTextureMatrix.size())
        return;
    const TextureMatrixRecord& r = stageTextureMatrix[stage];
    // The device treats (u, v) as the row (u, v, 1), which is why the offsets stand in the third
    // row and not in the fourth. With scaleU 2 and offsetU 0.25, u = 0.5 becomes 0.5 * 2 + 0.25 =
    // 1.25.
    gfx::Matrix m;
    m.m[0] = r.scaleU;
    m.m[5] = r.scaleV;
    m.m[8] = r.offsetU;
    m.m[9] = r.offsetV;
    CheckD3DResult("RenderSystem_D3D8::UpdateTextureMatrix", device->SetTransform(gfx::TextureTransform(stage), m));
}

void RenderSystem_D3D8::UpdateCullMode()
{
    // The device value names the winding that is dropped, not the one that is kept. Modes other
    // than 1 and 2 draw both sides.
    const gfx::Cull cull = cullMode == 1   ? gfx::Cull::CW
                           : cullMode == 2 ? gfx::Cull::CCW
                                           : gfx::Cull::None;
    CheckD3DResult("RenderSystem_D3D8::UpdateCullMode", device->SetRenderState(gfx::RenderState::CullMode, uint32_t(cull)));
}

void RenderSystem_D3D8::UpdateLighting()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateLighting", device->SetRenderState(gfx::RenderState::Lighting, lighting));
}

void RenderSystem_D3D8::UpdateNormalizeNormals()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateNormalizeNormals",
                   device->SetRenderState(gfx::RenderState::NormalizeNormals, normalizeNormals));
}

void RenderSystem_D3D8::UpdateZ()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateZ", device->SetRenderState(gfx::RenderState::ZEnable, depthTest));
}

void RenderSystem_D3D8::UpdateZWrite()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateZWrite", device->SetRenderState(gfx::RenderState::ZWriteEnable, depthWrite));
}

void RenderSystem_D3D8::UpdateStencil()
{
    CheckD3DResult("RenderSystem_D3D8::UpdateStencil",
                   device->SetRenderState(gfx::RenderState::StencilEnable, stencilTest));
}

// ---- buffers -------------------------------------------------------------------

void VertexBuffer_D3D8::Use()
{
    RenderSystem_D3D8* rs = RenderSystem_D3D8::Current();
    if (!rs || !rs->device)
        return;
    // Only the layout is set, since the vertices travel with the draw call. It has to agree with
    // the vertexSize passed there as the stride: 36 bytes with colour, 32 without.
    CheckD3DResult("VertexBuffer_D3D8::Use",
                   rs->device->SetVertexLayout(withColor ? gfx::VertexLayout::PositionNormalColorTex
                                                         : gfx::VertexLayout::PositionNormalTex));
}

void VertexBuffer_D3D8::UnpackColor(uint32_t packed, float& r, float& g, float& b, float& a) const
{
    // The packed order is alpha, red, green, blue from the high byte down: 0x80FF0000 gives a =
    // 128 / 255, r = 1 and zero for the rest. PackColor turns the results back into the same
    // bytes.
    r = float((packed >> 16) & 255) / 255.0f;
    g = float((packed >> 8) & 255) / 255.0f;
    b = float(packed & 255) / 255.0f;
    a = float(packed >> 24) / 255.0f;
}

namespace {

uint32_t PackChannel(float c)
{
    // The limits are tested before the conversion, because turning an out-of-range float into an
    // integer is undefined. Adding 0.5 rounds to the nearest step, so 0.5 gives 128.
    if (c >= 1.0f)
        return 255;
    if (!(c > 0.0f)) // also a channel that is not a number
        return 0;
    return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

} // namespace

uint32_t VertexBuffer_D3D8::PackColor(float r, float g, float b, float a) const
{
    return PackChannel(a) << 24 | PackChannel(r) << 16 | PackChannel(g) << 8 | PackChannel(b);
}

uint32_t VertexBuffer_D3D8::SetColorAlpha(uint32_t packed, float alpha) const
{
    // Replaces the top byte only: alpha 0.5 turns 0xFF336699 into 0x80336699.
    return (packed & 0x00FFFFFFu) | PackChannel(alpha) << 24;
}

// ---- textures ------------------------------------------------------------------

Texture2D_D3D8::~Texture2D_D3D8()
{
    deviceTexture.reset();
    memorySize = 0;
    // The list holds bare addresses, so an entry left behind could later be mistaken for a new
    // texture at the same place.
    ForgetUnloaded(this);
    // A deleted texture must not stay in the cache: a new texture made at
    // the same address would be taken as bound already.
    if (RenderSystem* rs = RenderSystem::instance)
        for (Texture2D*& cached : rs->stageTextures)
            if (cached == this)
                cached = nullptr;
}

void Texture2D_D3D8::Unload()
{
    deviceTexture.reset();
    memorySize = 0;
    RenderSystem* rs = RenderSystem::instance;
    // Only a texture that the cache still names needs to be remembered, and once is enough. Any
    // other one gets its device texture again when UpdateTexture next binds it.
    if (rs && std::find(rs->stageTextures.begin(), rs->stageTextures.end(), this) != rs->stageTextures.end() &&
        std::find(UnloadedOnStage().begin(), UnloadedOnStage().end(), this) == UnloadedOnStage().end())
        UnloadedOnStage().push_back(this);
}

// Makes the device texture and fills it from the texture image. It does nothing when one exists
// already or the device cannot be used, so callers may call it again at any later time.
void Texture2D_D3D8::CreateDeviceTexture()
{
    RenderSystem_D3D8* rs = RenderSystem_D3D8::Current();
    if (deviceTexture || !rs || !rs->deviceUsable || !rs->device)
        return;
    memorySize = 0;
    ForgetUnloaded(this);
    // The size, the format and the level count below are read from the image, so it has to be
    // loaded first.
    textureImage->Load();
    width = textureImage->width;
    height = textureImage->height;
    const gfx::Format format = FormatOfTextureImage(*textureImage);
    // Exactly the levels the image holds are made, so no level is left
    // unwritten.
    const uint32_t levels = std::max<uint32_t>(1, textureImage->LevelCount());
    // A failure is only logged. Load then finds no device texture and returns, which leaves
    // memorySize at 0.
    CheckD3DResult("Texture2D_D3D8::Texture2D_D3D8",
                   rs->device->CreateTexture(width, height, levels, format, deviceTexture));
    Load();
    // The pixels are needed only until Load has copied them; the image object stays and is asked
    // to load again if the device texture has to be remade.
    textureImage->FreeImages();
}

namespace {

// Writes one uncompressed level as B, G, R, A rows at the locked pitch.
void WriteLevel(const Image& source, const Image* alpha, uint32_t levelWidth, uint32_t levelHeight,
                const gfx::LockedRect& rect)
{
    const uint32_t bpp = source.bits / 8;
    // Handles 8, 24 and 32 bits per pixel. For another depth, or without pixels, the locked level
    // is left unwritten.
    if ((bpp != 1 && bpp != 3 && bpp != 4) || !source.Pixels())
        return;
    // The size is worked out in 64 bits and must fit the bytes really held, so the row loops
    // cannot read past the source.
    if (uint64_t(source.width) * source.height * bpp > source.byteSize)
        return;
    // Only the area common to image and level is written, so neither side is overrun when their
    // sizes differ.
    const uint32_t w = std::min(source.width, levelWidth);
    const uint32_t h = std::min(source.height, levelHeight);
    // The alpha picture must pass the same size test as the source. If it fails, it is ignored and
    // the source's own alpha is used.
    const bool alphaUsable = alpha != nullptr && alpha->Pixels() != nullptr && (alpha->bits == 8 || alpha->bits == 24 || alpha->bits == 32) &&
                             uint64_t(alpha->width) * alpha->height * (alpha->bits / 8) <= alpha->byteSize;
    const uint32_t alphaBpp = alphaUsable ? alpha->bits / 8 : 0;
    for (uint32_t y = 0; y < h; ++y) {
        // The pitch may be larger than the row of pixels, so each row start is computed from it
        // and not by running on from the row before.
        uint8_t* to = static_cast<uint8_t*>(rect.bits) + int64_t(y) * rect.pitch;
        const uint8_t* from = source.Pixels() + uint64_t(y) * source.width * bpp;
        // These pixels are already in the target's byte order, so a whole row is copied at once.
        // An alpha picture rules this out, since the fourth byte then has to be replaced.
        if (bpp == 4 && source.channelCode == 5 && !alphaUsable) {
            std::memcpy(to, from, size_t(w) * 4);
            continue;
        }
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = from + uint64_t(x) * bpp;
            uint8_t r, g, b, a;
            if (bpp == 1) {
                // A one-byte pixel is a grey level: it fills all three colours and is opaque.
                r = g = b = p[0];
                a = 255;
            } else if (bpp == 3) {
                r = p[0], g = p[1], b = p[2];
                a = 255;
            } else if (source.channelCode == 5) {
                b = p[0], g = p[1], r = p[2], a = p[3];
            } else {
                r = p[0], g = p[1], b = p[2], a = p[3];
            }
            if (alphaUsable) {
                if (x < alpha->width && y < alpha->height) {
                    const uint8_t* ap = alpha->Pixels() + (uint64_t(y) * alpha->width + x) * alphaBpp;
                    // A 32-bit alpha picture supplies its fourth byte; an 8-bit or 24-bit one
                    // supplies its first.
                    a = alphaBpp == 4 ? ap[3] : ap[0];
                } else {
                    // Where the alpha picture is smaller than the colour image, the uncovered
                    // pixels become fully transparent.
                    a = 0;
                }
            }
            to[x * 4 + 0] = b;
            to[x * 4 + 1] = g;
            to[x * 4 + 2] = r;
            to[x * 4 + 3] = a;
        }
    }
}

} // namespace

void Texture2D_D3D8::Load()
{
    // Counted afresh while the levels are written, so a second Load does not add to the first
    // total and a skipped level is not counted.
    memorySize = 0;
    if (!deviceTexture)
        return;
    const gfx::Format format = deviceTexture->GetFormat();
    // The smaller count is used, so no level is asked for that one of the two sides does not have.
    const uint32_t levels = std::min(deviceTexture->Levels(), textureImage->LevelCount());
    for (uint32_t i = 0; i < levels; ++i) {
        const Image* source = textureImage->LevelImage(i);
        if (!source)
            continue;
        // The separate alpha picture goes with level 0 only; the smaller levels are written with
        // the alpha of their own pixels.
        const Image* alpha = (i == 0 && textureImage->colorImage) ? textureImage->alphaImage.get() : nullptr;
        const uint32_t lw = deviceTexture->LevelWidth(i), lh = deviceTexture->LevelHeight(i);
        gfx::LockedRect rect;
        if (!CheckD3DResult("Texture2D_D3D8::Texture2D_D3D8", deviceTexture->LockRect(i, rect)) || !rect.bits)
            continue;
        if (gfx::IsCompressed(format)) {
            // Compressed data is stored in blocks of 4 x 4 pixels, so a row here is a row of
            // blocks. A 64 x 64 DXT1 level has 16 such rows of 128 bytes, 2048 in all.
            const uint32_t rowBytes = gfx::LevelPitch(format, lw);
            const uint32_t rows = gfx::LevelRows(format, lh);
            const uint32_t levelBytes = gfx::LevelByteSize(format, lw, lh);
            // Limits the copy to the bytes the image holds. If only 2000 of those 2048 are there,
            // the last row starts at 1920 and copies 80; a missing pixel pointer counts as 0
            // bytes.
            const uint32_t available = source->Pixels() ? std::min(source->byteSize, levelBytes) : 0;
            for (uint32_t row = 0; row < rows; ++row) {
                const uint64_t offset = uint64_t(row) * rowBytes;
                if (offset >= available)
                    break;
                std::memcpy(static_cast<uint8_t*>(rect.bits) + int64_t(row) * rect.pitch,
                            source->Pixels() + offset, std::min<uint64_t>(rowBytes, available - offset));
            }
            memorySize += levelBytes;
        } else {
            WriteLevel(*source, alpha, lw, lh, rect);
            // Four bytes are counted per pixel whatever the depth of the source, as that is what
            // WriteLevel stores.
            memorySize += lw * lh * 4;
        }
        CheckD3DResult("Texture2D_D3D8::Texture2D_D3D8", deviceTexture->UnlockRect(i));
    }
}

bool Texture2D_D3D8::LoadRect(uint32_t x, uint32_t y, uint32_t rectWidth, uint32_t rectHeight)
{
    if (!deviceTexture)
        return true;
    const Image* source = textureImage->LevelImage(0);
    const uint32_t lw = deviceTexture->LevelWidth(0), lh = deviceTexture->LevelHeight(0);
    // Only a single level of the texture's own byte order is written in
    // part: mip levels would have to follow, and other pixels are converted
    // row by row by the whole write.
    const bool inPart = deviceTexture->Levels() == 1 && textureImage->LevelCount() == 1 && source != nullptr &&
                        source->Pixels() != nullptr && source->bits == 32 && source->channelCode == 5 &&
                        textureImage->alphaImage == nullptr && gfx::BytesPerTexel(deviceTexture->GetFormat()) == 4 &&
                        source->width == lw && source->height == lh && uint64_t(lw) * lh * 4 <= source->byteSize;
    // The whole write covers the rectangle too, at the cost of touching each level.
    if (!inPart) {
        Load();
        return true;
    }
    // Must come before the subtractions below, which would wrap to huge values for a start outside
    // the picture. Such a rectangle has nothing to write and counts as done.
    if (x >= lw || y >= lh)
        return true;
    // A rectangle that starts at x = 200 with width 100 in a picture 256 wide is cut to 56
    // columns.
    const uint32_t w = std::min(rectWidth, lw - x), h = std::min(rectHeight, lh - y);
    if (w == 0 || h == 0)
        return true;
    // The source pointer moves to the first pixel of the rectangle, while the pitch stays that of
    // the whole picture, because the rows are not packed. For x = 200, y = 2 and a width of 256
    // the offset is (512 + 200) * 4 = 2848 bytes.
    return CheckD3DResult("Texture2D_D3D8::LoadRect",
                          deviceTexture->UpdateRect(0, x, y, w, h, source->Pixels() + (uint64_t(y) * lw + x) * 4, lw * 4));
}

} // namespace VelkorEngine
