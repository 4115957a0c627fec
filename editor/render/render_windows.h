#pragma once
#include "platform/d3d/display.h"

// The window operations of the render host, so that the host's rules do not depend on a window system.
struct WindowPlacement {
    int x = 0; // in the coordinates of the window's parent
    int y = 0;
    int width = 0;
    int height = 0;
};

class RenderWindows {
public:
    virtual ~RenderWindows() = default;
    virtual WindowPlacement placement(d3d::WindowHandle window) = 0;
    virtual void clientSize(d3d::WindowHandle window, int* width, int* height) = 0;
    // Shows the window at the placement, not above other windows.
    virtual void showAt(d3d::WindowHandle window, const WindowPlacement& placement) = 0;
    // Keeps the cursor inside the window; none lifts any confinement.
    virtual void confineCursor(d3d::WindowHandle window) = 0;
    // Asks the main window to close, which ends the program.
    virtual void closeMainWindow() = 0;
};
