#pragma once
#include "engine/gui/GUIManager.h"

#include <cstdint>

namespace testsupport {

// A pointer device whose position, in client pixels, the test sets.
class ScriptedPointer : public VelkorEngine::GUIPointerDevice {
public:
    bool GetClientPosition(float& x, float& y) override
    {
        x = clientX;
        y = clientY;
        return true;
    }
    void SetClientPosition(int32_t x, int32_t y) override
    {
        clientX = float(x);
        clientY = float(y);
    }
    float clientX = 0.0f;
    float clientY = 0.0f;
};

} // namespace testsupport
