#pragma once
// Emitter prototypes and the loaded effect file.
#include "particles/library/EmberInterfaces.h"
#include "particles/library/EmberRecords.h"
#include "particles/library/Streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EmberParticles {

class CEmberParticleLibrary;

class CEmberParticleEmitterPrototype : public IEmberParticleEmitterPrototype {
public:
    void Reset() override {}
    int32_t RenderRange(int32_t, bool) override { return 0; }
    int32_t Render() override { return 0; }
    void MoveAndEmit(float, float, float, float, float, bool) override {}
    void Emit(float, float) override {}
    void UpdateParticles(float, float) override {}
    bool Is3D() override;
    const char* GetName() override { return name.c_str(); }
    void SetRotation(const float*) override {}
    void SetTransform(const float*) override {}
    void SetForce(float x, float y, float z) override;
    void GetForce(float& x, float& y, float& z) override;
    void SetColor(float r, float g, float b, float a) override;
    void GetColor(float& r, float& g, float& b, float& a) override;
    void SetTint(float, float, float, float) override {}
    void GetTint(float&, float&, float&, float&) override {}
    bool HasParticles() override { return false; }
    uint32_t GetParticleCount() override { return 0; }
    void AddDeflector(IEmberDeflector*) override {}
    void SetOffset(float, float, float) override {}
    void GetOffset(float&, float&, float&) override {}
    void SetScale(float) override {}
    float GetScale() override { return 1.0f; }
    void SetEmitCallback(EmitCallback, void*) override {}
    void SetUserData(uint32_t value) override { userValue = value; }
    uint32_t GetUserData() override { return userValue; }
    float GetReportedValue() override { return reportedValue; }
    bool HasLoopingLayer() override;

    Layer* ownerLayer = nullptr;
    CEmberParticleEmitterPrototype* parent = nullptr;
    CEmberFile* file = nullptr;
    CEmberParticleLibrary* library = nullptr;

    float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    std::array<ParamCurve, EmitterCurveCount> curves;
    float forceX = 0.0f, forceY = 0.0f, forceZ = 0.0f;
    std::string name;
    bool uniformDistribution = false;
    uint32_t pointsAcross = 0;
    uint32_t pointsAlong = 0;
    bool reverseDirection = false;
    bool alternateDirection = false;
    uint32_t shapeKind = ShapePoint;
    uint32_t flags = 0; // bit 0 threeD; bit 1 kept, not used
    uint32_t subEmitterTrigger = 0;
    float reportedValue = 100.0f;
    uint32_t userValue = 0;
    std::vector<std::unique_ptr<Layer>> layers;

    bool ThreeD() const { return (flags & 1) != 0; }
};

// Raised inside the reader for input that parses but cannot be valid; the
// library turns it into its corrupted-file message.
struct CorruptEmberFile {};

class CEmberFile : public IEmberFile {
public:
    explicit CEmberFile(CEmberParticleLibrary* owner) : library(owner) {}
    ~CEmberFile() override;
    CEmberFile(const CEmberFile&) = delete;
    CEmberFile& operator=(const CEmberFile&) = delete;

    // Reads a whole effect file. Throws CEmberException for a wrong id or
    // version, or for pictures that together cost more to decode than the
    // file's size allows; Engine::CException for a short read,
    // CorruptEmberFile for invalid records; graphics exceptions for failed
    // mesh buffers.
    void Load(Engine::CAbstractFile& stream);

    void CreateTextures() override;
    void DestroyTextures() override;
    IEmberParticleEmitter* CreateEmitter(const char* name) override;
    uint32_t GetEmitterCount() override { return static_cast<uint32_t>(prototypes.size()); }
    IEmberParticleEmitterPrototype* FindEmitter(const char* name) override;
    IEmberParticleEmitterPrototype* GetEmitter(uint32_t index) override { return prototypes[index].get(); }
    void NotifyTextures() override;
    int32_t RenderEmitters(const std::vector<IEmberParticleEmitter*>& emitters) override;
    void GetTextureStats(uint32_t& used, uint32_t& reserved) override;
    void SetUserData(uint32_t value) override { userValue = value; }
    uint32_t GetUserData() override { return userValue; }

    CEmberParticleLibrary* library;
    uint32_t version = 0;
    CEmberAse::Section meshes;
    std::vector<std::unique_ptr<Shape>> shapes;
    std::vector<std::unique_ptr<CEmberParticleEmitterPrototype>> prototypes;
    std::array<uint32_t, 13> trailer{};
    uint32_t userValue = 0;

private:
    bool ShapeUsed(const Shape* shape) const;
    // Throws CEmberException, naming the estimates and the allowance, when
    // the pictures CreateTextures is to decode cost more together than a
    // file of `fileBytes` bytes may: the file is refused before any of them
    // is decoded, but for those whose weighing is their decode (a picture
    // whose decisions are counted through its own decode). Those are kept
    // in their records for CreateTextures, and go with the file when it is
    // refused.
    void CheckPictureCost(int64_t fileBytes);
};


} // namespace EmberParticles
