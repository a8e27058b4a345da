#pragma once
// The "ember" layer effect: one particle effect file played at the layer's
// place through the particle library, advanced in fixed steps of at most
// 0.02 s, started when the layer shows and released when it hides.
#include "particles/adapters/EmberDevice.h"
#include "scene_tools/player/SceneEffects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace EmberParticles {
class IEmberFile;
class IEmberParticleEmitter;
class IEmberParticleLibrary;
} // namespace EmberParticles

namespace SceneTools {

class Ember : public SceneEffectBase, public EmberHost {
public:
    static constexpr float kStep = 0.02f;
    static constexpr float kPreRunStep = 0.2f;
    // The furthest a pre-run jumps ahead, whatever "start_time" asks.
    static constexpr float kMaxPreRunTime = 600.0f;
    static constexpr const char* kFolder = "data\\scenes\\common\\particles\\";

    // Raises "Ember effect hasnt effect file_name (<layer>)" when the layer
    // names no "effect_file".
    Ember(SceneLayer* layer, SceneVariableManager* variables);
    ~Ember() override;
    Ember(const Ember&) = delete;
    Ember& operator=(const Ember&) = delete;

    void Update(bool paused) override;
    void SetEnabled(bool on) { enabled = on; }
    bool IsEnabled() const { return enabled; }
    // Library failures in these become the engine's fatal error with their
    // message.
    void Start();
    void Stop();
    void PreRun(float target);
    void LoadEffectFile(const std::string& path);

    bool IsRunning() const { return device != nullptr; }

    // EmberHost
    VelkorEngine::Camera* GetLayerCamera() override;
    float GetLayerDepth() override;
    VelkorEngine::Vector2 GetLayerPosition() override;
    float GetLayerAlpha() override;
    bool IsOffsetMovement() override { return offsetMovement; }
    EmberParticles::IEmberParticleEmitter* GetEmitter() override { return emitter.get(); }

    // The effect's time since its start, in whole steps.
    float GetEffectTime() const { return effectTime; }
    // The most particles the emitter held at once since the start.
    uint32_t GetPeakCount() const { return peakCount; }
    // Whether the particle library or the effect file is held (from a start
    // until the stop lets both go).
    bool HoldsLibrary() const { return library != nullptr || file != nullptr; }

private:
    // Tests put a recording emitter in place of the library's.
    friend struct SceneEffectsTestPeer;

    VelkorEngine::GUIWindow* window = nullptr;
    SceneVariableManager* variables = nullptr;
    std::string effectFileName;
    bool manualLoop = false;
    float startTime = 0.0f;
    bool offsetMovement = false;
    std::string startedVariable;
    bool enabled = true;
    float effectTime = 0.0f;
    uint32_t peakCount = 0;
    std::unique_ptr<EmberDevice> device;
    std::unique_ptr<EmberParticles::IEmberParticleLibrary> library;
    std::unique_ptr<EmberParticles::IEmberFile> file;
    std::unique_ptr<EmberParticles::IEmberParticleEmitter> emitter;

    // One step of the emitter at the emitter position.
    void Advance(float step);
    void StartUnguarded();
    void UpdateUnguarded(bool paused);
};

} // namespace SceneTools
