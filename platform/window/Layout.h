#pragma once
// Pure placement arithmetic of the application window.
#include <cstdint>

namespace platform::window {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Frame thickness around the client area of a captioned window.
struct Borders {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Borders&) const = default;
};

// Client position of a window of the given client size centred on the work
// area. The differences are signed: a window larger than the work area gets
// a negative offset and stays centred.
void CentreOnWorkArea(const Rect& workArea, int width, int height, int& x, int& y);

// The client rectangle widened by the frame.
Rect OuterRect(const Rect& client, const Borders& borders);

} // namespace platform::window
