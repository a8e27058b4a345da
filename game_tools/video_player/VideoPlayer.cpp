#include "game_tools/video_player/VideoPlayer.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/images/Image.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/render/RenderResources.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/video/VideoConversion.h"
#include "game_tools/video/VideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GameTools {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::Image;
using VelkorEngine::ShaderDescriptor;
using VelkorEngine::ShaderManager;
using VelkorEngine::TextureManager;
using VelkorEngine::TimerManager;
using VelkorEngine::ToWide;
using VelkorEngine::UIntToWString;
using VelkorEngine::Vector2;

namespace {

constexpr float kSizeEpsilon = 0.0001f;
constexpr double kTimeEpsilon = 0.0001;
// Blend factors of the player's material: source alpha over one minus source
// alpha.
constexpr uint32_t kBlendSource = 4;
constexpr uint32_t kBlendDestination = 5;
// Byte layout of the texture image: the conversions write A << 24 | R << 16 |
// G << 8 | B words, which are B, G, R, A bytes in memory.
constexpr uint32_t kChannelsBGRA = 5;

bool HasFrames(const VideoFile* video)
{
    return video != nullptr && video->streamState >= VideoFile::Ready;
}

bool Converts(const VideoFile* video)
{
    return video != nullptr &&
           (video->streamState == VideoFile::Ready || video->streamState == VideoFile::Running) &&
           video->picture.HasRows();
}

// The material of the player's window: alpha blending with the player's blend
// factors and, when named, the one clamped texture.
ShaderDescriptor MakeDescriptor(const std::string* textureName)
{
    ShaderDescriptor descriptor;
    if (textureName != nullptr)
        descriptor.AddTexture(*textureName, false, true);
    descriptor.alphaBlend = true;
    descriptor.blendSource = kBlendSource;
    descriptor.blendDestination = kBlendDestination;
    return descriptor;
}

// Writes the texture coordinates of the window's quad: vertices in the order
// (u max, 0), (u max, v max), (0, 0), (0, v max).
void SetQuadTexCoords(GUIWindow& window, float uMax, float vMax)
{
    if (window.model == nullptr)
        return;
    VelkorEngine::VertexBuffer* buffer = window.model->GetSourceVertexBuffer();
    if (buffer == nullptr || buffer->vertexCount < 4 || buffer->vertices == nullptr)
        return;
    const float uv[4][2] = {{uMax, 0.0f}, {uMax, vMax}, {0.0f, 0.0f}, {0.0f, vMax}};
    // u and v follow the position and normal, and the packed colour when the
    // layout has one.
    const std::size_t offset = buffer->withColor ? 28 : 24;
    uint8_t* data = buffer->Lock(0, 4);
    if (data == nullptr)
        return;
    for (std::size_t i = 0; i < 4; ++i)
        std::memcpy(data + i * buffer->vertexSize + offset, uv[i], sizeof(uv[i]));
    buffer->Unlock();
}

// Grey level of an R, G, B triple (weights 0.222, 0.707, 0.071 in 1/256).
uint8_t Grey(uint32_t r, uint32_t g, uint32_t b)
{
    return uint8_t((57 * r + 181 * g + 18 * b + 128) >> 8);
}

// A copy of `source` as `bits` 8 (grey levels) or 32 (R, G, B, A bytes),
// whatever its own depth and channel order. Null for a depth the readers do
// not deliver or pixels that do not fill the image.
std::unique_ptr<Image> Normalise(const Image& source, uint32_t bits)
{
    const uint32_t from = source.bits / 8;
    const uint64_t count = uint64_t(source.width) * source.height;
    if ((from != 1 && from != 3 && from != 4) || source.Pixels() == nullptr || count == 0 ||
        count * from > source.byteSize)
        return nullptr;
    auto image = std::make_unique<Image>();
    image->Create(source.width, source.height, bits, true);
    const bool bgr = source.channelCode == kChannelsBGRA;
    const uint8_t* s = source.Pixels();
    uint8_t* d = image->Pixels();
    for (uint64_t i = 0; i < count; ++i, s += from) {
        uint8_t r = s[0], g = s[0], b = s[0], a = 255;
        if (from >= 3) {
            r = bgr ? s[2] : s[0];
            g = s[1];
            b = bgr ? s[0] : s[2];
        }
        if (from == 4)
            a = s[3];
        if (bits == 8) {
            d[i] = from == 1 ? s[0] : Grey(r, g, b);
        } else {
            d[i * 4 + 0] = r;
            d[i * 4 + 1] = g;
            d[i * 4 + 2] = b;
            d[i * 4 + 3] = a;
        }
    }
    return image;
}

// The still picture's colours with alpha from the red value of the alpha
// video, read like the two-video conversion: the alpha video from its own
// last row upward, starting at its picture offset; red below 3 gives a
// transparent black pixel. The picture's rows are already bottom-up, as the
// texture's are. False (nothing written) when the planes, the picture or the
// target do not hold what is read and written.
bool ConvertPictureAlphaVideo(const Image& picture, const VideoPicture& alpha, uint32_t alphaOffsetX,
                              uint32_t videoWidth, uint32_t videoHeight, const VideoTarget& target)
{
    if (videoWidth == 0 || videoHeight == 0 || picture.bits != 32 || picture.Pixels() == nullptr ||
        picture.width != videoWidth || picture.height != videoHeight ||
        uint64_t(videoWidth) * videoHeight * 4 > picture.byteSize)
        return false;
    if (target.pixels == nullptr || target.width < videoWidth || target.height < videoHeight ||
        target.pitch < target.width)
        return false;
    if (!alpha.HasRows() || alpha.yStride <= 0 || alpha.uvStride <= 0 || alpha.uvWidth <= 0 || alpha.uvHeight <= 0)
        return false;
    if (uint32_t(alpha.yHeight) != videoHeight || alphaOffsetX >= uint32_t(alpha.yWidth))
        return false;
    const uint32_t xShift = alpha.uvWidth < alpha.yWidth ? 1 : 0;
    const uint32_t yShift = alpha.uvHeight < alpha.yHeight ? 1 : 0;
    const uint32_t alphaWidth = std::min(videoWidth, uint32_t(alpha.yWidth) - alphaOffsetX);
    const uint32_t lastColumn = alphaOffsetX + alphaWidth - 1;
    if (lastColumn >= uint32_t(alpha.yStride) || (lastColumn >> xShift) >= uint32_t(alpha.uvWidth) ||
        (lastColumn >> xShift) >= uint32_t(alpha.uvStride) || ((videoHeight - 1) >> yShift) >= uint32_t(alpha.uvHeight))
        return false;

    const YCbCrTables& t = YCbCrTables::Get();
    for (uint32_t i = 0; i < videoHeight; ++i) {
        const uint32_t source = videoHeight - 1 - i;
        const uint8_t* ay = alpha.y + std::size_t(source) * std::size_t(alpha.yStride);
        const uint8_t* acr = alpha.cr + std::size_t(source >> yShift) * std::size_t(alpha.uvStride);
        const uint8_t* p = picture.Pixels() + std::size_t(i) * videoWidth * 4;
        uint32_t* out = target.pixels + std::size_t(i) * target.pitch;
        for (uint32_t x = 0; x < videoWidth; ++x, p += 4) {
            const uint32_t column = alphaOffsetX + x;
            const uint32_t a = x < alphaWidth ? t.Red(ay[column], acr[column >> xShift]) : 0;
            out[x] = a < 3 ? 0 : (a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    }
    return true;
}

} // namespace

VideoPlayer::VideoPlayer(const VideoPlayerFiles& files, SoundLibrary* library, Vector2 position, Vector2 windowSize,
                         GUIWindow* parent)
    : soundLibrary(library), soundName(files.soundName), diffuseFile(files.diffuseFile),
      alphaVideoFile(files.alphaVideoFile), alphaMaskFile(files.alphaMaskFile), size(windowSize), parentWindow(parent)
{
    ResolveMode();
    if (TimerManager* timers = TimerManager::instance) {
        clock = timers->CreateTimer(0.0, false);
        clock->SetPaused(true);
    }
    if (GUIManager* gui = GUIManager::instance) {
        const ShaderDescriptor descriptor;
        window = gui->CreateWindow(position, windowSize, nullptr, &descriptor, parent);
        window->visible = false;
        window->UpdateVisible();
    }
}

VideoPlayer::~VideoPlayer()
{
    ReleaseTexture();
    diffusePicture.reset();
    maskPicture.reset();
    diffuseVideo.reset();
    alphaVideo.reset();
    if (soundLibrary != nullptr && !soundName.empty())
        soundLibrary->Stop(soundName, false, 0.0f);
    if (clock != nullptr && TimerManager::instance != nullptr)
        TimerManager::instance->DestroyTimer(clock);
    clock = nullptr;
    VelkorEngine::DestroyGUIWindow(window);
}

bool VideoPlayer::WindowAlive() const
{
    if (window == nullptr || GUIManager::instance == nullptr)
        return false;
    const auto& list = GUIManager::instance->windows.Objects();
    return std::find(list.begin(), list.end(), window) != list.end();
}

void VideoPlayer::ResolveMode()
{
    alphaInDiffuse = !alphaVideoFile.empty() && alphaVideoFile == diffuseFile;
    diffuseIsPicture = VideoFile::Extension(diffuseFile) != "ogv";
}

VideoFile* VideoPlayer::MainVideo() const
{
    return diffuseIsPicture ? alphaVideo.get() : diffuseVideo.get();
}

bool VideoPlayer::IsReady() const
{
    if (texture == nullptr)
        return false;
    if (diffuseIsPicture)
        return HasFrames(alphaVideo.get());
    if (!HasFrames(diffuseVideo.get()))
        return false;
    if (!alphaInDiffuse && !alphaVideoFile.empty() && !alphaRefused)
        return HasFrames(alphaVideo.get());
    return true;
}

void VideoPlayer::OpenAlphaVideo(const VideoFile* colour)
{
    if (alphaVideo || alphaRefused || alphaVideoFile.empty())
        return;
    auto opened = std::make_unique<VideoFile>(alphaVideoFile);
    // The alpha video is read pixel for pixel beside the colour video: one of
    // another size cannot give its alpha, and the colour plays without it.
    if (colour != nullptr && !AlphaVideoMatches(*colour, *opened)) {
        alphaRefused = true;
        return;
    }
    alphaVideo = std::move(opened);
}

void VideoPlayer::Load()
{
    if (IsReady())
        return;
    ResolveMode();
    if (!diffuseIsPicture && alphaInDiffuse) {
        if (!diffuseVideo)
            diffuseVideo = std::make_unique<VideoFile>(diffuseFile);
        videoWidth = diffuseVideo->codedWidth;
        videoHeight = diffuseVideo->codedHeight;
        CreateTexture(Vector2{float(videoWidth), float(videoHeight)});
        LoadMask();
        diffuseVideo->Start();
        diffuseVideo->Seek(0.0);
    } else if (!diffuseIsPicture) {
        if (!diffuseVideo)
            diffuseVideo = std::make_unique<VideoFile>(diffuseFile);
        OpenAlphaVideo(diffuseVideo.get());
        videoWidth = diffuseVideo->codedWidth;
        videoHeight = diffuseVideo->codedHeight;
        CreateTexture(size);
        LoadMask();
        for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()}) {
            if (video != nullptr) {
                video->Start();
                video->Seek(0.0);
            }
        }
    } else {
        if (alphaVideoFile.empty()) {
            VelkorEngine::LogWarningW(L"VideoPlayer: video_alpha_file is not set for diffuse_file '" +
                                      ToWide(diffuseFile) + L")'");
            return;
        }
        OpenAlphaVideo(nullptr);
        if (!alphaVideo)
            return;
        videoWidth = alphaVideo->codedWidth;
        videoHeight = alphaVideo->codedHeight;
        CreateTexture(size);
        LoadMask();
        LoadPicture();
        alphaVideo->Start();
        alphaVideo->Seek(0.0);
    }
    UpdateTexture();
}

void VideoPlayer::CreateTexture(Vector2 windowSize)
{
    ShaderManager* shaders = ShaderManager::instance;
    TextureManager* textures = shaders != nullptr ? shaders->GetTextureManager() : nullptr;
    if (textures == nullptr || videoWidth == 0 || videoHeight == 0)
        return;
    // A texture still held (the window's material lost it) is given back
    // before the new one is fetched, so no reference is left behind.
    if (texture != nullptr) {
        textures->ReleaseTexture(texture);
        texture = nullptr;
    }
    const VideoTextureSize sizing = ComputeVideoTextureSize(videoWidth, videoHeight);
    auto image = std::make_unique<Image>();
    image->Create(sizing.width, sizing.height, 32, true, 0, kChannelsBGRA);
    image->Fill(0.0f, 0.0f, 0.0f, 0.0f);
    // Opaque inside a one-pixel transparent border, so that filtering at the
    // edges of the video never pulls in opaque texels from outside.
    uint8_t* pixels = image->Pixels();
    for (uint32_t y = 1; y + 1 < sizing.height; ++y)
        for (uint32_t x = 1; x + 1 < sizing.width; ++x)
            pixels[(std::size_t(y) * sizing.width + x) * 4 + 3] = 255;
    texture = textures->GetTextureFromImage(diffuseFile, std::move(image), false, false);
    if (texture == nullptr || !WindowAlive())
        return;

    if (std::abs(windowSize.x) > kSizeEpsilon || std::abs(windowSize.y) > kSizeEpsilon)
        window->SetSize(windowSize);
    else
        window->SetSize(Vector2{float(videoWidth), float(videoHeight)});
    if (window->model != nullptr) {
        window->model->SetShader(MakeDescriptor(&diffuseFile));
        shader = window->model->GetShader();
    }
    SetQuadTexCoords(*window, sizing.uMax, sizing.vMax);
    window->visible = visible;
    window->UpdateVisible();
}

void VideoPlayer::ReleaseTexture()
{
    if (WindowAlive()) {
        if (window->model != nullptr)
            window->model->SetShader(MakeDescriptor(nullptr));
        window->visible = false;
        window->UpdateVisible();
    }
    shader = nullptr;
    if (texture != nullptr) {
        ShaderManager* shaders = ShaderManager::instance;
        if (TextureManager* textures = shaders != nullptr ? shaders->GetTextureManager() : nullptr)
            textures->ReleaseTexture(texture);
        texture = nullptr;
    }
}

std::unique_ptr<Image> VideoPlayer::LoadSizedImage(const std::string& name, uint32_t bits) const
{
    Image loaded;
    if (!loaded.Load(name, true))
        return nullptr;
    std::unique_ptr<Image> image = Normalise(loaded, bits);
    if (!image) {
        VelkorEngine::LogErrorW(L"VideoPlayer: Unsupported image '" + ToWide(name) + L"' format");
        return nullptr;
    }
    if (image->width != videoWidth || image->height != videoHeight) {
        VelkorEngine::LogWarningW(L"VideoPlayer: Mask image '" + ToWide(name) + L"' size (" +
                                  UIntToWString(image->width) + L" " + UIntToWString(image->height) +
                                  L") is not equal to video size (" + UIntToWString(videoWidth) + L" " +
                                  UIntToWString(videoHeight) + L")'");
        image->Resize(videoWidth, videoHeight);
    }
    return image;
}

void VideoPlayer::LoadMask()
{
    if (alphaMaskFile.empty())
        return;
    maskPicture = LoadSizedImage(alphaMaskFile, 8);
}

void VideoPlayer::LoadPicture()
{
    diffusePicture = LoadSizedImage(diffuseFile, 32);
}

void VideoPlayer::UpdateTexture()
{
    if (texture == nullptr || texture->textureImage == nullptr)
        return;
    Image* image = texture->textureImage->colorImage.get();
    if (image == nullptr || image->Pixels() == nullptr || image->bits != 32 ||
        uint64_t(image->width) * image->height * 4 > image->byteSize)
        return;
    VideoTarget target;
    target.pixels = reinterpret_cast<uint32_t*>(image->Pixels());
    target.width = image->width;
    target.height = image->height;
    target.pitch = image->width;

    bool written = false;
    if (!diffuseVideo) {
        if (alphaVideo && diffusePicture && Converts(alphaVideo.get()))
            written = ConvertPictureAlphaVideo(*diffusePicture, alphaVideo->picture, alphaVideo->offsetX, videoWidth,
                                               videoHeight, target);
    } else if (alphaVideo) {
        if (Converts(diffuseVideo.get()) && Converts(alphaVideo.get()))
            written = ConvertAlphaVideo(diffuseVideo->picture, alphaVideo->picture, alphaVideo->offsetX, videoWidth,
                                        videoHeight, target);
    } else if (maskPicture) {
        if (Converts(diffuseVideo.get()))
            written = ConvertAlphaMask(diffuseVideo->picture, maskPicture->Pixels(), maskPicture->byteSize,
                                       videoWidth, videoHeight, target);
    } else if (alphaInDiffuse) {
        if (Converts(diffuseVideo.get()))
            written = ConvertAlphaRightHalf(diffuseVideo->picture, videoWidth, videoHeight, target);
    } else if (Converts(diffuseVideo.get())) {
        written = ConvertOpaque(diffuseVideo->picture, videoWidth, videoHeight, target);
    }
    (void)written;
    texture->textureImage->GenerateMipMaps();
    // The whole picture, as one rectangle: a texture of one level of B, G,
    // R, A pixels (as a video's is) takes it without a locked copy of the
    // level, which the device would fill from the driver and free again at
    // every frame of the video; any other texture is written whole.
    if (!texture->LoadRect(0, 0, image->width, image->height))
        texture->Load();
}

void VideoPlayer::Update()
{
    visible = window != nullptr && WindowAlive() && window->effectiveAlpha > VelkorEngine::kGUIAlphaThreshold;

    if (!IsReady() && visible)
        Load();

    // The window's material lost its texture (it was released): build it
    // again and show the first picture of a stopped video.
    if (visible && texture != nullptr && window->model != nullptr &&
        (window->model->GetShader() == nullptr || window->model->GetShader()->layers.empty())) {
        CreateTexture(size);
        LoadMask();
        if (diffuseIsPicture && !diffusePicture)
            LoadPicture();
        if (playState == Stopped) {
            for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()}) {
                if (video != nullptr) {
                    video->Start();
                    video->DecodeFrame(true, 0.0);
                }
            }
            UpdateTexture();
            for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()})
                if (HasFrames(video))
                    video->streamState = VideoFile::Ended;
        }
    }

    if (playState == Playing && !pausedByGame && clock != nullptr) {
        const double t = clock->GetTime();
        bool fresh = false;
        for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()}) {
            if (video != nullptr) {
                video->speed = speed;
                fresh = video->DecodeFrame(false, t) || fresh;
            }
        }
        // After a seek the first call only hands over the frame the seek
        // left pending; the second catches up to the clock.
        for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()})
            if (video != nullptr)
                fresh = video->DecodeFrame(false, t) || fresh;

        const VideoFile* main = MainVideo();
        bool ended = false;
        if (main != nullptr && main->streamState == VideoFile::Ended) {
            ended = true;
            if (loop) {
                SetDiffuseTime(0.0);
                SetAlphaTime(0.0);
                Play();
            } else {
                Stop();
            }
        }
        if (!(ended && loop) && fresh && visible && (diffuseVideo || (diffusePicture && alphaVideo)))
            UpdateTexture();
    }

    if (!visible && texture != nullptr) {
        ReleaseTexture();
        diffusePicture.reset();
        maskPicture.reset();
    }
}

void VideoPlayer::Play()
{
    Load();
    if (playState == Playing)
        return;
    if (playState == Stopped) {
        SetDiffuseTime(0.0);
        SetAlphaTime(0.0);
    }
    if (playState == Paused || playState == Stopped) {
        const VideoFile* main = MainVideo();
        const double frameTime = main != nullptr ? main->frameTime : 0.0;
        if (clock != nullptr)
            clock->SetTime(frameTime < kTimeEpsilon ? 0.0 : ClockTime(frameTime));
        for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()})
            if (video != nullptr)
                video->Start();
    }
    if (soundLibrary != nullptr && !soundName.empty())
        soundLibrary->Play(soundName, false, 0.0f);
    if (clock != nullptr)
        clock->SetPaused(false);
    playState = Playing;
}

void VideoPlayer::Pause()
{
    if (playState != Playing)
        return;
    if (clock != nullptr)
        clock->SetPaused(true);
    if (soundLibrary != nullptr && !soundName.empty())
        soundLibrary->Pause(soundName, false, 0.0f);
    playState = Paused;
}

void VideoPlayer::Stop()
{
    if (playState == Stopped)
        return;
    if (clock != nullptr) {
        clock->SetPaused(true);
        clock->SetTime(0.0);
    }
    for (VideoFile* video : {diffuseVideo.get(), alphaVideo.get()}) {
        if (video != nullptr) {
            video->Seek(0.0);
            if (HasFrames(video))
                video->streamState = VideoFile::Ended;
        }
    }
    if (soundLibrary != nullptr && !soundName.empty())
        soundLibrary->Stop(soundName, false, 0.0f);
    playState = Stopped;
}

void VideoPlayer::SetPaused(bool paused)
{
    pausedByGame = paused;
    if (clock != nullptr)
        clock->SetPaused(paused);
}

double VideoPlayer::ClockTime(double videoTime) const
{
    // The videos run at the clock's time x speed.
    return speed > 0.0001f ? videoTime / double(speed) : videoTime;
}

void VideoPlayer::SetDiffuseTime(double seconds)
{
    lastSeekTime = seconds;
    // A time given before the videos were opened (a state restored into a
    // fresh player) opens them first, so that the seek is not lost.
    if (!diffuseVideo && !diffuseIsPicture)
        Load();
    if (diffuseVideo)
        diffuseVideo->Seek(seconds);
    if (clock != nullptr)
        clock->SetTime(ClockTime(seconds));
}

void VideoPlayer::SetAlphaTime(double seconds)
{
    lastSeekTime = seconds;
    if (!alphaVideo && !alphaInDiffuse && !alphaVideoFile.empty() && !alphaRefused)
        Load();
    if (alphaVideo)
        alphaVideo->Seek(seconds);
    if (clock != nullptr)
        clock->SetTime(ClockTime(seconds));
}

void VideoPlayer::SaveState(VideoPlayerState& state) const
{
    state.diffuseTime = diffuseVideo ? diffuseVideo->frameTime : 0.0;
    state.alphaTime = alphaVideo ? alphaVideo->frameTime : 0.0;
    state.speed = speed;
    state.playState = playState;
    state.hasDiffuse = diffuseVideo != nullptr;
    state.hasAlpha = alphaVideo != nullptr;
    state.loop = loop;
}

void VideoPlayer::LoadState(const VideoPlayerState& state)
{
    speed = state.speed;
    if (state.hasDiffuse)
        SetDiffuseTime(state.diffuseTime);
    if (state.hasAlpha)
        SetAlphaTime(state.alphaTime);
    switch (state.playState) {
    case Playing:
        Play();
        break;
    case Stopped:
        Stop();
        break;
    case Paused:
        Pause();
        break;
    default:
        break;
    }
    loop = state.loop;
}

} // namespace GameTools
