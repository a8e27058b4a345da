#pragma once
// The base of the games whose saved state belongs to their model: writing
// and reading the state, and a soft reset where the model has one, go to the
// model, and the view then shows the model again.
#include "game/minigames/common/MiniGameBase.h"

#include <memory>

namespace TheGame::MiniGameCommon {

// Writes and reads a model's state through its own members. A model whose
// state functions are free functions gets overloads of these two beside it,
// found by argument-dependent look-up.
template <class Model>
void WriteModelState(StateWriter& writer, const Model& model)
{
    model.WriteState(writer);
}

template <class Model>
void ReadModelState(StateReader& reader, Model& model)
{
    model.ReadState(reader);
}

// Derived is the game's view. It holds its model as the member `model` (the
// model itself or a unique_ptr to it) and shows the model with `Sync()`;
// it makes this class a friend when those are private. With
// kModelSoftReset the soft reset is the model's SoftReset followed by Sync;
// without it the soft reset is the common base's.
template <class Derived, bool kModelSoftReset>
class ModelGame : public MiniGameBase {
public:
    using MiniGameBase::MiniGameBase;

    void SoftReset() override
    {
        if constexpr (kModelSoftReset) {
            ModelOf(Self().model).SoftReset();
            Self().Sync();
        } else {
            MiniGameBase::SoftReset();
        }
    }

    void WriteState(StateWriter& writer) const override
    {
        WriteModelState(writer, ModelOf(static_cast<const Derived&>(*this).model));
    }

    void ReadState(StateReader& reader) override
    {
        ReadModelState(reader, ModelOf(Self().model));
        Self().Sync();
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    template <class Model>
    static Model& ModelOf(std::unique_ptr<Model>& held)
    {
        return *held;
    }
    template <class Model>
    static Model& ModelOf(const std::unique_ptr<Model>& held)
    {
        return *held;
    }
    template <class Model>
    static Model& ModelOf(Model& held)
    {
        return held;
    }
};

} // namespace TheGame::MiniGameCommon
