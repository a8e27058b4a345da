/*
 * Plays one particle effect for a scene layer and keeps it in step with the layer's visibility.
 * Each Update starts or stops the effect from the window's state, then steps the emitter by the
 * frame time under GuardLibrary, which turns library exceptions into the fatal error. The device
 * pointer doubles as the running flag: Start does nothing while it is set, Stop nothing while it
 * is null. A variable in the scene's store outlives Stop, and a later Start reads it to decide
 * whether to jump ahead to the start time.
 */
#include "scene_tools/player/Ember.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "particles/library/EmberFile.h"
#include "particles/library/EmberInterfaces.h"
#include "particles/library/Streams.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace SceneTools {

using VelkorEngine::Vector2;

namespace {

// Runs `work`; a failure of the particle library (or of the standard
// library under it) ends the game as the engine's fatal error with the
// failure's message instead of escaping as an unknown exception.
template <typename Work>
void GuardLibrary(const std::string& file, Work&& work)
{
    // Success returns inside the try, so RaiseFatal is reached only after a handler has filled the
    // message. std::bad_alloc must stay ahead of its base std::exception, or its own text with the
    // file name would be lost.
    std::wstring message;
    try {
        work();
        return;
    } catch (const EmberParticles::CEmberException& e) {
        message = VelkorEngine::ToWide(e.GetMessage());
    } catch (const EmberParticles::EmberGraphics::CEmberGraphicsException& e) {
        message = VelkorEngine::ToWide(e.GetMessage());
    } catch (const Engine::CException& e) {
        message = VelkorEngine::ToWide(e.GetMessage());
    } catch (const EmberParticles::CorruptEmberFile&) {
        message = L"Corrupt particle effect file (" + VelkorEngine::ToWide(file) + L")";
    } catch (const std::bad_alloc&) {
        message = L"Out of memory in particle effect (" + VelkorEngine::ToWide(file) + L")";
    } catch (const std::exception& e) {
        message = VelkorEngine::ToWide(e.what());
    }
    VelkorEngine::RaiseFatal(message);
}

} // namespace

Ember::Ember(SceneLayer* layer, SceneVariableManager* store) : variables(store)
{
    window = layer ? layer->GetWindow() : nullptr;
    startedVariable = (layer ? layer->GetPath() : std::string()) + "_already_started";
    const XMLNodeA* element = layer ? layer->GetElement() : nullptr;
    if (element != nullptr) {
        if (const char* v = element->GetAttribute("effect_file"))
            effectFileName = v;
        if (const char* v = element->GetAttribute("manual_loop"))
            manualLoop = std::atoi(v) != 0;
        if (const char* v = element->GetAttribute("offset_movement"))
            offsetMovement = std::atoi(v) != 0;
        if (const char* v = element->GetAttribute("start_time"))
            startTime = static_cast<float>(std::atof(v));
        // Setting the variable here makes even the first Start pre-run to startTime. Without it
        // the first Start begins at zero and only later ones jump ahead.
        if (const char* v = element->GetAttribute("hot_start"); v != nullptr && std::atoi(v) != 0 && variables)
            variables->SetVariable(startedVariable, "1");
    }
    if (effectFileName.empty())
        VelkorEngine::RaiseFatal(L"Ember effect hasnt effect file_name (" +
                                 VelkorEngine::ToWide(layer ? layer->GetName() : std::string()) + L")");
}

Ember::~Ember()
{
    Stop();
}

VelkorEngine::Camera* Ember::GetLayerCamera()
{
    if (window != nullptr && window->camera != nullptr)
        return window->camera;
    return VelkorEngine::GUIManager::instance ? VelkorEngine::GUIManager::instance->GetCamera() : nullptr;
}

float Ember::GetLayerDepth()
{
    return window ? window->depth : 0.0f;
}

Vector2 Ember::GetLayerPosition()
{
    return VelkorEngine::GetWindowAbsolutePosition(window);
}

float Ember::GetLayerAlpha()
{
    return window ? window->effectiveAlpha : 1.0f;
}

void Ember::Advance(float step)
{
    // With offsetMovement the emitter stays at the origin. Otherwise it follows the layer with y
    // negated: a layer at (100, 40) puts it at (100, -40). Callers add the step to effectTime
    // afterwards, so both calls get the time at the step's beginning.
    const Vector2 at = offsetMovement ? Vector2{} : GetLayerPosition();
    emitter->UpdateParticles(effectTime, step);
    emitter->MoveAndEmit(effectTime, step, at.x, -at.y, 0.0f, true);
}

void Ember::LoadEffectFile(const std::string& path)
{
    std::unique_ptr<EmberFileIO> io;
    try {
        io = std::make_unique<EmberFileIO>(path);
    } catch (const VelkorEngine::FileError& e) {
        VelkorEngine::RaiseFatal(e.message);
    }
    // The stream is only lent to the library and is destroyed when this function returns.
    file.reset(library->LoadFile(io.get()));
}

void Ember::StartUnguarded()
{
    device = std::make_unique<EmberDevice>(this, 4, 5, nullptr);
    device->InitModel();
    library.reset(EmberParticles::NewParticleLibrary(EmberParticles::kEmberLibraryVersion, 0));
    library->Init(device.get(), nullptr);
    LoadEffectFile(kFolder + effectFileName);
    if (!file)
        throw EmberParticles::CEmberException("The particle library read no effect from " + effectFileName);
    file->CreateTextures();
    // Only the first emitter of the effect is played; its prototype's name is what CreateEmitter
    // looks up.
    EmberParticles::IEmberParticleEmitterPrototype* first = file->GetEmitter(0);
    if (first == nullptr)
        throw EmberParticles::CEmberException("Particle effect " + effectFileName + " has no emitter");
    emitter.reset(file->CreateEmitter(first->GetName()));
    if (!emitter)
        throw EmberParticles::CEmberException("Particle effect " + effectFileName + " has no emitter");
    // Any non-empty value counts as started, even "0". The first start just leaves the mark; after
    // a hide and show the mark is found and the effect resumes from startTime rather than from
    // zero.
    const std::string started = variables ? variables->GetVariable(startedVariable) : std::string();
    if (!started.empty())
        PreRun(startTime);
    else if (variables != nullptr)
        variables->SetVariable(startedVariable, "1");
}

void Ember::Start()
{
    if (device)
        return;
    try {
        // StartUnguarded sets device before anything else, so after a failure at a later step Stop
        // sees a running effect and releases whatever was made.
        GuardLibrary(effectFileName, [this] { StartUnguarded(); });
    } catch (...) {
        // Nothing half-made stays behind the fatal error.
        Stop();
        throw;
    }
}

void Ember::Stop()
{
    if (!device)
        return;
    effectTime = 0.0f;
    peakCount = 0;
    if (file)
        file->DestroyTextures();
    // The emitter goes before the file that holds its prototype.
    emitter.reset();
    file.reset();
    if (library)
        library->ReleaseDeviceObjects();
    // The library was initialised with a raw pointer to the device, so the device must outlive it
    // and goes last.
    library.reset();
    device.reset();
}

void Ember::PreRun(float target)
{
    if (!emitter)
        return;
    // The target comes from content: it is bounded before it drives the loop,
    // and the steps are counted in an integer, since from about 4e6 s a float
    // sum of 0.2 s steps no longer grows. Not a number pre-runs nothing.
    if (std::isnan(target))
        return;
    const double bounded = std::min(static_cast<double>(target), static_cast<double>(kMaxPreRunTime));
    if (!(bounded > effectTime))
        return;
    // Rounding up may overshoot the target by part of a step: from 0 to 1.5 s takes ceil(7.5) = 8
    // steps and ends near 1.6 s. The 600 s bound keeps the count at 3000 or below when starting
    // from zero.
    const auto steps = static_cast<int32_t>(std::ceil((bounded - effectTime) / static_cast<double>(kPreRunStep)));
    for (int32_t i = 0; i < steps; ++i) {
        Advance(kPreRunStep);
        effectTime += kPreRunStep;
    }
}

void Ember::UpdateUnguarded(bool paused)
{
    if (!emitter || paused)
        return;
    float remaining = VelkorEngine::CurrentFrameTime();
    while (remaining > 0.0f) {
        // A frame of 0.05 s runs as steps of 0.02, 0.02 and 0.01 s. The last step equals what
        // remains, so the subtraction reaches exactly zero and the loop ends.
        const float step = std::min(remaining, kStep);
        Advance(step);
        remaining -= step;
        effectTime += step;
    }
    peakCount = std::max(peakCount, emitter->GetParticleCount());
    // An emitter with no particles may simply not have emitted yet, so a restart also needs
    // peakCount above zero. Clearing the peak makes the next round emit before it can restart in
    // turn.
    if (manualLoop && !emitter->HasLoopingLayer() && peakCount > 0 && !emitter->HasParticles()) {
        peakCount = 0;
        effectTime = 0.0f;
        emitter->Reset();
    }
}

void Ember::Update(bool paused)
{
    // Pausing plays no part here: a paused effect is still started or stopped with its layer, and
    // only its stepping is held back. Without a window the effect counts as hidden.
    const bool shown = enabled && window != nullptr && window->effectiveVisible && window->effectiveEnabled &&
                       window->effectiveAlpha > kEffectVisibleAlpha;
    if (shown)
        Start();
    else
        Stop();
    if (device)
        device->UpdateTransform();
    GuardLibrary(effectFileName, [this, paused] { UpdateUnguarded(paused); });
}

} // namespace SceneTools
