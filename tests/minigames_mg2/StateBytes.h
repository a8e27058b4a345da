#pragma once
// Writing a model's state into bytes and reading it back, for the tests.
#include "game/minigames/common/StateIO.h"

#include <cstdint>
#include <vector>

namespace mg2test {

template <class Model>
std::vector<uint8_t> SaveBytes(const Model& model)
{
    std::vector<uint8_t> bytes;
    TheGame::MiniGameCommon::StateWriter writer(bytes);
    model.WriteState(writer);
    return bytes;
}

template <class Model>
void LoadBytes(Model& model, const std::vector<uint8_t>& bytes)
{
    TheGame::MiniGameCommon::StateReader reader(bytes);
    model.ReadState(reader);
}

inline void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

} // namespace mg2test
