/*
 * Turns mouse messages into pose changes: press() marks a button and the start position, and
 * move() applies the step since the last position seen.
 */
#include "editor/render/mouse_control.h"

#include <cmath>

namespace {

// A jump this large is no drag step (a position word that wrapped, a pointer that left and came back).
float dragStep(int last, int now) {
    const auto step = static_cast<float>(last - now);
    // A step of 2048 still counts; 2049 gives 0.
    return std::fabs(step) > 2048 ? 0.0f : step;
}

} // namespace

void MouseControl::press(MouseButton button, int x, int y) {
    lastX_ = x;
    lastY_ = y;
    (button == kLeftButton ? left_ : right_) = true;
}

void MouseControl::release(MouseButton button) {
    (button == kLeftButton ? left_ : right_) = false;
}

bool MouseControl::move(int x, int y, unsigned buttonsDown, bool ctrl, bool shift, bool rotateMode,
                        bool fileDialogOpen, ViewPose& pose) {
    // A button must be both pressed over the form and down in this message, so a missed release
    // does not keep the drag going.
    const unsigned flags = (left_ ? kLeftButton : 0u) | (right_ ? kRightButton : 0u);
    const unsigned held = flags & buttonsDown;
    bool redraw = false;
    if (held != 0 && !fileDialogOpen) {
        const float factor = ctrl ? 0.2f : shift ? 5.0f : 1.0f;
        const float dx = dragStep(lastX_, x);
        const float dy = dragStep(lastY_, y);
        if (rotateMode) {
            if (held & kLeftButton) {
                // Moving 10 pixels right gives dx = -10, so rotationY grows by 0.05, or by 0.01
                // with Ctrl.
                pose.rotationX -= dy * factor * 0.005f;
                pose.rotationY -= dx * factor * 0.005f;
            }
        } else if (held & kRightButton) {
            pose.z -= dy * factor * 0.2f;
        } else {
            pose.x -= dx * factor * 0.1f;
            pose.y += dy * factor * 0.1f;
        }
        redraw = true;
    }
    lastX_ = x;
    lastY_ = y;
    return redraw;
}
