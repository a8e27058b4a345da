/*
 * Computes window placement from the given numbers alone, without asking the system.
 */
#include "platform/window/Layout.h"

namespace platform::window {

void CentreOnWorkArea(const Rect& workArea, int width, int height, int& x, int& y)
{
    // A width of 1024 on an 800 wide area at 0 gives (800 - 1024) / 2 = -112, so both sides
    // overhang equally.
    x = workArea.x + (workArea.width - width) / 2;
    y = workArea.y + (workArea.height - height) / 2;
}

Rect OuterRect(const Rect& client, const Borders& borders)
{
    return Rect{client.x - borders.left, client.y - borders.top, client.width + borders.left + borders.right,
                client.height + borders.top + borders.bottom};
}

} // namespace platform::window
