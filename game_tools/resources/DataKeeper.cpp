/*
 * Turns XML resource lists into shaders, models, particle systems and texture packs held by name,
 * either at once or spread over many calls under a time budget. Load parses a file, Walk derives
 * names from the element tree, and AddElement creates the resource or queues a description of it.
 * Repeated LoadStep calls drive the queue: PrepareQueue first inserts entries for animation
 * frames, then LoadQueued creates a growing share of the queue stage by stage. Both keep their
 * place in doneCount and step, so work can stop and resume between calls. Lookups of unknown names
 * return fallbacks built in the constructor.
 */
#include "game_tools/resources/DataKeeper.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "game_tools/spline/Geometry2D.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "engine/xml/XMLNode.h"
#include "engine/xml/XMLParser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace VelkorEngine;

namespace GameTools {

namespace {

// Model vertices carry a diffuse colour.
constexpr uint32_t kModelDiffuseFlag = 0x20;

const char* Attribute(const XMLNodeA& node, const char* name)
{
    return node.GetAttribute(name);
}

// The fallback is stored before the read, so it stands unless the attribute reader writes a value
// over it.
bool ReadBool(const XMLNodeA& node, const char* name, bool fallback)
{
    bool value = fallback;
    XMLNodeA::ReadBoolAttribute(&node, name, value);
    return value;
}

// The fallback covers an absent attribute only. Text that atof cannot read gives 0, not the
// fallback.
float ReadFloat(const XMLNodeA& node, const char* name, float fallback)
{
    const char* value = Attribute(node, name);
    return value ? float(std::atof(value)) : fallback;
}

// The resource's file: `file_name` joined to the resources file, or the
// resources file itself when the attribute is absent.
std::string ResourcePath(const XMLNodeA& node, const std::string& filePath)
{
    std::string path = filePath;
    if (const char* fileName = Attribute(node, "file_name"))
        JoinRelativePath(filePath, fileName, path);
    return path;
}

// Builds a descriptor with at most one texture layer from a "shader" element. An absent or empty
// texture_name leaves it without a texture, and the other attributes of the layer then have no
// effect.
std::unique_ptr<ShaderDescriptor> DescriptorFromElement(const XMLNodeA& node, const std::string& filePath)
{
    auto descriptor = std::make_unique<ShaderDescriptor>();
    descriptor->filtering = true;
    descriptor->alphaBlend = false;
    descriptor->blendSource = 0;
    descriptor->blendDestination = 0;
    if (ReadBool(node, "alpha_blend", false)) {
        descriptor->alphaBlend = true;
        descriptor->blendSource = 4;
        descriptor->blendDestination = 5;
    }
    const bool mipMaps = ReadBool(node, "mip_map", false);
    const bool clamp = ReadBool(node, "border_clamp", true);
    // A 1 by 1 net means that the texture is not an atlas; it is also the result when net_size is
    // not given.
    int32_t net[2] = {1, 1};
    XMLNodeA::ReadInt2Attribute(&node, "net_size", net);
    // Text without a number reads as 0, which takes the same path as 1: a still texture. A count
    // of 70000 is cut to 65535, since the casts to uint16_t below would otherwise wrap it to 4464.
    unsigned long frameCount = 1;
    if (const char* value = Attribute(node, "frame_count"))
        frameCount = std::strtoul(value, nullptr, 10);
    // The layer stores the count in 16 bits.
    if (frameCount > 0xFFFF)
        frameCount = 0xFFFF;
    const float speed = ReadFloat(node, "animation_speed", 0.0f);

    const char* textureName = Attribute(node, "texture_name");
    if (textureName != nullptr && textureName[0] != '\0') {
        std::string texture;
        JoinRelativePath(filePath, textureName, texture);
        // frame_count is tested first, so net_size matters only for animations. For example, 8
        // frames with a net of 4 by 2 make an atlas layer, 8 frames with the default net make an
        // animated texture, and 1 frame makes a plain texture whatever the net is.
        if (frameCount <= 1)
            descriptor->AddTexture(texture, mipMaps, clamp);
        else if (IntPointsDiffer2D(IntPoint2D{net[0], net[1]}, IntPoint2D{1, 1}))
            descriptor->AddAtlasTexture(uint32_t(net[0]), uint32_t(net[1]), texture, uint16_t(frameCount), speed,
                                        mipMaps, clamp);
        else
            descriptor->AddAnimatedTexture(texture, uint16_t(frameCount), speed, mipMaps, clamp);
    }
    return descriptor;
}

} // namespace

// Defined here, where ShaderDescriptor is a complete type, because destroying the unique_ptr to it
// needs the full definition.
QueuedResource::QueuedResource() = default;
QueuedResource::~QueuedResource() = default;

// Without a timer manager no timer is created, and OverBudget then never stops the work. The
// reserved sizes are starting capacities, not limits.
DataKeeper::DataKeeper()
{
    if (TimerManager::instance)
        timer = TimerManager::instance->CreateTimer(0.0, false);
    queue.reserve(4000);
    shaderEntries.reserve(2000);
    modelEntries.reserve(2000);
    particleEntries.reserve(1000);
    texturePackEntries.reserve(100);
    frameShaders.reserve(4000);

    // The fallbacks are built up front so that a failed lookup can hand one out without creating
    // anything. The shader comes first because the fallback texture pack is constructed from it.
    ShaderDescriptor empty;
    if (ShaderManager::instance)
        fallbackShader = ShaderManager::instance->GetShader(empty, ShaderSharedAnimated, true, false);
    fallbackModel = std::make_unique<Model>(Vector3{-1.0f, -1.0f, -1.0f}, Vector3{1.0f, 1.0f, 1.0f}, 0u);
    fallbackParticleSystem = std::make_unique<ParticleSystem>();
    // Hidden, so that a missing particle system shows nothing in its place.
    fallbackParticleSystem->SetShown(false);
    fallbackTexturePack = std::make_unique<TexturePack>(fallbackShader);
}

DataKeeper::~DataKeeper()
{
    if (timer != nullptr && TimerManager::instance)
        TimerManager::instance->DestroyTimer(timer);
    timer = nullptr;
    // The two queues hold plain pointers into the entry lists, so they are emptied before the
    // lists destroy the entries.
    queue.clear();
    preparedQueue.clear();
    shaderEntries.clear();
    modelEntries.clear();
    particleEntries.clear();
    texturePackEntries.clear();
    ShaderManager* shaderManager = ShaderManager::instance;
    // Shaders are given back to their manager rather than deleted; the maps and lists here hold
    // plain pointers to them. If the manager is already gone, the pointers are simply dropped.
    if (shaderManager) {
        for (auto& [name, shader] : shaders)
            shaderManager->ReleaseShader(shader);
        for (Shader* shader : frameShaders)
            shaderManager->ReleaseShader(shader);
    }
    shaders.clear();
    frameShaders.clear();
    models.clear();
    particleSystems.clear();
    texturePacks.clear();
    // Destroyed before the fallback shader is released, because the pack was built with that
    // shader.
    fallbackTexturePack.reset();
    if (shaderManager)
        shaderManager->ReleaseShader(fallbackShader);
    fallbackShader = nullptr;
    fallbackModel.reset();
    fallbackParticleSystem.reset();
}

// Accepts the single step that follows the percent stages, or a request for everything at once
// (-1). It loads nothing itself; its true result lets LoadStep move past that step.
bool DataKeeper::LoadExtraStep(int32_t loadStep)
{
    return step == kPercentStages + 1 || loadStep == -1;
}

void DataKeeper::Load(const std::string& path, bool loadNow)
{
    // Owns the whole element tree. Walk keeps bare pointers to its nodes, so it must stay alive
    // until Walk returns; queued entries copy what they need and do not refer to it.
    std::unique_ptr<XMLNodeA> root;
    try {
        XMLParser parser;
        parser.LoadFile(path, root);
    } catch (const FileError& error) {
        RaiseFatal(error.message);
    }
    Walk(root.get(), path, loadNow);
}

// An element with a non-empty name is a resource, and its children are not visited. Any other
// element is a group that adds its tag to the names below it, except "resources", which adds
// nothing. A shader named "button" inside "ui" inside "resources" therefore becomes "ui/button".
void DataKeeper::Walk(const XMLNodeA* root, const std::string& filePath, bool loadNow)
{
    if (root == nullptr)
        return;
    // Depth-first in document order, with an explicit stack so that a deeply
    // nested file cannot exhaust the call stack.
    struct Pending {
        const XMLNodeA* node;
        std::string prefix;
    };
    std::vector<Pending> pending;
    pending.push_back({root, std::string()});
    while (!pending.empty()) {
        // Moved out before the pop, and before the pushes below that may reallocate the vector.
        Pending current = std::move(pending.back());
        pending.pop_back();
        const XMLNodeA& node = *current.node;
        const char* elementName = node.GetName() ? node.GetName() : "";
        const char* name = node.GetAttribute("name");
        if (name != nullptr && name[0] != '\0') {
            AddElement(node, elementName, current.prefix + name, filePath, loadNow);
            continue;
        }
        std::string prefix = current.prefix;
        if (elementName[0] != '\0' && std::string(elementName) != "resources")
            prefix += std::string(elementName) + "/";
        const auto& children = node.GetChildren();
        // Pushed in reverse so that the first child is popped first. The order matters: it becomes
        // the loading order, and the first resource of a name is the one that is kept.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, prefix});
    }
}

// Elements of an unknown kind are dropped without a message. With loadNow the entry lives only for
// this call and bypasses the queue, so no frame entries are made for it.
void DataKeeper::AddElement(const XMLNodeA& element, const std::string& kind, const std::string& fullName,
                            const std::string& filePath, bool loadNow)
{
    auto entry = std::make_unique<QueuedResource>();
    entry->name = fullName;
    entry->temporaryTextures = ReadBool(element, "temporary_textures", true);
    if (kind == "shader") {
        entry->kind = QueuedResource::KindShader;
        entry->descriptor = DescriptorFromElement(element, filePath);
        entry->doNotSkipFrames = ReadBool(element, "do_not_skip_frames", false);
    } else if (kind == "model") {
        entry->kind = QueuedResource::KindModel;
        entry->path = ResourcePath(element, filePath);
        entry->vertexColours = ReadBool(element, "color_verticies", true);
        entry->animationSpeed = ReadFloat(element, "animation_speed", -1.0f);
        // The small tolerance lets a speed of 0 count as given. An absent attribute reads as -1
        // and leaves the model's own speed alone, as does any clearly negative value.
        entry->speedGiven = entry->animationSpeed > -0.0001f;
    } else if (kind == "particles") {
        entry->kind = QueuedResource::KindParticles;
        entry->path = ResourcePath(element, filePath);
    } else if (kind == "texture_pack") {
        entry->kind = QueuedResource::KindTexturePack;
        entry->path = ResourcePath(element, filePath);
    } else {
        return;
    }

    if (loadNow) {
        CreateResource(*entry);
        return;
    }
    // The queue keeps the loading order across all kinds, while the lists by kind own the entries.
    // The pointer stays valid when a list grows, because only the unique_ptr moves, not the entry.
    // It must be taken before the move below empties `entry`.
    queue.push_back(entry.get());
    switch (entry->kind) {
    case QueuedResource::KindShader: shaderEntries.push_back(std::move(entry)); break;
    case QueuedResource::KindModel: modelEntries.push_back(std::move(entry)); break;
    case QueuedResource::KindParticles: particleEntries.push_back(std::move(entry)); break;
    default: texturePackEntries.push_back(std::move(entry)); break;
    }
}

// A frame shader is stored without its name in frameShaders and held until the destructor; it
// cannot be found through GetShader. Other shaders are registered under their name.
void DataKeeper::CreateShader(const std::string& name, const ShaderDescriptor& descriptor, bool temporaryTextures,
                              bool frameShader, bool doNotSkipFrames)
{
    ShaderManager* manager = ShaderManager::instance;
    if (manager == nullptr)
        return;
    Shader* shader = manager->GetShader(descriptor, frameShader ? ShaderOwnStatic : ShaderSharedStatic,
                                        !temporaryTextures, false);
    if (shader == nullptr)
        return;
    // Only the first layer is switched to one frame per update; further layers keep their timing.
    if (doNotSkipFrames && !shader->layerStates.empty() && shader->layerStates[0]->animation)
        shader->layerStates[0]->animation->oneFramePerUpdate = true;
    if (frameShader)
        frameShaders.push_back(shader);
    else
        AddShader(name, shader);
}

// Builds the resource an entry describes and registers it under the entry's name. A missing
// manager skips the entry silently, and LoadQueued still counts it as done.
void DataKeeper::CreateResource(QueuedResource& entry)
{
    switch (entry.kind) {
    case QueuedResource::KindShader:
        if (entry.descriptor)
            CreateShader(entry.name, *entry.descriptor, entry.temporaryTextures, entry.frameShader,
                         entry.doNotSkipFrames);
        break;
    case QueuedResource::KindModel: {
        if (ModelManager::instance == nullptr)
            break;
        Model* model = ModelManager::instance->LoadModel(entry.path, entry.vertexColours ? kModelDiffuseFlag : 0u,
                                                         entry.temporaryTextures);
        // Set before AddModel, which takes ownership and destroys the model when the name is
        // already taken; the pointer must not be used after that call.
        if (model != nullptr && entry.speedGiven && model->GetAnimationControl() != nullptr)
            model->GetAnimationControl()->speed = entry.animationSpeed;
        AddModel(entry.name, model);
        break;
    }
    case QueuedResource::KindParticles:
        if (ParticleSystemManager::instance)
            AddParticleSystem(entry.name,
                              ParticleSystemManager::instance->LoadParticleSystem(entry.path, entry.temporaryTextures));
        break;
    case QueuedResource::KindTexturePack:
        AddTexturePack(entry.name, new TexturePack(entry.path, entry.temporaryTextures));
        break;
    default: break;
    }
}

// Compares the time since the last SetTime with timeBudget. The time is checked between resources,
// so one slow resource can overrun the budget.
bool DataKeeper::OverBudget()
{
    return timer != nullptr && timer->GetTime() > double(timeBudget);
}

// Rebuilds the queue with one extra shader entry for each frame of a frame-file animation, placed
// ahead of the resource that uses it. Long animations are thus split into small pieces that
// LoadQueued can pause between. Returns true once, when the new queue is in place; false means
// either not at step 0 or out of time, with doneCount marking where to go on.
bool DataKeeper::PrepareQueue()
{
    if (step != 0)
        return false;
    if (timer)
        timer->SetTime(0.0);
    if (preparedQueue.capacity() < queue.size() * 10)
        preparedQueue.reserve(queue.size() * 10);
    while (doneCount < queue.size()) {
        const uint32_t index = doneCount;
        QueuedResource* entry = queue[index];
        // Resources with temporary textures are carried over unchanged.
        if (!entry->temporaryTextures) {
            const ShaderDescriptor* descriptor = nullptr;
            std::unique_ptr<ShaderDescriptor> fromFile;
            if (entry->kind == QueuedResource::KindShader) {
                descriptor = entry->descriptor.get();
            } else {
                // Other kinds have no descriptor of their own, so the frames are looked up in a
                // material file beside the resource, with the same name and the extension "srf".
                std::string materialPath = entry->path;
                ChangeExtension("srf", materialPath);
                if (FileManager::instance && FileManager::instance->FileExists(materialPath)) {
                    try {
                        fromFile = std::make_unique<ShaderDescriptor>(materialPath);
                        descriptor = fromFile.get();
                    } catch (const Error&) {
                        // Already logged by the reader; the resource then
                        // gets no frame shaders.
                    }
                }
            }
            if (descriptor != nullptr) {
                for (uint32_t layer = 0; layer < descriptor->layers.size(); ++layer) {
                    const ShaderLayer& source = descriptor->layers[layer];
                    if (source.kind != LayerFrameFiles || source.frameCount <= 1)
                        continue;
                    for (uint32_t frame = 0; frame < source.frameCount; ++frame) {
                        char name[64];
                        // Built from the queue position, layer and frame: the entry at index 3
                        // with 2 frames in layer 0 gives tl_3_0_0 and tl_3_0_1.
                        std::snprintf(name, sizeof(name), "tl_%u_%u_%u", index, layer, frame);
                        auto frameEntry = std::make_unique<QueuedResource>();
                        frameEntry->kind = QueuedResource::KindShader;
                        frameEntry->name = name;
                        frameEntry->temporaryTextures = false;
                        frameEntry->frameShader = true;
                        frameEntry->descriptor = std::make_unique<ShaderDescriptor>();
                        frameEntry->descriptor->AddTexture(descriptor->GetTextureName(layer, frame), source.mipMaps,
                                                           true);
                        preparedQueue.push_back(frameEntry.get());
                        shaderEntries.push_back(std::move(frameEntry));
                    }
                }
            }
        }
        // The resource follows its frames. The budget is checked only after this point, so a
        // resumed call never repeats or splits the frames of one resource.
        preparedQueue.push_back(entry);
        ++doneCount;
        if (OverBudget())
            return false;
    }
    // LoadQueued uses the same counter as its position in the finished queue, so it must start
    // again from zero. Clearing the old queue drops pointers only; the entries stay in their
    // lists.
    doneCount = 0;
    queue.swap(preparedQueue);
    preparedQueue.clear();
    return true;
}

// Creates entries up to the share of the queue that belongs to the stage; -1 loads the whole queue
// without regard to time. True means the stage is complete. False means time ran out first or the
// step is not a loading stage, which lets LoadStep try the extra step.
bool DataKeeper::LoadQueued(int32_t loadStep, double startTime)
{
    for (;;) {
        if (loadStep == 0 || (loadStep > int32_t(kPercentStages) && loadStep != -1) || loadStep < -1)
            return false;
        if (loadStep != -1 && timer)
            timer->SetTime(startTime);
        uint32_t target = uint32_t(queue.size());
        // The share is rounded down: at a quarter of the stages, a queue of 10 entries gives 2.5
        // and so a target of 2. The last stage uses the full size instead, so rounding cannot
        // leave an entry behind.
        if (loadStep != -1 && loadStep < int32_t(kPercentStages))
            target = uint32_t(double(queue.size()) / double(kPercentStages) * double(loadStep));
        if (loadStep == -1)
            doneCount = 0;
        while (doneCount < target) {
            const double before = loadStep != -1 && timer ? timer->GetTime() : 0.0;
            CreateResource(*queue[doneCount]);
            if (loadStep != -1 && timer)
                slowestResourceSeconds = std::max(slowestResourceSeconds, timer->GetTime() - before);
            ++doneCount;
            // Checked after the creation, so each call with work left creates at least one
            // resource and loading advances even under a tiny budget.
            if (loadStep != -1 && OverBudget())
                break;
        }
        if (doneCount < target)
            return false;
        if (loadStep == -1 || !continueLoading)
            return true;
        // With continueLoading set, time left over goes into the next stage. Without a timer there
        // is nothing to measure, so one call completes one stage.
        if (timer == nullptr || timer->GetTime() >= double(timeBudget))
            return true;
        ++step;
        // The clock is set back to its own reading at the top of the loop, so the stages of one
        // call share a single budget instead of each getting a fresh one.
        startTime = timer->GetTime();
        loadStep = int32_t(step);
    }
}

// Meant to be called repeatedly. The conditions are tried in order, and at most one of them
// advances the step here; LoadQueued may have advanced it further itself. When it runs past the
// last stage it returns false, and the extra step is then taken in the same call.
void DataKeeper::LoadStep()
{
    if (PrepareQueue())
        ++step;
    else if (LoadQueued(int32_t(step), 0.0))
        ++step;
    else if (LoadExtraStep(int32_t(step)))
        ++step;
    progress = float(step) / float(extraSteps + kPercentStages + 1);
}

// Stores a plain pointer and, unlike the other Add methods, does not delete the shader when the
// name is taken. The earlier shader keeps the name.
bool DataKeeper::AddShader(const std::string& name, Shader* shader)
{
    if (shader == nullptr)
        return false;
    if (!shaders.emplace(name, shader).second) {
        LogErrorW(L"(DataKeeper::AddModel): Shader '" + ToWide(name) + L"' is duplicated");
        return false;
    }
    return true;
}

// Takes ownership at once, whatever the result: on a duplicate name the new model is destroyed on
// return and the earlier one stays. Null is refused without a message, so a failed load leaves the
// name unregistered.
bool DataKeeper::AddModel(const std::string& name, Model* model)
{
    if (model == nullptr)
        return false;
    std::unique_ptr<Model> owned(model);
    if (models.count(name) != 0) {
        LogErrorW(L"(DataKeeper::AddModel): Model '" + ToWide(name) + L"' is duplicated");
        return false;
    }
    models.emplace(name, std::move(owned));
    return true;
}

// Same ownership rule as AddModel: after a false result for a duplicate, the caller's pointer is
// dead.
bool DataKeeper::AddParticleSystem(const std::string& name, ParticleSystem* system)
{
    if (system == nullptr)
        return false;
    std::unique_ptr<ParticleSystem> owned(system);
    if (particleSystems.count(name) != 0) {
        LogErrorW(L"(DataKeeper::AddModel): Particle System '" + ToWide(name) + L"' is duplicated");
        return false;
    }
    particleSystems.emplace(name, std::move(owned));
    return true;
}

// Also owns the pack from the start, so a pack refused as a duplicate is destroyed here.
bool DataKeeper::AddTexturePack(const std::string& name, TexturePack* pack)
{
    if (pack == nullptr)
        return false;
    std::unique_ptr<TexturePack> owned(pack);
    if (texturePacks.count(name) != 0) {
        LogErrorW(L"(DataKeeper::AddModel): Texture Pack '" + ToWide(name) + L"' is duplicated");
        return false;
    }
    texturePacks.emplace(name, std::move(owned));
    return true;
}

// The keeper retains the shader; callers must not release it. An unknown name is logged at each
// call, and that includes a shader still waiting in the queue.
Shader* DataKeeper::GetShader(const std::string& name) const
{
    auto it = shaders.find(name);
    if (it != shaders.end())
        return it->second;
    LogErrorW(L"(DataKeeper::GetShader): There is no '" + ToWide(name) + L"' resource");
    return fallbackShader;
}

// The fallback is one model shared by all failed lookups, so a change made through the returned
// pointer shows wherever it was handed out.
Model* DataKeeper::GetModel(const std::string& name) const
{
    auto it = models.find(name);
    if (it != models.end())
        return it->second.get();
    LogErrorW(L"(DataKeeper::GetModel): There is no '" + ToWide(name) + L"' resource");
    return fallbackModel.get();
}

ParticleSystem* DataKeeper::GetParticleSystem(const std::string& name) const
{
    auto it = particleSystems.find(name);
    if (it != particleSystems.end())
        return it->second.get();
    LogErrorW(L"(DataKeeper::GetParticleSystem): There is no '" + ToWide(name) + L"' resource");
    return fallbackParticleSystem.get();
}

TexturePack* DataKeeper::GetTexturePack(const std::string& name) const
{
    auto it = texturePacks.find(name);
    if (it != texturePacks.end())
        return it->second.get();
    LogErrorW(L"(DataKeeper::GetTexturePack): There is no '" + ToWide(name) + L"' resource");
    return fallbackTexturePack.get();
}

// Tests for a model without the error message and fallback of GetModel. A queued model counts as
// absent until it has been created.
bool DataKeeper::HasModel(const std::string& name) const
{
    return models.count(name) != 0;
}

} // namespace GameTools
