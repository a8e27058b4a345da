/*
 * Turns a captured game frame into a blurred picture shown by an overlay window. Update runs the
 * sequence: it releases while the layer is hidden, otherwise makes the overlay, takes a new
 * radius, performs a capture that is due and then accepts the next request. A capture therefore
 * spans two updates, and KeepFrames has the renderer hold the frame between them. Capture passes
 * the picture through resizing, StackBlur and a channel swap into the texture's image before the
 * upload.
 */
#include "scene_tools/player/GaussianBlur.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/images/Image.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace SceneTools {

using VelkorEngine::Image;
using VelkorEngine::Vector2;

// Slides a window along a line and adjusts running sums, so the work per pixel does not grow with
// the radius. rsum is the weighted sum, rin the plain sum right of the centre, rout that of the
// centre and what lies left of it; green and blue go the same way. A row 0, 90, 0 with r = 1 has
// the sums 90, 180, 90 and gives 22, 45, 22.
void StackBlur(Image& image, int32_t radius)
{
    if (image.bits != 32 || image.Pixels() == nullptr || image.width == 0 || image.height == 0 ||
        uint64_t(image.width) * image.height * 4 > image.byteSize)
        return;
    // Beyond 254 the weighted sums of 8-bit channels could leave 32 bits.
    const int32_t r = std::clamp(radius, 1, kMaxBlurRadius);
    const int32_t w = static_cast<int32_t>(image.width), h = static_cast<int32_t>(image.height);
    const int32_t wm = w - 1, hm = h - 1, wh = w * h;
    const int32_t div = r + r + 1;
    // The sum of the weights: for r = 2 they are 1, 2, 3, 2, 1, which make 9 = 3 * 3.
    const int32_t divsum = (r + 1) * (r + 1);
    // Replaces division: a weighted sum is at most 255 * divsum, so it is a valid index, and its
    // entry is the average rounded down.
    std::vector<int32_t> dv(std::size_t(256) * divsum);
    for (std::size_t i = 0; i < dv.size(); ++i)
        dv[i] = static_cast<int32_t>(i / std::size_t(divsum));
    // The row pass reads the image and writes these planes, the column pass does the reverse,
    // which lets the blur work in place.
    std::vector<int32_t> red(wh), green(wh), blue(wh);
    std::vector<int32_t> vmin(std::max(w, h));
    std::vector<int32_t> stack(std::size_t(div) * 3);
    uint8_t* pix = image.Pixels();
    auto pixel = [pix](int32_t i) {
        const uint8_t* p = pix + std::size_t(i) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };

    int32_t yi = 0, yw = 0;
    for (int32_t y = 0; y < h; ++y) {
        int32_t rsum = 0, gsum = 0, bsum = 0, rin = 0, gin = 0, bin = 0, rout = 0, gout = 0, bout = 0;
        // Fills the window for the row's first pixel; positions outside the row repeat its nearest
        // end pixel.
        for (int32_t i = -r; i <= r; ++i) {
            const uint32_t p = pixel(yi + std::min(wm, std::max(i, 0)));
            int32_t* s = &stack[std::size_t(i + r) * 3];
            s[0] = int32_t(p >> 16 & 0xFF);
            s[1] = int32_t(p >> 8 & 0xFF);
            s[2] = int32_t(p & 0xFF);
            const int32_t weight = r + 1 - std::abs(i);
            rsum += s[0] * weight;
            gsum += s[1] * weight;
            bsum += s[2] * weight;
            if (i > 0) {
                rin += s[0];
                gin += s[1];
                bin += s[2];
            } else {
                rout += s[0];
                gout += s[1];
                bout += s[2];
            }
        }
        int32_t pointer = r;
        for (int32_t x = 0; x < w; ++x) {
            red[yi] = dv[rsum];
            green[yi] = dv[gsum];
            blue[yi] = dv[bsum];
            // Lowers by one the weight of the centre and the pixels left of it; the leftmost, at
            // weight 1, drops out and its slot takes the entering pixel.
            rsum -= rout;
            gsum -= gout;
            bsum -= bout;
            int32_t* s = &stack[std::size_t((pointer - r + div) % div) * 3];
            rout -= s[0];
            gout -= s[1];
            bout -= s[2];
            // The entering column is the same for every row, so the first row works it out, held
            // to the last column.
            if (y == 0)
                vmin[x] = std::min(x + r + 1, wm);
            const uint32_t p = pixel(yw + vmin[x]);
            s[0] = int32_t(p >> 16 & 0xFF);
            s[1] = int32_t(p >> 8 & 0xFF);
            s[2] = int32_t(p & 0xFF);
            rin += s[0];
            gin += s[1];
            bin += s[2];
            // Raises the right side by one, so the entering pixel must already be in rin to gain
            // weight 1.
            rsum += rin;
            gsum += gin;
            bsum += bin;
            // The next pixel becomes the centre and moves from rin to rout.
            pointer = (pointer + 1) % div;
            s = &stack[std::size_t(pointer) * 3];
            rout += s[0];
            gout += s[1];
            bout += s[2];
            rin -= s[0];
            gin -= s[1];
            bin -= s[2];
            ++yi;
        }
        yw += w;
    }

    for (int32_t x = 0; x < w; ++x) {
        int32_t rsum = 0, gsum = 0, bsum = 0, rin = 0, gin = 0, bin = 0, rout = 0, gout = 0, bout = 0;
        for (int32_t i = -r; i <= r; ++i) {
            const int32_t at = std::min(hm, std::max(i, 0)) * w + x;
            int32_t* s = &stack[std::size_t(i + r) * 3];
            s[0] = red[at];
            s[1] = green[at];
            s[2] = blue[at];
            const int32_t weight = r + 1 - std::abs(i);
            rsum += s[0] * weight;
            gsum += s[1] * weight;
            bsum += s[2] * weight;
            if (i > 0) {
                rin += s[0];
                gin += s[1];
                bin += s[2];
            } else {
                rout += s[0];
                gout += s[1];
                bout += s[2];
            }
        }
        int32_t at = x;
        int32_t pointer = r;
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* out = pix + std::size_t(at) * 4;
            out[0] = uint8_t(dv[bsum]);
            out[1] = uint8_t(dv[gsum]);
            out[2] = uint8_t(dv[rsum]);
            out[3] = 255;
            rsum -= rout;
            gsum -= gout;
            bsum -= bout;
            int32_t* s = &stack[std::size_t((pointer - r + div) % div) * 3];
            rout -= s[0];
            gout -= s[1];
            bout -= s[2];
            // vmin now holds row offsets, already multiplied by the width; the row pass is done
            // with its columns.
            if (x == 0)
                vmin[y] = std::min(y + r + 1, hm) * w;
            const int32_t from = x + vmin[y];
            s[0] = red[from];
            s[1] = green[from];
            s[2] = blue[from];
            rin += s[0];
            gin += s[1];
            bin += s[2];
            rsum += rin;
            gsum += gin;
            bsum += bin;
            pointer = (pointer + 1) % div;
            s = &stack[std::size_t(pointer) * 3];
            rout += s[0];
            gout += s[1];
            bout += s[2];
            rin -= s[0];
            gin -= s[1];
            bin -= s[2];
            at += w;
        }
    }
}

GaussianBlur::GaussianBlur(SceneVariableManager* store, SceneLayer* layer, const GameTools::DataKeeper*)
    : variables(store)
{
    layerWindow = layer ? layer->GetWindow() : nullptr;
    if (variables != nullptr) {
        captureRequest = variables->BindVariable("_blur_capture");
        radiusRequest = variables->BindVariable("_blur_radius");
    }
    // A value of 0 or less, or text that is not a number, makes Capture skip the blur.
    if (const char* r = layer && layer->GetElement() ? layer->GetElement()->GetAttribute("radius") : nullptr)
        radius = std::atoi(r);
}

GaussianBlur::~GaussianBlur()
{
    Release();
}

void GaussianBlur::KeepFrames(bool keep)
{
    if (keep == keepingFrames)
        return;
    keepingFrames = keep;
    if (VelkorEngine::RenderSystem::instance != nullptr)
        VelkorEngine::RenderSystem::instance->KeepPresentedFrames(keep);
}

// Runs on each update while the layer is hidden. Frame keeping ends before the test of created, so
// it stops even without an overlay.
void GaussianBlur::Release()
{
    // A capture still waiting is dropped with the overlay.
    captureDue = false;
    KeepFrames(false);
    if (!created)
        return;
    image.reset();
    VelkorEngine::DestroyGUIWindow(overlayWindow);
    created = false;
}

void GaussianBlur::EnsureCreated()
{
    using namespace VelkorEngine;
    if (created)
        return;
    GUIManager* gui = GUIManager::instance;
    ShaderManager* shaders = ShaderManager::instance;
    if (gui == nullptr || shaders == nullptr || shaders->GetTextureManager() == nullptr)
        return;
    image = std::make_unique<Image>();
    const ShaderDescriptor empty;
    overlayWindow = gui->CreateWindow(Vector2{0.0f, 0.0f}, Vector2{float(kWidth), float(kHeight)}, nullptr, &empty,
                                      layerWindow);
    overlayWindow->visible = true;
    overlayWindow->UpdateVisible();
    auto blank = std::make_unique<Image>();
    // The overlay picture is kept as B, G, R, A, the order the blurred
    // capture is left in.
    blank->Create(kWidth, kHeight, 32, true, 0, 5);
    Texture2D* texture = shaders->GetTextureManager()->GetTextureFromImage(kTextureName, std::move(blank), false, false);
    SetWindowTexture(overlayWindow, kTextureName, texture);
    // The picture stays 512 x 256; the window is stretched to the GUI area.
    if (const Camera* camera = gui->GetCamera())
        overlayWindow->SetSize(Vector2{camera->width2D, camera->height2D});
    created = true;
}

void GaussianBlur::Update(bool)
{
    if (!IsEffectWindowShown(layerWindow)) {
        Release();
        return;
    }
    EnsureCreated();
    // Read before a due capture, so a radius set after the request still applies to it.
    if (radiusRequest != nullptr && !radiusRequest->empty()) {
        radius = std::atoi(radiusRequest->c_str());
        radiusRequest->clear();
    }
    if (!created)
        return;
    // The capture asked for at the last update reads the frame presented
    // since, which the renderer kept; then it stops keeping frames.
    if (captureDue) {
        captureDue = false;
        Capture();
        KeepFrames(false);
    }
    // Comes after the due capture, whose KeepFrames(false) would otherwise cancel the new
    // request's frame. A request made before the overlay exists waits in its variable.
    if (captureRequest == nullptr || captureRequest->empty())
        return;
    captureRequest->clear();
    captureDue = true;
    KeepFrames(true);
}

void GaussianBlur::Capture()
{
    Image::CaptureWindow(*image);
    if (image->Pixels() == nullptr || image->width == 0 || image->height == 0)
        return;
    // Shrinking first makes the radius count pixels of the small picture, whatever the window's
    // size.
    image->Resize(kWidth, kHeight);
    // StackBlur would raise 0 to 1, so an unblurred picture has to bypass it.
    if (radius > 0)
        StackBlur(*image, radius);
    image->SwapRedBlue();
    // If a link from the window to its texture is missing, the overlay keeps its old picture.
    VelkorEngine::Shader* shader = overlayWindow->model ? overlayWindow->model->GetShader() : nullptr;
    VelkorEngine::Texture2D* texture = shader ? shader->GetTexture(0) : nullptr;
    VelkorEngine::TextureImage* target = texture ? texture->textureImage.get() : nullptr;
    if (target == nullptr || !target->colorImage)
        return;
    target->colorImage->Blit(0, 0, *image);
    target->GenerateMipMaps();
    texture->Load();
}

} // namespace SceneTools
