#pragma once
// The catalogue of named graphic resources: shaders, models, particle systems
// and texture packs. It reads resources XML files and creates each resource
// either at once or later, a percent stage of the queue per loading call
// within a time budget, and hands resources out by name. A name is the path
// of the resource's group elements joined by "/" followed by its `name`
// attribute (the root element "resources" adds nothing).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class Model;
class ParticleSystem;
class Shader;
class ShaderDescriptor;
class Timer;
} // namespace VelkorEngine

namespace GameTools {

class TexturePack;
template <class T>
class XMLNode;

// One queued resource, filled from its element and created later.
struct QueuedResource {
    enum Kind : int32_t {
        KindShader = 0,
        KindModel = 1,
        KindParticles = 2,
        KindTexturePack = 3
    };

    QueuedResource();
    ~QueuedResource();
    QueuedResource(const QueuedResource&) = delete;
    QueuedResource& operator=(const QueuedResource&) = delete;

    int32_t kind = KindShader;
    std::string name;
    bool temporaryTextures = false;
    // Shaders: the description (owned), whether the shader only holds frame
    // textures (kept in the frame-shader list instead of the map), and
    // whether the first layer's animation shows every frame.
    std::unique_ptr<VelkorEngine::ShaderDescriptor> descriptor;
    bool frameShader = false;
    bool doNotSkipFrames = false;
    // Models, particle systems and texture packs: the resource's file.
    std::string path;
    // Models.
    bool vertexColours = false;
    bool speedGiven = false;
    float animationSpeed = 0.0f;
};

class DataKeeper {
public:
    static constexpr float kDefaultTimeBudget = 0.1f;
    // Steps: 0 preparation, 1 to 100 the percent stages, then extra steps.
    static constexpr uint32_t kPercentStages = 100;

    // Needs the timer, shader, model and particle-system managers.
    DataKeeper();
    virtual ~DataKeeper();
    DataKeeper(const DataKeeper&) = delete;
    DataKeeper& operator=(const DataKeeper&) = delete;

    // Hook for the steps behind stage 100: the base answers true when the
    // catalogue's step is 101 or when called with -1. A derived class loads
    // its own files at its extra steps and answers true only when the work of
    // the current step (101 or above) is done, or with -1 after all of it.
    virtual bool LoadExtraStep(int32_t loadStep);

    // Reads a resources file (a data path) and creates every resource in it
    // at once (loadNow) or queues it. A file that cannot be opened or parsed
    // is a fatal error carrying the reader's message.
    void Load(const std::string& path, bool loadNow);
    // One call of staged loading; call once per frame until step reaches
    // extraSteps + 101.
    void LoadStep();
    // Creates the queued resources of one percent stage (1 to 100), or with
    // -1 every queued resource at once without a budget. True when the stage
    // (or everything) is done.
    bool LoadQueued(int32_t loadStep, double startTime);

    // Register a created resource under a name; null is ignored. A name
    // already taken keeps its first resource and logs the duplicate. The
    // catalogue owns what it takes; a rejected model, particle system or
    // texture pack is deleted (a rejected shader stays with the shader
    // manager, which releases it at shut-down). True when taken.
    bool AddShader(const std::string& name, VelkorEngine::Shader* shader);
    bool AddModel(const std::string& name, VelkorEngine::Model* model);
    bool AddParticleSystem(const std::string& name, VelkorEngine::ParticleSystem* system);
    bool AddTexturePack(const std::string& name, TexturePack* pack);

    // The resource of that name, or (logged) the fallback of its kind; never
    // null.
    VelkorEngine::Shader* GetShader(const std::string& name) const;
    VelkorEngine::Model* GetModel(const std::string& name) const;
    VelkorEngine::ParticleSystem* GetParticleSystem(const std::string& name) const;
    TexturePack* GetTexturePack(const std::string& name) const;
    // Whether a model is registered under the name; logs nothing.
    bool HasModel(const std::string& name) const;

    VelkorEngine::Shader* GetFallbackShader() const { return fallbackShader; }
    VelkorEngine::Model* GetFallbackModel() const { return fallbackModel.get(); }
    VelkorEngine::ParticleSystem* GetFallbackParticleSystem() const { return fallbackParticleSystem.get(); }
    TexturePack* GetFallbackTexturePack() const { return fallbackTexturePack.get(); }

    // Measures the time spent in one loading call.
    VelkorEngine::Timer* timer = nullptr;
    // Seconds one loading call may spend.
    float timeBudget = kDefaultTimeBudget;
    // When set, a loading call goes on to the following percent stages while
    // budget remains.
    bool continueLoading = false;
    // Seconds of the slowest single resource made by staged loading so far
    // (a call may overrun its budget by at most this much).
    double slowestResourceSeconds = 0.0;
    // Every queued entry; after the preparation stage in prepared order.
    std::vector<QueuedResource*> queue;
    // The owners of the entries, one vector per kind.
    std::vector<std::unique_ptr<QueuedResource>> shaderEntries;
    std::vector<std::unique_ptr<QueuedResource>> modelEntries;
    std::vector<std::unique_ptr<QueuedResource>> particleEntries;
    std::vector<std::unique_ptr<QueuedResource>> texturePackEntries;
    // The queue being rebuilt by the preparation stage.
    std::vector<QueuedResource*> preparedQueue;
    uint32_t step = 0;
    uint32_t doneCount = 0;
    uint32_t extraSteps = 1;
    float progress = 0.0f;

    std::map<std::string, VelkorEngine::Shader*> shaders;
    std::map<std::string, std::unique_ptr<VelkorEngine::Model>> models;
    std::map<std::string, std::unique_ptr<VelkorEngine::ParticleSystem>> particleSystems;
    std::map<std::string, std::unique_ptr<TexturePack>> texturePacks;
    // Shaders that only hold the separate frame textures of animated layers.
    std::vector<VelkorEngine::Shader*> frameShaders;

protected:
    // Step 0: puts the frame shaders of every non-temporary animated layer of
    // frame files ahead of their resource in the queue. True when done.
    bool PrepareQueue();
    void CreateResource(QueuedResource& entry);
    void CreateShader(const std::string& name, const VelkorEngine::ShaderDescriptor& descriptor,
                      bool temporaryTextures, bool frameShader, bool doNotSkipFrames);

private:
    void Walk(const XMLNode<char>* root, const std::string& filePath, bool loadNow);
    void AddElement(const XMLNode<char>& element, const std::string& kind, const std::string& fullName,
                    const std::string& filePath, bool loadNow);
    bool OverBudget();

    VelkorEngine::Shader* fallbackShader = nullptr;
    std::unique_ptr<VelkorEngine::Model> fallbackModel;
    std::unique_ptr<VelkorEngine::ParticleSystem> fallbackParticleSystem;
    std::unique_ptr<TexturePack> fallbackTexturePack;
};

} // namespace GameTools
