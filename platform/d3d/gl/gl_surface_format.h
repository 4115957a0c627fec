#pragma once
#include <QSurfaceFormat>

class QWindow;

namespace d3d {

// The format of the preview device's context and of every window it presents into.
QSurfaceFormat glSurfaceFormat();

// Makes a window one the device can present into; call before the window is first shown.
void prepareRenderWindow(QWindow& window);

} // namespace d3d
