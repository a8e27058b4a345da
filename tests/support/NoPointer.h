#pragma once
#include "engine/gui/GUIManager.h"

#include <cstdint>

namespace testsupport {

// A pointer device that never has a position: the GUI sees no pointer, so
// nothing is hovered whatever the desktop's pointer does.
class NoPointer : public VelkorEngine::GUIPointerDevice {
public:
    bool GetClientPosition(float&, float&) override { return false; }
    void SetClientPosition(int32_t, int32_t) override {}
};

} // namespace testsupport
